#!/usr/bin/env python3
"""Fails when STYLE.md's folder map and the tree disagree.

Every folder of the tree needs a line in the map ("- `path/` ..."), and every
line names a folder that exists. A line "- `path/**` ..." covers the folder and
everything below it (data trees); a folder tests/<path> is covered by the line
of <path>, which its tests mirror. The build's output and the version control
and dependency folders are not part of the tree.

Usage: scripts/check-folder-map.py [source root]
"""
import os
import re
import sys

SKIPPED = {'.git', '.deps', 'build', '__pycache__'}


def map_entries(style_text):
    """The folder map's entries: path -> whether it covers its subtree."""
    section = re.search(r'^## Folders\n(.*?)(?=^## |\Z)', style_text, re.M | re.S)
    if not section:
        return None
    entries = {}
    for match in re.finditer(r'^- `([^`]+)`', section.group(1), re.M):
        path = match.group(1)
        if path.endswith('/**'):
            entries[path[:-3]] = True
        elif path.endswith('/'):
            entries[path[:-1]] = False
    return entries


def tree_folders(root):
    for dirpath, dirnames, _ in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED)
        for name in dirnames:
            yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')


def covered(folder, entries):
    if folder in entries:
        return True
    parts = folder.split('/')
    for depth in range(1, len(parts)):
        if entries.get('/'.join(parts[:depth])) is True:
            return True
    if parts[0] == 'tests' and len(parts) > 1:
        return covered('/'.join(parts[1:]), entries)
    return False


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    style = os.path.join(root, 'STYLE.md')
    entries = map_entries(open(style, encoding='utf-8').read()) if os.path.exists(style) else None
    if entries is None:
        print('folder-map: STYLE.md has no "## Folders" section', file=sys.stderr)
        return 1
    problems = []
    folders = list(tree_folders(root))
    for folder in folders:
        if not covered(folder, entries):
            problems.append(f'folder-map: {folder}/ has no line in STYLE.md\'s folder map')
    for path in sorted(entries):
        if not os.path.isdir(os.path.join(root, path)):
            problems.append(f'folder-map: STYLE.md names {path}/, which is not in the tree')
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print('folder-map: say in STYLE.md what lives in each folder (one line each)', file=sys.stderr)
        return 1
    print(f'folder-map: {len(folders)} folders, each has its line')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
