#!/usr/bin/env python3
"""The documents point at what is there: every relative link of README.md, docs/*.md and
bench/README.md names a file of the source tree (and, with #anchor, one of its headings), and
every path of the tree they name in backticks (`tests/fakes/fake_receiver.py`, `fuzz/*.cpp`,
`store/WriteGate`) exists.

Usage: check-document-paths.py <source dir>"""
import glob
import os
import re
import sys

source = sys.argv[1]
documents = ["README.md", "bench/README.md"] + sorted(
    os.path.relpath(p, source) for p in glob.glob(os.path.join(source, "docs", "*.md")))
# The folders of the tree; a backticked path that starts with one of them names a file there.
roots = {name for name in os.listdir(source)
         if os.path.isdir(os.path.join(source, name)) and not name.startswith(".") and not name.startswith("build")}


def anchors(path):
    """GitHub's anchors of a Markdown file's headings."""
    found = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            heading = re.match(r"#+\s+(.*)", line)
            if heading:
                text = heading.group(1).strip().lower()
                text = re.sub(r"[^\w\- ]", "", text)
                found.add(text.replace(" ", "-"))
    return found


failures = []
for document in documents:
    path = os.path.join(source, document)
    if not os.path.exists(path):
        failures.append("%s is missing" % document)
        continue
    here = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        file_part, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(here, file_part)) if file_part else path
        if not os.path.exists(linked):
            failures.append("%s: the link %s names no file" % (document, target))
        elif anchor and anchor not in anchors(linked):
            failures.append("%s: the link %s names no heading" % (document, target))
    for quoted in re.findall(r"`([^`\s]+)`", text):
        candidate = quoted.rstrip(".,:;")
        first = candidate.split("/")[0]
        if "/" not in candidate or first not in roots or "<" in candidate:
            continue
        # A class is named without its ending: `store/WriteGate` for WriteGate.h and .cpp.
        if not glob.glob(os.path.join(source, candidate)) and not glob.glob(os.path.join(source, candidate + ".*")):
            failures.append("%s: `%s` is not in the tree" % (document, quoted))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
