#!/usr/bin/env python3
"""Holds the library table of docs/architecture.md to the configured tree.

usage: check_link_table.py PAGE TARGET_LINKS

TARGET_LINKS is the table CMake writes at configure time (cmake/KvHelpers.cmake,
kv_write_link_table): one line per target, "name TAB type TAB folder TAB links", links being
the targets of ours it links directly. The check fails when
  - a row names a target the tree does not define,
  - a library or program of ours has no row (test-side targets are named in the paragraph
    that begins "The test side:", and tests/, bench/ and tools/ hold none of the table's),
  - a row's links column is not exactly what its library links directly,
  - a library links one that stands below it in the table (the table is in dependency order).

The links column is a comma-separated list of short names ("rtl" for platform_rtl, "contract"
for codec_contract, otherwise the target's name), or "nothing"; a row of several libraries
with different links gives "`name`: links; `name`, `name`: links". Text in parentheses is a remark.
"""
import re
import sys

SECTION = "## Libraries, in dependency order"
PREFIXES = ("", "platform_", "codec_")


def read_targets(path):
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            name, kind, folder, links = (line.rstrip("\n").split("\t") + [""] * 4)[:4]
            targets[name] = (kind, folder, [l for l in links.split(",") if l])
    return targets


def read_rows(page):
    """The table's rows after SECTION: (line number, libraries, links cell)."""
    lines = page.splitlines()
    start = lines.index(SECTION)
    rows, in_table = [], False
    for no, line in enumerate(lines[start + 1:], start + 2):
        if line.startswith("|"):
            in_table = True
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3 or set(cells[0]) <= set("-: ") or cells[0].startswith("library"):
                continue
            libs = re.findall(r"`([^`]+)`", re.sub(r"\(.*?\)", "", cells[0]))
            rows.append((no, libs, cells[2]))
        elif in_table:
            break
    return rows


def test_side_names(page):
    m = re.search(r"^The test side:(.*?)(?:\n\n)", page, re.S | re.M)
    return set(re.findall(r"`([^`]+)`", m.group(1))) if m else set()


def resolve(short, targets):
    for p in PREFIXES:
        if p + short in targets:
            return p + short
    return None


def parse_links(cell, libs, targets, where, faults):
    """{library: set of targets} that the cell states for each library of the row."""
    cell = re.sub(r"\(.*?\)", "", cell)
    parts = {}
    if re.search(r"`[^`]+`\s*:", cell):
        for piece in cell.split(";"):
            m = re.match(r"\s*((?:`[^`]+`\s*,?\s*)+):(.*)$", piece.strip(), re.S)
            if not m:
                faults.append(f"{where}: cannot read '{piece.strip()}' (want `name`: links)")
                continue
            for name in re.findall(r"`([^`]+)`", m.group(1)):
                parts[name] = m.group(2)
        for lib in libs:
            if lib not in parts:
                faults.append(f"{where}: no links given for `{lib}`")
    else:
        parts = {lib: cell for lib in libs}
    stated = {}
    for lib, text in parts.items():
        names = set()
        for word in (w.strip() for w in text.split(",")):
            if not word or word == "nothing":
                continue
            target = resolve(word, targets)
            if target is None:
                faults.append(f"{where}: `{lib}` links '{word}', which is no target of ours")
            else:
                names.add(target)
        stated[lib] = names
    return stated


def check(page, targets, page_name):
    faults = []
    rows = read_rows(page)
    position = {}
    for index, (no, libs, _) in enumerate(rows):
        for lib in libs:
            position[lib] = index
    for index, (no, libs, cell) in enumerate(rows):
        where = f"{page_name}:{no}"
        for lib in libs:
            if lib not in targets:
                faults.append(f"{where}: `{lib}` is no target of the tree")
        stated = parse_links(cell, [l for l in libs if l in targets], targets, where, faults)
        for lib, names in stated.items():
            real = set(targets[lib][2])
            if names != real:
                missing = ", ".join(sorted(real - names)) or "-"
                extra = ", ".join(sorted(names - real)) or "-"
                faults.append(f"{where}: `{lib}` links {', '.join(sorted(real)) or 'nothing'}"
                              f" (the page lacks: {missing}; names wrongly: {extra})")
            for dep in sorted(real):
                if dep in position and position[dep] > index:
                    faults.append(f"{where}: `{lib}` links `{dep}`, which stands below it")
    exempt = test_side_names(page)
    for target, (kind, folder, _) in sorted(targets.items()):
        if folder.split("/")[0] in ("tests", "bench", "tools") or target in exempt:
            continue
        if kind.endswith("_LIBRARY") or kind == "EXECUTABLE":
            if target not in position:
                faults.append(f"{page_name}: `{target}` ({folder}) has no row")
    return faults


def main():
    page_path, links_path = sys.argv[1:3]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    faults = check(page, read_targets(links_path), page_path)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} difference(s) between the library table and the build's links"
          if faults else "the library table matches the build's links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
