"""scripts/deps against package locks another install holds, in the C locale and in a translated
one, and the interpreter scripts/test runs scripts/lib/slowest-tests.py under.

Stand-ins first on PATH take the place of apt-get, dpkg-query and sudo, so nothing is installed;
the locks are files of the test's own folder (KV_DEPS_LOCK_ROOT for those the script checks
itself), held through fcntl as apt holds them, by a helper process. One row runs the real apt-get
against such a lock, confined to the test's folder by its own configuration (APT_CONFIG).

Two starts of the build scripts at once, on copies of the scripts in the test's folder (a clone
of its own): stand-ins for cmake and ninja record each build with its folder and hold it until the
test lets it go, so the overlap is certain and nothing is compiled.

usage: test_scripts.py [-k PATTERN]   (unittest's options)
"""
import contextlib
import json
import os
import pathlib
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# Every run of a script under test ends by then, whatever it is waiting for.
RUN_DEADLINE = 30

# apt's messages in English and as a German locale prints them (libapt-pkg's de catalogue).
MESSAGES = {
    "held": ("E: Could not get lock {lock}. It is held by process {pid} (python3)\n"
             "E: Unable to lock directory {dir}/\n",
             "E: Sperre {lock} konnte nicht erlangt werden. Sie wird von Prozess {pid} (python3) "
             "gehalten.\nE: Das Verzeichnis {dir}/ kann nicht gesperrt werden.\n"),
    "missing": ("E: Unable to locate package sox\n", "E: Paket sox kann nicht gefunden werden.\n"),
}

# A stand-in for apt-get, told what to do by apt-get.json beside it; every call is a line of
# apt-get.log. It translates as gettext does on a system where the locale exists: the C locale
# gives the English text whatever LANGUAGE says.
FAKE_APT_GET = r'''
import fcntl, json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
plan = json.load(open(os.path.join(here, "apt-get.json")))
command = next(a for a in sys.argv[1:] if not a.startswith("-") and "::" not in a)
with open(os.path.join(here, "apt-get.log"), "a") as log:
    log.write(json.dumps({"command": command, "t": time.monotonic()}) + "\n")
locale = os.environ.get("LC_ALL") or os.environ.get("LC_MESSAGES") or os.environ.get("LANG") or "C"
german = locale not in ("C", "POSIX") and (os.environ.get("LANGUAGE") or locale).startswith("de")
def say(key, **args):
    sys.stderr.write(MESSAGES[key][german].format(**args))
    sys.exit(100)
if command == "update" and plan.get("real_update"):
    os.environ["APT_CONFIG"] = plan["real_update"]
    os.execv("/usr/bin/apt-get", ["apt-get"] + sys.argv[1:])
if command == plan.get("command"):
    lock = plan["lock"]
    if plan.get("fail"):  # a lock named "held" here has no holder /proc/locks shows
        say(plan["fail"], lock=lock, pid=4242, dir=os.path.dirname(lock))
    fd = os.open(lock, os.O_RDWR | os.O_CREAT, 0o640)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        say("held", lock=lock, pid=plan["holder"], dir=os.path.dirname(lock))
'''

# Holds an fcntl lock on argv[1], as apt takes it, until its input ends; says "held" once it does.
HOLDER = r'''
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
'''


def write_program(path, text):
    path.write_text(text)
    path.chmod(0o755)


def clean_env(**extra):
    """The environment without the caller's locale and apt settings, plus Extra."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("LC_", "LANG", "APT_", "KV_", "LOCPATH"))}
    env.update(extra)
    return env


class ScriptFolder(unittest.TestCase):
    """A test folder with stand-ins first on PATH."""

    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="kv_scripts_"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.bin = self.dir / "bin"
        self.bin.mkdir()
        write_program(self.bin / "sudo", '#!/bin/sh\nexec "$@"\n')

    @contextlib.contextmanager
    def held(self, lock):
        """Lock held by another process until release() or the block's end; gives that process."""
        lock.parent.mkdir(parents=True, exist_ok=True)
        p = subprocess.Popen([sys.executable, "-c", HOLDER, str(lock)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
        try:
            ready, _, _ = select.select([p.stdout], [], [], RUN_DEADLINE)
            self.assertTrue(ready and p.stdout.readline() == "held\n", f"no lock on {lock}")
            p.name = f"process {p.pid} ({pathlib.Path(f'/proc/{p.pid}/comm').read_text().strip()})"
            yield p
        finally:
            self.release(p)

    @staticmethod
    def release(holder):
        if not holder.stdin.closed:
            holder.stdin.close()
            holder.wait()
            holder.stdout.close()

    def run_script(self, args, release=None, **env):
        """Runs Args to its end, RUN_DEADLINE at most; releases the lock holder Release as soon
        as the script says it waits."""
        with tempfile.TemporaryFile("w+") as err:
            p = subprocess.Popen(args, env=clean_env(PATH=f"{self.bin}:/usr/bin:/bin", **env),
                                 stdout=subprocess.PIPE, stderr=err, text=True)
            out, end = [], time.monotonic() + RUN_DEADLINE
            while select.select([p.stdout], [], [], max(0, end - time.monotonic()))[0]:
                line = p.stdout.readline()
                if not line:
                    break
                out.append(line)
                if release and "waiting for it" in line:
                    self.release(release)
            else:
                p.kill()
            p.stdout.close()
            rc = p.wait()
            self.assertLess(time.monotonic(), end, f"{args[0]} still ran after {RUN_DEADLINE} s")
            err.seek(0)
            return subprocess.CompletedProcess(args, rc, "".join(out), err.read())


class ScriptDeps(ScriptFolder):
    GERMAN = {"LANGUAGE": "de", "LC_ALL": "de_DE.UTF-8"}
    LOCALES = {"C": {"LC_ALL": "C"}, "de": GERMAN}

    def setUp(self):
        super().setUp()
        self.dpkg_query()
        write_program(self.bin / "apt-get", f"#!{sys.executable}\nMESSAGES = {MESSAGES!r}\n"
                      f"{FAKE_APT_GET}")
        self.log = self.bin / "apt-get.log"
        self.lock_root = self.dir / "root"

    def dpkg_query(self, first=""):
        """The dpkg-query stand-in: sox is missing, everything else is installed. The shell
        command First runs before it answers."""
        write_program(self.bin / "dpkg-query", f'#!/bin/sh\n{first}\n'
                      'for p; do case "$p" in -*|sox) ;; *) echo "$p install ok installed" ;; '
                      'esac; done\n')

    def plan(self, **plan):
        (self.bin / "apt-get.json").write_text(json.dumps(plan))
        self.log.unlink(missing_ok=True)

    def calls(self, command):
        lines = self.log.read_text().splitlines() if self.log.exists() else []
        return [c for c in map(json.loads, lines) if c["command"] == command]

    def deps(self, env, release=None, wait=60):
        # However the script ends (done, failed, given up), it leaves no file of its own behind.
        tmp = self.dir / "tmp"
        tmp.mkdir(exist_ok=True)
        r = self.run_script([str(ROOT / "scripts/deps")], release,
                            KV_DEPS_LOCK_ROOT=str(self.lock_root),
                            KV_DEPS_LOCK_WAIT=str(wait), TMPDIR=str(tmp), **env)
        self.assertEqual(sorted(p.name for p in tmp.iterdir()), [], "left in the temporary folder")
        return r

    def expect_waited(self, r, lock, holder):
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(f"deps: {lock} is held by {holder.name}, another package install: "
                      "waiting for it", r.stdout)
        self.assertIn(f"deps: {lock} is free after", r.stdout)

    def german_locale(self):
        """LOCPATH for a de_DE.UTF-8 locale where the system has none: the one the build made
        (KV_TEST_LOCPATH, as ctest runs the tests), else one built in the test folder, bound by
        the test's own deadline alone, since a loaded machine takes many times its usual second;
        nothing where the system has it or it cannot be built."""
        have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        if "de_DE.utf8" in have or not pathlib.Path("/usr/share/i18n/locales/de_DE").exists():
            return {}
        built = os.environ.get("KV_TEST_LOCPATH")
        if built and (pathlib.Path(built) / "de_DE.UTF-8/LC_CTYPE").exists():
            return {"LOCPATH": built}
        out = self.dir / "locale"
        out.mkdir()
        r = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(out / "de_DE.UTF-8")],
                           capture_output=True)
        return {"LOCPATH": str(out)} if r.returncode == 0 else {}

    def test_a_lock_held_before_apt_get_runs_is_waited_for(self):
        for name, env in self.LOCALES.items():
            lock = self.lock_root / "var/lib/apt/lists/lock"
            with self.subTest(locale=name), self.held(lock) as holder:
                self.plan()
                self.expect_waited(self.deps(env, holder), lock, holder)
                self.assertEqual((len(self.calls("update")), len(self.calls("install"))), (1, 1))

    def test_the_real_apt_get_meeting_a_held_lock_is_run_again_once_it_is_free(self):
        # apt-get update for real, on lists, a cache and no sources in the test's folder: the lock
        # it meets is not the one the script checks first.
        apt = self.dir / "apt"
        (apt / "empty").mkdir(parents=True)
        (apt / "apt.conf").write_text("".join(f'{k} "{v}";\n' for k, v in {
            "Dir::Etc::Parts": apt / "empty", "Dir::Etc::main": "/dev/null",
            "Dir::Etc::SourceList": "/dev/null", "Dir::Etc::SourceParts": apt / "empty",
            "Dir::State::Lists": apt / "lists", "Dir::Cache": apt / "cache"}.items()))
        # Where the German locale exists or can be built, apt-get's own German text.
        german = dict(self.GERMAN, **self.german_locale())
        for name, env in {"C": self.LOCALES["C"], "de": german}.items():
            lock = apt / "lists/lock"
            with self.subTest(locale=name, **env), self.held(lock) as holder:
                self.plan(real_update=str(apt / "apt.conf"))
                self.expect_waited(self.deps(env, holder), lock, holder)
                self.assertEqual((len(self.calls("update")), len(self.calls("install"))), (2, 1))

    def test_a_translated_lock_message_is_read_as_a_held_lock(self):
        for name, env in self.LOCALES.items():
            lock = self.dir / "archives/lock"
            with self.subTest(locale=name), self.held(lock) as holder:
                self.plan(command="install", lock=str(lock), holder=holder.pid)
                self.expect_waited(self.deps(env, holder), lock, holder)
                self.assertEqual((len(self.calls("update")), len(self.calls("install"))), (1, 2))

    def test_a_real_failure_stops_the_script_at_once_with_apt_gets_words(self):
        for name, env in self.LOCALES.items():
            with self.subTest(locale=name):
                self.plan(command="install", lock=str(self.dir / "none"), fail="missing")
                r = self.deps(env)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertRegex(r.stderr, r"(?m)^E: .*\bsox\b")
                self.assertEqual(len(self.calls("install")), 1)
                self.assertNotIn("waiting", r.stdout)

    def test_a_lock_named_with_no_holder_seen_is_tried_again_after_a_pause(self):
        lock = self.dir / "archives/lock"
        wait = 3
        # The package checks before the first apt-get take the whole wait, as on a busy machine:
        # the first query of each run is held that long.
        slept = self.bin / "dpkg-query.slept"
        self.dpkg_query(f"[ -e {slept} ] || {{ touch {slept}; sleep {wait}; }}")
        for name, env in self.LOCALES.items():
            with self.subTest(locale=name):
                self.plan(command="update", lock=str(lock), fail="held")
                slept.unlink(missing_ok=True)
                r = self.deps(env, wait=wait)
                # A pause before each try again, about a second, not one after another until the
                # deadline; tries for the whole wait from the first (less the last try's own end),
                # however long the checks before it took.
                tries = [c["t"] for c in self.calls("update")]
                gaps = [b - a for a, b in zip(tries, tries[1:])]
                self.assertGreaterEqual(len(tries), 2)
                self.assertGreaterEqual(min(gaps), 0.9, gaps)
                self.assertLessEqual(len(tries), wait + 2)
                self.assertGreaterEqual(tries[-1] - tries[0], wait - 1.5)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(f"deps: gave up after waiting {wait} s in all: {lock} is still held",
                              r.stderr)
                self.assertIn(f"deps: apt-get found {lock} held, by no process seen now: "
                              "trying again each second", r.stdout)
                self.assertEqual(r.stdout.count("trying again"), 1)


# A stand-in for cmake and ninja: each build, configure and install is a "start" and an "end" line
# of builds.log beside it, with its folder. A build (ninja, cmake --build) holds until the file "go"
# is there; one that finds "fail" there takes it away and fails. A build leaves what the scripts use
# of a real one: the registry tool, the install layout; an install writes programs that record their
# start in programs.log.
BUILD_TOOL = r"""
import json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
tool, args = os.path.basename(sys.argv[0]), sys.argv[1:]
def log(event, kind, folder):
    with open(os.path.join(here, "builds.log"), "a") as f:
        f.write(json.dumps({"kind": kind, "event": event, "folder": os.path.abspath(folder),
                            "pid": os.getpid(), "t": time.monotonic()}) + "\n")
def put(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
def after(option):
    return args[args.index(option) + 1]
if tool == "ninja" or "--build" in args:
    folder = after("-C") if tool == "ninja" else after("--build")
    log("start", "build", folder)
    end = time.monotonic() + 60
    while not os.path.exists(os.path.join(here, "go")) and time.monotonic() < end:
        time.sleep(0.01)
    try:
        os.remove(os.path.join(here, "fail"))
        sys.exit(1)
    except FileNotFoundError:
        pass
    put(os.path.join(folder, "tools/regset/kv_regset"), "#!/bin/sh\n")
    put(os.path.join(folder, "Veltrix/Kelvara2/Kelvara2"), "")
    log("end", "build", folder)
elif "--install" in args:
    folder = after("--prefix")
    log("start", "install", folder)
    for name in ("Kelvara2", "Brisona2"):
        put(os.path.join(folder, name, name),
            f"#!/bin/sh\necho {name} >>{os.path.join(here, 'programs.log')}\n")
    log("end", "install", folder)
elif "-B" in args:
    folder = after("-B")
    log("start", "configure", folder)
    put(os.path.join(folder, "build.ninja"), "")
    log("end", "configure", folder)
"""


class ScriptStarts(ScriptFolder):
    """Two starts of the scripts that build, at once: one waits for a folder the other builds in
    and then goes on with what it finds; a start killed or failed blocks nothing; starts in other
    folders go on side by side."""

    def setUp(self):
        super().setUp()
        for tool in ("cmake", "ninja"):
            write_program(self.bin / tool, f"#!{sys.executable}\n{BUILD_TOOL}")
        ScriptTest.write_ctest(self.bin)
        write_program(self.bin / "dpkg-query", '#!/bin/sh\nfor p; do case "$p" in -*) ;; '
                      '*) echo "$p install ok installed" ;; esac; done\n')
        write_program(self.bin / "apt-get", "#!/bin/sh\necho apt-get must not run >&2\nexit 1\n")
        self.starts = []
        self.addCleanup(self.end_starts)

    def clone(self, name="clone"):
        """A clone of the scripts, with nothing built."""
        clone = self.dir / name
        shutil.copytree(ROOT / "scripts", clone / "scripts")
        (clone / "CMakeLists.txt").write_text("")
        return clone

    def start(self, clone, script, args=()):
        """Starts a script of Clone (or Args alone) in a process group of its own, as a terminal
        does; its output lines gather in the process's "out"."""
        env = clean_env(PATH=f"{self.bin}:/usr/bin:/bin", HOME=str(self.dir / "home"),
                        XDG_DATA_HOME=str(self.dir / "data"), TMPDIR=str(self.dir),
                        KV_SKIP_WARNINGS="1", KV_SKIP_FUZZ="1", KV_BENCH_WAV="/dev/null")
        p = subprocess.Popen(list(args) or [str(clone / "scripts" / script)], env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, start_new_session=True)
        p.out = []
        p.reader = threading.Thread(target=lambda: p.out.extend(p.stdout), daemon=True)
        p.reader.start()
        self.starts.append(p)
        return p

    def end_starts(self):
        for p in self.starts:
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            p.reader.join()
            p.stdout.close()
            p.stdin.close()

    def finish(self, p):
        """Waits for P to end, RUN_DEADLINE at most; gives its exit status and what it printed."""
        try:
            rc = p.wait(RUN_DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail(f"{p.args[0]} still ran after {RUN_DEADLINE} s:\n" + "".join(p.out))
        p.reader.join()
        return rc, "".join(p.out)

    def until(self, what, condition):
        end = time.monotonic() + RUN_DEADLINE
        while not condition():
            self.assertLess(time.monotonic(), end, f"no {what} after {RUN_DEADLINE} s")
            time.sleep(0.01)

    def builds(self):
        """The builds that started (ninja, cmake --build: those that hold), in order."""
        log = self.bin / "builds.log"
        lines = log.read_text().splitlines() if log.exists() else []
        return [b for b in map(json.loads, lines) if b["kind"] == "build" and b["event"] == "start"]

    def assert_one_at_a_time(self, ended_by=None):
        """No two builds, configures or installs of one folder ran at once. A build that never
        ended was killed: it counts until ended_by."""
        runs = {}
        for b in map(json.loads, (self.bin / "builds.log").read_text().splitlines()):
            runs.setdefault((b["folder"], b["pid"]), []).append(b["t"])
        by_folder = {}
        for (folder, _), times in runs.items():
            by_folder.setdefault(folder, []).append((times[0], times[1] if len(times) > 1 else ended_by))
        for folder, spans in by_folder.items():
            spans.sort()
            for (_, end), (start, _) in zip(spans, spans[1:]):
                self.assertIsNotNone(end, f"a build of {folder} never ended")
                self.assertLessEqual(end, start, f"two builds of {folder} at once: {spans}")

    def programs(self):
        log = self.bin / "programs.log"
        return log.read_text().split() if log.exists() else []

    def waited(self, out, script, folder):
        return out.count(f"{script}: another start is building {folder}: waiting until it is done\n")

    # The first start's script, the second's, and the folder they share first.
    SAME_FOLDER = [("kelvara2", "brisona2", "build/release"), ("test", "test", "build/asan"),
                   ("bench", "bench", "build/bench")]

    def test_a_start_waits_for_another_building_the_same_folder_then_builds_nothing_again(self):
        for first, second, folder in self.SAME_FOLDER:
            with self.subTest(scripts=(first, second)):
                (self.bin / "go").unlink(missing_ok=True)
                (self.bin / "builds.log").unlink(missing_ok=True)
                clone = self.clone(f"clone-{first}")
                folder = clone / folder
                a = self.start(clone, first)
                self.until("build by the first start", lambda: self.builds())
                b = self.start(clone, second)
                # Without a lock the second start builds beside the first: seen at once.
                self.until("wait or second build", lambda: "waiting" in "".join(b.out)
                           or len(self.builds()) > 1)
                (self.bin / "go").touch()
                (rc_a, out_a), (rc_b, out_b) = self.finish(a), self.finish(b)
                self.assertEqual((rc_a, rc_b), (0, 0), out_a + out_b)
                self.assert_one_at_a_time()
                self.assertEqual(self.waited(out_b, second, folder), 1, out_b)
                self.assertEqual(self.waited(out_a, first, folder), 0, out_a)
                if first == "kelvara2":
                    # The second found everything built and installed, and started its program.
                    self.assertEqual(len(self.builds()), 1, self.builds())
                    self.assertEqual(sorted(self.programs()), ["Brisona2", "Kelvara2"])

    def test_a_start_killed_or_failed_in_its_build_leaves_the_folder_to_the_next_at_once(self):
        for how, sig in (("Ctrl-C", signal.SIGINT), ("closed terminal", signal.SIGHUP),
                         ("kill -9", signal.SIGKILL), ("failed build", None)):
            with self.subTest(how=how):
                for name in ("go", "builds.log", "programs.log"):
                    (self.bin / name).unlink(missing_ok=True)
                clone = self.clone(f"clone-{sig}")
                a = self.start(clone, "kelvara2")
                self.until("build by the first start", lambda: self.builds())
                b = self.start(clone, "brisona2")
                self.until("the second start's wait", lambda: "waiting" in "".join(b.out))
                ended = time.monotonic()
                if sig:
                    os.killpg(a.pid, sig)
                else:
                    (self.bin / "fail").touch()
                (self.bin / "go").touch()
                rc_a, out_a = self.finish(a)
                rc_b, out_b = self.finish(b)
                self.assertNotEqual(rc_a, 0, out_a)
                self.assertEqual(rc_b, 0, out_b)
                self.assert_one_at_a_time(ended_by=ended)
                self.assertEqual(len(self.builds()), 2, "the second start did not build itself")
                self.assertEqual(self.programs(), ["Brisona2"])

    def test_a_folder_its_holder_removed_is_locked_anew_by_the_start_that_waited(self):
        # scripts/test removes a warning build's tree once it has built, under its lock: the start
        # that waited holds a lock on the removed file, and must lock the one a third start finds.
        folder = self.dir / "tree"
        holder = (f'. {ROOT}/scripts/lib/folder-lock.sh; kv_lock_folder L "$1" building; '
                  'echo locked; read -r _; [ "$2" = remove ] && rm -rf "$1"; exit 0')
        said = lambda p, word: lambda: any(word in line for line in p.out)
        first = self.start(None, None, ["bash", "-c", holder, "start", str(folder), "remove"])
        self.until("the first lock", said(first, "locked"))
        second = self.start(None, None, ["bash", "-c", holder, "start", str(folder), "keep"])
        self.until("the second start's wait", said(second, "waiting"))
        first.stdin.close()
        self.until("the second lock", said(second, "locked"))
        third = self.start(None, None, ["bash", "-c", holder, "start", str(folder), "keep"])
        self.until("the third start's wait or lock",
                   lambda: said(third, "waiting")() or said(third, "locked")())
        self.assertFalse(said(third, "locked")(), "two starts hold the folder at once")
        second.stdin.close()
        self.until("the third lock", said(third, "locked"))
        third.stdin.close()
        self.assertEqual([self.finish(p)[0] for p in (first, second, third)], [0, 0, 0])

    def test_starts_in_other_folders_never_wait_for_each_other(self):
        for case in ("two clones", "release and bench trees"):
            with self.subTest(case=case):
                for name in ("go", "builds.log"):
                    (self.bin / name).unlink(missing_ok=True)
                one = self.clone(f"one-{len(case)}")
                if case == "two clones":
                    other, second = self.clone(f"other-{len(case)}"), "kelvara2"
                else:
                    other, second = one, "bench"
                a = self.start(one, "kelvara2")
                self.until("build by the first start", lambda: self.builds())
                b = self.start(other, second)
                self.until("second build beside the first", lambda: len(self.builds()) == 2
                           or "waiting" in "".join(b.out))
                (self.bin / "go").touch()
                (rc_a, out_a), (rc_b, out_b) = self.finish(a), self.finish(b)
                self.assertEqual((rc_a, rc_b), (0, 0), out_a + out_b)
                self.assertNotIn("is building", out_a + out_b)
                self.assertEqual(len(self.builds()), 2)


class ScriptTest(ScriptFolder):
    """scripts/test with stand-ins for the build and for ctest: what it runs the report under."""

    # ctest's form of a test it shows as skipped among them.
    JUNIT = ('<testsuite><testcase name="Slow.Case" time="200.0" status="run"/>'
             '<testcase name="Quick.Case" time="1.5" status="run"/>'
             '<testcase name="Skipped.Case" time="0.5" status="notrun">'
             '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/></testcase></testsuite>')
    SHOW = json.dumps({"tests": [{"name": "Slow.Case",
                                  "properties": [{"name": "TIMEOUT", "value": 300}]}]})
    CTEST = r'''
import os, sys
args = sys.argv[1:]
if "--show-only=json-v1" in args:
    print(SHOW)
elif "--output-junit" in args:
    junit = args[args.index("--output-junit") + 1]
    os.makedirs(os.path.dirname(junit), exist_ok=True)
    open(junit, "w").write(JUNIT)
'''

    @classmethod
    def write_ctest(cls, folder):
        write_program(folder / "ctest", f"#!{sys.executable}\nSHOW = {cls.SHOW!r}\n"
                      f"JUNIT = {cls.JUNIT!r}\n{cls.CTEST}")

    def test_scripts_test_reports_under_the_systems_python(self):
        if not os.access("/usr/bin/python3", os.X_OK):
            self.skipTest("no /usr/bin/python3 here")
        launcher_log = self.dir / "launcher.log"
        # A python3 first on PATH that only records that it was started.
        write_program(self.bin / "python3",
                      f'#!/bin/sh\necho "$@" >>{launcher_log}\nexec /usr/bin/python3 "$@"\n')
        write_program(self.bin / "cmake", "#!/bin/sh\nexit 0\n")
        self.write_ctest(self.bin)
        write_program(self.bin / "dpkg-query", '#!/bin/sh\nfor p; do case "$p" in -*) ;; '
                      '*) echo "$p install ok installed" ;; esac; done\n')
        write_program(self.bin / "apt-get", "#!/bin/sh\necho apt-get must not run >&2\nexit 1\n")
        (self.dir / "build/asan/Testing").mkdir(parents=True)
        r = self.run_script([str(ROOT / "scripts/test")], KV_BUILD_ROOT=str(self.dir / "build"),
                            KV_SKIP_TSAN="1", KV_SKIP_WARNINGS="1", KV_SKIP_FUZZ="1")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("slowest 3 of 3 tests", r.stdout)
        self.assertRegex(r.stdout, r"200\.0 s  of   300 s   67% ! Slow\.Case")
        self.assertRegex(r.stdout, r"0\.5 s  of   300 s    0%   Skipped\.Case  \(notrun\)")
        self.assertIn("1 test(s) took half their deadline or more", r.stdout)
        self.assertFalse(launcher_log.exists(), "the first python3 on PATH ran the report")


if __name__ == "__main__":
    unittest.main()
