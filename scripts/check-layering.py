#!/usr/bin/env python3
"""Fails when an include points against the dependency arrows that STYLE.md
draws (programs -> their folders -> shared helpers -> framework -> Win32).

  1. framework/ includes no program (shell/, portal/, player/, updater/,
     alarm/);
  2. the shared helpers (shell/common, shell/net, shell/zip) include no
     window of a program: nothing of the programs but each other;
  3. the browser host (portal/browser) knows no client window: of the
     programs it includes only the shared helpers;
  4. the player, the updater and the alarm clock include another program's
     folders only for what they share: the shared helpers and the browser
     host;
  5. the client's shell/ and portal/ reach each other's windows only through
     what the frame owns: a portal/ folder includes of shell/ only the
     helpers and shell/host; a shell/ folder other than the frame
     (shell/mainwnd) and the application object (shell/app) includes of
     portal/ only the browser host and the machine identity. The client
     includes nothing of the other programs.

The rules are the table RULES below; every source file is read once, and its
includes (resolved to paths from the root) are matched against each rule
that covers its folder. Other checks over the same includes can use
source_files() and includes().

Usage: scripts/check-layering.py [source root]
"""
import fnmatch
import os
import re
import sys

PROGRAMS = ('shell', 'portal', 'player', 'updater', 'alarm')
HELPERS = ('shell/common', 'shell/net', 'shell/zip')

# Each rule: the folders it covers (a pattern over folder paths; "portal/*"
# is each folder directly under portal/), the folders among those it leaves
# to another rule, the message, and the includes it forbids: a resolved
# include is an offence when it matches a pattern of "forbidden" and none of
# "allowed". Patterns are shell patterns over paths from the root, where "*"
# also matches "/"; "{folder}" stands for the top folder of the checked file
# (a program may always include its own files).
RULES = [
    {
        'folders': ['framework'],
        'message': '1. framework/ is below every program: it must not include shell/, portal/, player/, '
                   'updater/ or alarm/.',
        'forbidden': [p + '/*' for p in PROGRAMS],
    },
    {
        'folders': list(HELPERS),
        'message': '2. the shared helpers (shell/common, shell/net, shell/zip) include no window of a program: '
                   'pass what they need as a parameter or a small interface.',
        'forbidden': [p + '/*' for p in PROGRAMS],
        'allowed': [h + '/*' for h in HELPERS],
    },
    {
        'folders': ['portal/browser'],
        'message': '3. the browser host (portal/browser) knows no client window: of the programs it includes '
                   'only the shared helpers; its owner hears from it through IBrowserHostEvents.',
        'forbidden': [p + '/*' for p in PROGRAMS],
        'allowed': [h + '/*' for h in HELPERS] + ['portal/browser/*'],
    },
    {
        'folders': ['player', 'updater', 'alarm'],
        'message': '4. {folder}/ includes of the other programs only what they share: the shared helpers '
                   '(shell/common, shell/net, shell/zip) and the browser host (portal/browser).',
        'forbidden': [p + '/*' for p in PROGRAMS],
        'allowed': [h + '/*' for h in HELPERS] + ['portal/browser/*', '{folder}/*'],
    },
    {
        'folders': ['portal/*'],
        'except': ['portal/browser'],
        'message': "5. portal/ reaches the shell's windows only through what the frame owns: of shell/ it "
                   'includes only the shared helpers and shell/host.',
        'forbidden': ['shell/*', 'player/*', 'updater/*', 'alarm/*'],
        'allowed': [h + '/*' for h in HELPERS] + ['shell/host/*'],
    },
    {
        'folders': ['shell/mainwnd', 'shell/app'],
        'message': '5. the client includes nothing of the other programs (player/, updater/, alarm/): it speaks '
                   'to them by command line and copy-data.',
        'forbidden': ['player/*', 'updater/*', 'alarm/*'],
    },
    {
        'folders': ['shell/*'],
        'except': list(HELPERS) + ['shell/mainwnd', 'shell/app'],
        'message': "5. shell/ reaches the portal's windows only through the frame (shell/mainwnd) and the "
                   'application object (shell/app): of portal/ it includes only the browser host and the '
                   'machine identity.',
        'forbidden': ['portal/*', 'player/*', 'updater/*', 'alarm/*'],
        'allowed': ['portal/browser/*', 'portal/identity/*'],
    },
]

SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.c', '.cpp', '.rc')
# Includes written from the root; any other is relative to the including file.
ROOTED = ('framework/', 'shell/', 'portal/', 'player/', 'updater/', 'alarm/', 'tests/')
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*[<"]')
INCLUDE_TARGET = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def folders(root, pattern):
    """The folders a rule's pattern names, as paths from the root, sorted;
    none when missing."""
    if not pattern.endswith('/*'):
        return [pattern] if os.path.isdir(os.path.join(root, pattern)) else []
    parent = pattern[:-2]
    try:
        names = sorted(os.listdir(os.path.join(root, parent)))
    except OSError:
        return []
    return [parent + '/' + n for n in names
            if not n.startswith('.') and os.path.isdir(os.path.join(root, parent, n))]


def source_files(root, folder):
    """The sources under a folder, as paths from the root, sorted."""
    found = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        dirnames.sort()
        for name in filenames:
            full = os.path.join(dirpath, name)
            if name.endswith(SOURCE_SUFFIXES) and os.path.isfile(full) and not os.path.islink(full):
                found.append(os.path.relpath(full, root).replace(os.sep, '/'))
    return sorted(found)


def resolve(root, source, target):
    """The include's target as a path from the root: "framework/Wnd.h" as
    written, a relative one ("../MainWnd.h") resolved from the including
    file when it names a file that exists."""
    if target.startswith(ROOTED):
        return target
    relative = os.path.normpath(os.path.join(os.path.dirname(source), target)).replace(os.sep, '/')
    return relative if os.path.exists(os.path.join(root, relative)) else target


def includes(root, source):
    """(line number, line as written, target as written, resolved target)
    for each include of a source file."""
    with open(os.path.join(root, source), encoding='utf-8', errors='replace', newline='') as handle:
        lines = handle.read().split('\n')
    for number, text in enumerate(lines, 1):
        if INCLUDE_LINE.match(text):
            written = INCLUDE_TARGET.match(text)
            target = written.group(1) if written else text
            yield number, text, target, resolve(root, source, target)


def matches(path, patterns, folder):
    return any(fnmatch.fnmatchcase(path, p.replace('{folder}', folder)) for p in patterns)


def rules_of_sources(root):
    """source -> the rules that cover it, in the table's order."""
    covered = {}
    for rule in RULES:
        for pattern in rule['folders']:
            for folder in folders(root, pattern):
                if folder in rule.get('except', ()):
                    continue
                for source in source_files(root, folder):
                    covered.setdefault(source, []).append(rule)
    return covered


def check(root):
    """(files checked, offences): each offence is (source, line number, line
    as shown, rule's message)."""
    covered = rules_of_sources(root)
    offences = []
    for source in sorted(covered):
        top = source.split('/')[0]
        for number, text, target, resolved in includes(root, source):
            for rule in covered[source]:
                if not matches(resolved, rule['forbidden'], top) or \
                        matches(resolved, rule.get('allowed', ()), top):
                    continue
                shown = text.lstrip()
                if resolved != target:
                    shown += f' (= {resolved})'
                offences.append((source, number, shown, rule['message'].replace('{folder}', top)))
    return len(covered), offences


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    checked, offences = check(root)
    for source, number, shown, message in offences:
        print(f'layering: {source}:{number}: {shown}', file=sys.stderr)
        print(f'  {message}', file=sys.stderr)
    if offences:
        print(f'layering: {len(offences)} include(s) against the layering rules (see above)', file=sys.stderr)
        return 1
    print(f'layering: {checked} files checked, the include rules hold')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
