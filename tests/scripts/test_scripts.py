"""scripts/deps against package locks another install holds, in the C locale and in a translated
one, and the interpreter scripts/test runs scripts/lib/slowest-tests.py under.

Stand-ins first on PATH take the place of apt-get, dpkg-query and sudo, so nothing is installed;
the locks are files of the test's own folder (KV_DEPS_LOCK_ROOT for those the script checks
itself), held through fcntl as apt holds them, by a helper process. One row runs the real apt-get
against such a lock, confined to the test's folder by its own configuration (APT_CONFIG).

usage: test_scripts.py [-k PATTERN]   (unittest's options)
"""
import contextlib
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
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
        """LOCPATH for a de_DE.UTF-8 locale where the system has none, built in the test folder
        where it can be; nothing where the system has it or it cannot be built."""
        have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        if "de_DE.utf8" in have or not pathlib.Path("/usr/share/i18n/locales/de_DE").exists():
            return {}
        out = self.dir / "locale"
        out.mkdir()
        r = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(out / "de_DE.UTF-8")],
                           capture_output=True, timeout=RUN_DEADLINE)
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
import sys
args = sys.argv[1:]
if "--show-only=json-v1" in args:
    print(SHOW)
elif "--output-junit" in args:
    open(args[args.index("--output-junit") + 1], "w").write(JUNIT)
'''

    def test_scripts_test_reports_under_the_systems_python(self):
        if not os.access("/usr/bin/python3", os.X_OK):
            self.skipTest("no /usr/bin/python3 here")
        launcher_log = self.dir / "launcher.log"
        # A python3 first on PATH that only records that it was started.
        write_program(self.bin / "python3",
                      f'#!/bin/sh\necho "$@" >>{launcher_log}\nexec /usr/bin/python3 "$@"\n')
        write_program(self.bin / "cmake", "#!/bin/sh\nexit 0\n")
        write_program(self.bin / "ctest", f"#!{sys.executable}\nSHOW = {self.SHOW!r}\n"
                      f"JUNIT = {self.JUNIT!r}\n{self.CTEST}")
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
