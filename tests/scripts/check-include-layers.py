#!/usr/bin/env python3
"""Checks that every product include follows the library order of CMakeLists.txt.

Each tonewick_library() line names a library, the folder its files come from (with ONLY /
EXCEPT file patterns) and the libraries it links. A file may include headers of its own
library and of every library it links, directly or through another; anything else is an
include that reaches upward or sideways, and is printed. Exit 1 when any is found."""
import fnmatch
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
cmake = (root / 'CMakeLists.txt').read_text()

libraries = {}  # name -> (folder, only, except, deps)
for line in cmake.splitlines():
    m = re.match(r'\s*tonewick_library\((\w+)(.*)\)\s*$', line)
    if not m:
        continue
    name, rest = m.group(1), m.group(2)
    words = re.findall(r'"[^"]*"|\S+', rest)
    folder, only, exclude, deps, key = name, [], [], [], None
    for w in words:
        if w in ('FROM', 'ONLY', 'EXCEPT', 'DEPS'):
            key = w
            continue
        w = w.strip('"')
        if key == 'FROM':
            folder = w
        elif key == 'ONLY':
            only.append(w)
        elif key == 'EXCEPT':
            exclude.append(w)
        elif key == 'DEPS' and w.startswith('tw_'):
            deps.append(w[3:])
    libraries[name] = (folder, only, exclude, deps)


def reach(name, seen=None):
    seen = set() if seen is None else seen
    if name in seen:
        return seen
    seen.add(name)
    for dep in libraries[name][3]:
        reach(dep, seen)
    return seen


def owner(path):
    rel = path.relative_to(root)
    for name, (folder, only, exclude, _) in libraries.items():
        if rel.parts[0] != folder:
            continue
        base = rel.name
        if only and not any(fnmatch.fnmatch(base, p) for p in only):
            continue
        if any(fnmatch.fnmatch(base, p) for p in exclude):
            continue
        return name
    return None


bad = []
for name, (folder, *_rest) in libraries.items():
    for path in sorted((root / folder).rglob('*')):
        if path.suffix not in ('.h', '.cpp') or owner(path) != name:
            continue
        allowed = reach(name)
        for n, line in enumerate(path.read_text(errors='replace').splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            target = root / m.group(1)
            if not target.exists():
                continue
            lib = owner(target)
            if lib is not None and lib not in allowed:
                bad.append(f'{path.relative_to(root)}:{n}: {name} includes {m.group(1)} of {lib}')

for line in bad:
    print(line)
sys.exit(1 if bad else 0)
