#!/usr/bin/env python3
"""Builds the editor's help project from the pages in help/pages.

Every page declares in its head what the contents and the index need:
  <title>                                   the page's title (required, not empty)
  <meta name="kv-help-ids" content="...">   help context ids it answers, blank-separated
  <meta name="kv-section" content="...">    its contents section (one of SECTIONS)
  <meta name="kv-order" content="N">        its place within the section (then by title)
  <meta name="keywords" content="a; b">     index entries besides the title (one entry per word
                                            whatever its case, spelled as a title spells it; a
                                            word and its plural, "speaker" and "speakers", would
                                            be two entries offering different pages: list one)
A link to another page names it by its title (whatever the case), or by a menu item that opens it:
the title after a menu path ("Edit > Undo"), with the item's dots and its shortcut key in brackets
("Hiss Filter... (Ctrl+Alt+H)"). A link to a heading of a page (page.html#id) may name the heading
instead. A link leads to a page of the folder or a generated section page, and to a heading there.

Fills the output folder (emptied first) with a copy of every page and of the other files of the pages
folder, one generated page per contents section, the help project (.qhp) and the collection
project (.qhcp) that compiles it. Any page that breaks these rules stops the build with a
message naming the file.

usage: make_help_project.py PAGES_DIR OUT_DIR QCH_PATH
"""

import html
import os
import re
import shutil
import sys
from html.parser import HTMLParser

NAMESPACE = "org.example.veltrix.kelvara2.107"
VIRTUAL_FOLDER = "help"
START_PAGE = "index.html"
ID_PREFIX = "kelvara2."

SECTIONS = [
    "Getting started",
    "The main window",
    "Files",
    "Editing",
    "Effects",
    "Equalizers",
    "Restoration and analysis",
    "Conversion and surround",
    "Mixer",
    "CD ripping",
    "MP3",
    "View and information",
    "Options",
]


class PageError(Exception):
    pass


def section_file(section):
    return "section-" + re.sub(r"[^a-z0-9]+", "-", section.lower()).strip("-") + ".html"


def folded(text):
    return " ".join(text.split())


class PageReader(HTMLParser):
    """The page's title and meta, the text of every element with an id, and each link's target
    and text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = None
        self.meta = {}
        self.anchors = {}
        self.links = []
        self._title_text = None
        self._open = []  # [tag, id or None, href or None, text parts] of the open elements with an id, and links

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "title":
            self._title_text = []
        elif tag == "meta" and a.get("name"):
            name = a["name"].strip().lower()
            if name in self.meta:
                raise PageError('meta "%s" appears twice' % name)
            self.meta[name] = a.get("content") or ""
        href = a.get("href") if tag == "a" else None
        if a.get("id") or href is not None:
            self._open.append([tag, a.get("id") or None, href, []])

    def handle_endtag(self, tag):
        if tag == "title" and self._title_text is not None:
            self.title = folded("".join(self._title_text))
            self._title_text = None
        # The innermost open element of this tag ends; one whose end tag is left out never does.
        at = next((i for i in range(len(self._open) - 1, -1, -1) if self._open[i][0] == tag), None)
        if at is not None:
            _, anchor, href, parts = self._open.pop(at)
            text = folded("".join(parts))
            if anchor:
                self.anchors[anchor] = text
            if href is not None:
                self.links.append((href, text))

    def handle_data(self, data):
        if self._title_text is not None:
            self._title_text.append(data)
        for element in self._open:
            element[3].append(data)


class Page:
    def __init__(self, name, title, ids, section, order, keywords, anchors=None, links=()):
        self.name = name
        self.title = title
        self.ids = ids
        self.section = section
        self.order = order
        self.keywords = keywords
        self.anchors = anchors or {}
        self.links = list(links)


def read_page(path):
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except UnicodeDecodeError:
        raise PageError("not UTF-8")
    reader = PageReader()
    reader.feed(text)
    reader.close()
    if not reader.title:
        raise PageError("the page has no <title>")
    section = reader.meta.get("kv-section")
    if section is None:
        raise PageError('the page has no <meta name="kv-section">')
    if section not in SECTIONS:
        raise PageError('unknown section "%s" (known: %s)' % (section, "; ".join(SECTIONS)))
    ids = []
    for word in reader.meta.get("kv-help-ids", "").split():
        if not re.fullmatch(r"[1-9][0-9]*", word):
            raise PageError('help context id "%s" is not a positive number' % word)
        ids.append(int(word))
    order_text = reader.meta.get("kv-order", "0").strip() or "0"
    if not re.fullmatch(r"-?[0-9]+", order_text):
        raise PageError('kv-order "%s" is not a number' % order_text)
    keywords = [k.strip() for k in reader.meta.get("keywords", "").split(";") if k.strip()]
    return Page(name, reader.title, ids, section, int(order_text), keywords, reader.anchors, reader.links)


MENU_PATH = re.compile(r"^(?:[^>]+ > )+")
SHORTCUT = re.compile(r"\s*\((?:Ctrl|Alt|Shift|F[0-9])[^()]*\)$")


def names_given(text):
    """What a link's text may name its page by: the text, and the text as a menu item (the
    menu path, the shortcut in brackets and the dots that open a window left off)."""
    item = SHORTCUT.sub("", MENU_PATH.sub("", text)).rstrip(". ")
    return {text.lower(), item.lower()}


def link_errors(pages):
    """Links that lead nowhere, or that call their page otherwise than by its title."""
    by_name = {p.name: p for p in pages}
    titles = {p.name: p.title for p in pages}
    titles.update({section_file(s): s for s in SECTIONS})
    errors = []
    for p in pages:
        for href, text in p.links:
            if re.match(r"^[a-z][a-z0-9+.-]*:", href, re.I):
                continue  # a web address
            target, _, anchor = href.partition("#")
            target = target or p.name
            if target not in titles:
                errors.append('%s: the link "%s" leads to %s, which is no page' % (p.name, text, target))
                continue
            heading = None
            if anchor and target in by_name:
                heading = by_name[target].anchors.get(anchor)
                if heading is None:
                    errors.append('%s: the link "%s" leads to %s, which has no id "%s"' % (p.name, text, target, anchor))
                    continue
            accepted = {titles[target].lower()} | ({heading.lower()} if heading else set())
            if not names_given(text) & accepted:
                wanted = 'its title "%s"' % titles[target] + (' or its heading "%s"' % heading if heading else "")
                errors.append('%s: the link "%s" to %s must name it by %s' % (p.name, text, href, wanted))
    return errors


def plural_errors(pages):
    """Index words that are another's plural: one word in two entries, each offering its own pages."""
    owners = {}
    for p in pages:
        for k in p.keywords + [p.title]:
            owners.setdefault(k.lower(), set()).add(p.name)
    errors = []
    for word in sorted(owners):
        if word + "s" in owners:
            for name in sorted(owners[word]):
                errors.append('%s: the index word "%s" and "%s" (%s) are one word in two entries: list one of them'
                              % (name, word, word + "s", ", ".join(sorted(owners[word + "s"]))))
    return errors


def read_pages(pages_dir):
    pages = []
    errors = []
    owner_of_id = {}
    for entry in sorted(os.listdir(pages_dir)):
        if not entry.endswith(".html"):
            continue
        path = os.path.join(pages_dir, entry)
        if entry.startswith("section-"):
            errors.append("%s: names starting with \"section-\" are kept for the generated pages" % path)
            continue
        try:
            page = read_page(path)
        except PageError as e:
            errors.append("%s: %s" % (path, e))
            continue
        for i in page.ids:
            if i in owner_of_id:
                errors.append("%s: help context id %d is already answered by %s" % (path, i, owner_of_id[i]))
            else:
                owner_of_id[i] = entry
        pages.append(page)
    if not any(p.name == START_PAGE for p in pages) and not errors:
        errors.append("%s: the start page is missing" % os.path.join(pages_dir, START_PAGE))
    if not errors:
        errors += [os.path.join(pages_dir, e) for e in link_errors(pages) + plural_errors(pages)]
    if errors:
        raise PageError("\n".join(errors))
    return pages


def by_section(pages):
    grouped = {s: [] for s in SECTIONS}
    for p in pages:
        grouped[p.section].append(p)
    for s in SECTIONS:
        grouped[s].sort(key=lambda p: (p.order, p.title.lower(), p.name))
    return grouped


def attr(text):
    return html.escape(text, quote=True)


def section_page(section, members):
    rows = "\n".join('<li><a href="%s">%s</a></li>' % (attr(p.name), html.escape(p.title)) for p in members)
    body = "<ul>\n%s\n</ul>" % rows if members else "<p>No topics yet.</p>"
    return (
        '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s</title>\n'
        '<link rel="stylesheet" href="help.css">\n</head><body>\n'
        '<h1>%s</h1>\n%s\n<p class="back"><a href="%s">Kelvara2 Help</a></p>\n</body></html>\n'
        % (html.escape(section), html.escape(section), body, START_PAGE)
    )


def index_spellings(grouped):
    """One spelling for each index word whatever its case, so that a word several pages list
    ("MP3" on two pages, "mp3" on a third) is one entry offering all of them: a page title's
    spelling, else the one most pages use (the first met in contents order on a tie)."""
    pages = [p for s in SECTIONS for p in grouped[s]]
    uses = {}
    for p in pages:
        for k in p.keywords:
            uses.setdefault(k.lower(), {}).setdefault(k, 0)
            uses[k.lower()][k] += 1
    spelling = {word: max(forms, key=forms.get) for word, forms in uses.items()}
    for p in pages:
        spelling[p.title.lower()] = p.title
    return spelling


def project(grouped, files):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<QtHelpProject version="1.0">',
           "  <namespace>%s</namespace>" % NAMESPACE,
           "  <virtualFolder>%s</virtualFolder>" % VIRTUAL_FOLDER,
           "  <filterSection>", "    <toc>"]
    for s in SECTIONS:
        out.append('      <section title="%s" ref="%s">' % (attr(s), section_file(s)))
        for p in grouped[s]:
            out.append('        <section title="%s" ref="%s"/>' % (attr(p.title), attr(p.name)))
        out.append("      </section>")
    out += ["    </toc>", "    <keywords>"]
    spelling = index_spellings(grouped)
    for s in SECTIONS:
        for p in grouped[s]:
            # The title carries the page's context ids; each other entry appears once.
            seen = set()
            for i in p.ids or [None]:
                ident = ' id="%s%d"' % (ID_PREFIX, i) if i is not None else ""
                out.append('      <keyword name="%s"%s ref="%s"/>' % (attr(spelling[p.title.lower()]), ident, attr(p.name)))
            seen.add(p.title.lower())
            for k in p.keywords:
                if k.lower() not in seen:
                    seen.add(k.lower())
                    out.append('      <keyword name="%s" ref="%s"/>' % (attr(spelling[k.lower()]), attr(p.name)))
    out += ["    </keywords>", "    <files>"]
    out += ["      <file>%s</file>" % attr(f) for f in sorted(files)]
    out += ["    </files>", "  </filterSection>", "</QtHelpProject>", ""]
    return "\n".join(out)


def collection(qch_path):
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>', '<QHelpCollectionProject version="1.0">',
        "  <docFiles>", "    <generate>", "      <file>",
        "        <input>Kelvara2.qhp</input>",
        "        <output>%s</output>" % attr(qch_path),
        "      </file>", "    </generate>",
        "    <register>", "      <file>%s</file>" % attr(qch_path), "    </register>",
        "  </docFiles>", "</QHelpCollectionProject>", ""])


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: make_help_project.py PAGES_DIR OUT_DIR QCH_PATH\n")
        return 2
    pages_dir, out_dir, qch_path = argv[1], argv[2], argv[3]
    try:
        pages = read_pages(pages_dir)
    except PageError as e:
        sys.stderr.write("help pages: %s\n" % e)
        return 1
    grouped = by_section(pages)
    if os.path.isdir(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(out_dir)
    files = []
    for entry in sorted(os.listdir(pages_dir)):
        src = os.path.join(pages_dir, entry)
        if os.path.isfile(src) and not entry.startswith("."):
            shutil.copyfile(src, os.path.join(out_dir, entry))
            files.append(entry)
    for s in SECTIONS:
        name = section_file(s)
        write_text(os.path.join(out_dir, name), section_page(s, grouped[s]))
        files.append(name)
    write_text(os.path.join(out_dir, "Kelvara2.qhp"), project(grouped, files))
    write_text(os.path.join(out_dir, "Kelvara2.qhcp"), collection(os.path.abspath(qch_path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
