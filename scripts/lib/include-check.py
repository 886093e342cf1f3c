#!/usr/bin/env python3
"""Checks that each source file of a build tree holds its own includes: compiles it alone with
-fsyntax-only (the front end: every error and the front end's warnings, with the tree's own
flags and precompiled headers, which must be built first), in parallel.

A file a unity build compiles first in a batch, or alone, is checked by that build already:
nothing comes before it there but the same precompiled header. Given that build's tree
(--unity), only the other files are compiled here, those an earlier file of their batch could
supply an include to.

  include-check.py BUILD_TREE [--unity UNITY_TREE] [-j N]
"""
import argparse
import glob
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def target_dir(output):
    """The target's object folder of an object path: .../CMakeFiles/<target>.dir"""
    head, sep, _ = output.partition(".dir/")
    return head + ".dir" if sep else None


def compiled_alone(unity_tree):
    """What the unity tree compiles with nothing of its own target before it: the objects it
    builds outside a batch, and each batch's first (target folder, source) pair."""
    objects, firsts = set(), set()
    targets = subprocess.run(["ninja", "-C", unity_tree, "-t", "targets", "all"], capture_output=True,
                             text=True, check=True).stdout
    for line in targets.splitlines():
        obj = line.split(": ", 1)[0]
        if obj.endswith(".o") and "/Unity/unity_" not in obj:
            objects.add(obj)
    for batch in glob.glob(os.path.join(unity_tree, "**/CMakeFiles/*.dir/Unity/unity_*"), recursive=True):
        if not re.search(r"/unity_\d+_(c|cxx)\.(c|cxx)$", batch):
            continue
        with open(batch, encoding="utf-8") as f:
            first = re.search(r'^#include "(.+)"$', f.read(), re.M)
        if first:
            folder = target_dir(os.path.relpath(batch, unity_tree) + "/")
            firsts.add((folder, os.path.realpath(first.group(1))))
    return objects, firsts


def split(entry):
    """An entry's compile as (arguments without -o, its object)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    i = args.index("-o")
    return args[:i] + args[i + 2:], args[i + 1]


def syntax_only(entry):
    """The entry's compile with -fsyntax-only in place of its object: (file, status, output)."""
    r = subprocess.run(split(entry)[0] + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stdout + r.stderr


def main():
    p = argparse.ArgumentParser()
    p.add_argument("tree")
    p.add_argument("--unity", help="a unity build's tree of the same sources")
    p.add_argument("-j", type=int, default=os.cpu_count())
    a = p.parse_args()
    with open(os.path.join(a.tree, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    # Without the unity build's tree (its configure failed), every file is checked.
    unity = a.unity if a.unity and os.path.exists(os.path.join(a.unity, "build.ninja")) else None
    objects, firsts = compiled_alone(unity) if unity else (set(), set())
    todo = []
    for e in entries:
        obj = split(e)[1]
        if obj not in objects and (target_dir(obj), os.path.realpath(e["file"])) not in firsts:
            todo.append(e)
    failed = []
    with ThreadPoolExecutor(max_workers=max(1, a.j)) as pool:
        for file, status, output in pool.map(syntax_only, todo):
            if output:
                sys.stdout.write(output)
            if status != 0:
                failed.append(file)
    print(f"include check: {len(todo)} of {len(entries)} files compiled on their own"
          + (f" (the rest alone or first in a batch in {unity})" if unity else ""))
    for file in failed:
        print(f"FAILED: {file}")
    return 1 if failed or not entries else 0


if __name__ == "__main__":
    sys.exit(main())
