#!/usr/bin/env python3
"""Fails when an include or a folder library's link entry points against the
dependency arrows that STYLE.md draws (programs -> their folders -> shared
helpers -> framework -> Win32), and prints the client's folder order.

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
     includes nothing of the other programs;
  6. the client's folders stand in a stack (STACK below) whose arrows point
     down only: a folder includes and links only folders at its level or
     below, and folders at one level reach each other one way only (no
     cycle);
  7. a folder library's link list (LIBS of vel_folder_library in its
     CMakeLists.txt) names exactly the folders its sources include: each
     folder an include reaches, and no other.

The rules 1 to 6 are the table RULES below, with the stack's rules made from
STACK for the folders of the tree; every source file is read once, and its
includes (resolved to paths from the root) are matched against each rule
that covers its folder. An include is reported once, by the first rule it
breaks. Rule 7 reads the libraries each CMakeLists.txt makes (add_library,
vel_folder_library) to know each library's folder; a link entry that names
none of them is a system library and is left alone. Other checks over the
same includes can use source_files() and includes().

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

# The client's folders from the top down: each level names its folders; a
# folder named nowhere takes the level of the first pattern that matches it
# ("portal/*": the portal's windows and components).
STACK = [
    ('the application object', ['shell/app']),
    ('the frame', ['shell/mainwnd']),
    ('the windows and components', ['shell/tabs', 'shell/message', 'shell/capture', 'shell/ads',
                                    'shell/fullscreen', 'shell/repair', 'shell/tray', 'portal/*']),
    ('the host (what the frame owns)', ['shell/host']),
    ('the helpers', ['shell/settings', 'portal/servers', 'portal/identity', 'portal/browser'] + list(HELPERS)),
]
CLIENT = ('shell', 'portal')
STACK_RULE = '6. '
LINK_RULE = '7. '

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


def stack_levels(root):
    """The client's folders in the tree, level by level from the top, and the
    folders under shell/ and portal/ that have no level."""
    named = {p for _, patterns in STACK for p in patterns if not p.endswith('/*')}
    levels, placed = [], set()
    for _, patterns in STACK:
        level = []
        for pattern in patterns:
            level += [f for f in folders(root, pattern)
                      if f not in placed and (not pattern.endswith('/*') or f not in named)]
            placed.update(level)
        levels.append(level)
    unplaced = [f for top in CLIENT for f in folders(root, top + '/*') if f not in placed]
    return levels, unplaced


def stack_message(lower, upper, folders_above):
    return (f"{STACK_RULE}the client's folders stand in a stack whose arrows point down only: the level of "
            f'{STACK[lower][0]} reaches nothing of the level of {STACK[upper][0]} above it '
            f'({", ".join(folders_above)}).')


def stack_rules(levels):
    """Rule 6 as rules of the table's shape: each level's folders forbid the
    folders of each level above them."""
    return [{'folders': level, 'message': stack_message(index, upper, levels[upper]),
             'forbidden': [f + '/*' for f in levels[upper]]}
            for index, level in enumerate(levels) if level
            for upper in range(index) if levels[upper]]


def rules_of_sources(root, rules):
    """source -> the rules that cover it, in the table's order."""
    covered = {}
    for rule in rules:
        for pattern in rule['folders']:
            for folder in folders(root, pattern):
                if folder in rule.get('except', ()):
                    continue
                for source in source_files(root, folder):
                    covered.setdefault(source, []).append(rule)
    return covered


LIBRARY_CALL = re.compile(r'\b(add_library|vel_folder_library)\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)')


def cmake_calls(root, folder):
    """(command, target, the call's words with their line numbers) for each
    library a folder's CMakeLists.txt makes."""
    try:
        with open(os.path.join(root, folder, 'CMakeLists.txt'), encoding='utf-8', errors='replace') as handle:
            text = handle.read()
    except OSError:
        return []
    text = re.sub(r'#[^\n]*', '', text)
    calls = []
    for call in LIBRARY_CALL.finditer(text):
        line = text.count('\n', 0, call.start(3)) + 1
        words = []
        for part in call.group(3).split('\n'):
            words += [(w, line) for w in part.split()]
            line += 1
        calls.append((call.group(1), call.group(2), words))
    return calls


def library_folders(root):
    """target -> folder for every library of the programs and the framework."""
    found = {}
    for top in ('framework',) + PROGRAMS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            if 'CMakeLists.txt' in filenames:
                folder = os.path.relpath(dirpath, root).replace(os.sep, '/')
                for _, target, _ in cmake_calls(root, folder):
                    found[target] = folder
    return found


def folder_libraries(root, folder):
    """(target, the files left out, [(link entry, line)]) of each
    vel_folder_library in a folder's CMakeLists.txt."""
    found = []
    for command, target, words in cmake_calls(root, folder):
        if command != 'vel_folder_library':
            continue
        lists, key = {'EXCEPT': [], 'LIBS': []}, None
        for word, line in words:
            if word in lists:
                key = word
            elif key:
                lists[key].append((word, line))
        found.append((target, {w for w, _ in lists['EXCEPT']}, lists['LIBS']))
    return found


def owner(path, targets):
    """The library folder a resolved include falls in: its own folder or the
    nearest one above with a library; none for a path outside them."""
    folder = os.path.dirname(path)
    while folder:
        if folder in targets:
            return folder
        folder = os.path.dirname(folder)
    return None


def cycle_path(start, goal, edges):
    """The shortest way from start to goal along edges, or none."""
    ways = {start: [start]}
    queue = [start]
    for here in queue:
        for there in sorted(edges.get(here, ())):
            if there not in ways:
                ways[there] = ways[here] + [there]
                if there == goal:
                    return ways[there]
                queue.append(there)
    return None


def check(root):
    """(files checked, link lists checked, the client's folders level by
    level, offences): each offence is (file, line number, line as shown,
    rule's message)."""
    levels, unplaced = stack_levels(root)
    level_of = {f: index for index, level in enumerate(levels) for f in level}
    covered = rules_of_sources(root, RULES + stack_rules(levels))
    folder_of_library = library_folders(root)
    targets = {}
    for target, folder in folder_of_library.items():
        targets.setdefault(folder, target)
    offences = [(f + '/', None, 'has no level in the stack',
                 f"{STACK_RULE}every folder of the client takes its level in the stack (STACK in "
                 f'scripts/check-layering.py, Layers in STYLE.md).') for f in unplaced]
    # source -> library folder it includes -> (line number, line as shown) of the first such include
    reach = {}
    for source in sorted(covered):
        top = source.split('/')[0]
        folder = os.path.dirname(source)
        for number, text, target, resolved in includes(root, source):
            shown = text.lstrip()
            if resolved != target:
                shown += f' (= {resolved})'
            broken = next((rule for rule in covered[source]
                           if matches(resolved, rule['forbidden'], top)
                           and not matches(resolved, rule.get('allowed', ()), top)), None)
            if broken:
                offences.append((source, number, shown, broken['message'].replace('{folder}', top)))
                continue
            reached = owner(resolved, targets)
            if reached and reached != folder:
                reach.setdefault(source, {}).setdefault(reached, (number, shown))

    def first_includes(sources):
        """included folder -> (source, line number, line as shown) of the
        first include of it among the sources."""
        found = {}
        for source in sorted(sources):
            for other, (number, shown) in reach.get(source, {}).items():
                found.setdefault(other, (source, number, shown))
        return found

    arrows = {}
    for source in reach:
        arrows.setdefault(os.path.dirname(source), []).append(source)
    arrows = {folder: first_includes(sources) for folder, sources in arrows.items()}

    # Folders at one level may include each other one way; an include on a
    # cycle is reported at each of its arrows, as any of them may be the one to cut.
    same_level = {f: {t for t in reached if level_of.get(t, -1) == level_of.get(f)}
                  for f, reached in arrows.items() if f in level_of}
    for folder in sorted(same_level):
        for other in sorted(same_level[folder]):
            way = cycle_path(other, folder, same_level)
            if way:
                source, number, shown = arrows[folder][other]
                offences.append((source, number, shown,
                                 f'{STACK_RULE}folders at one level of the stack reach each other one way only: '
                                 f'{" -> ".join([folder] + way)} is a cycle.'))

    linked = 0
    for folder in sorted({os.path.dirname(s) for s in covered} | set(targets)):
        for library, left_out, entries in folder_libraries(root, folder):
            linked += 1
            reached = first_includes(s for s in source_files(root, folder)
                                     if os.path.dirname(s) == folder and os.path.basename(s) not in left_out)
            named = set()
            for entry, line in entries:
                entry_folder = folder_of_library.get(entry)
                if entry_folder is None or entry_folder == folder:
                    continue  # a system library
                named.add(entry_folder)
                cmake = f'{folder}/CMakeLists.txt'
                shown = f'{entry} (= {entry_folder})'
                if level_of.get(entry_folder, len(levels)) < level_of.get(folder, -1):
                    upper = level_of[entry_folder]
                    offences.append((cmake, line, shown, stack_message(level_of[folder], upper, levels[upper])))
                elif entry_folder not in reached:
                    offences.append((cmake, line, shown,
                                     f'{LINK_RULE}a folder library links exactly the folders its includes reach: '
                                     f'no source of {library} includes {entry_folder}.'))
            for other in sorted(set(reached) - named):
                source, number, shown = reached[other]
                offences.append((source, number, shown,
                                 f'{LINK_RULE}a folder library links exactly the folders its includes reach: '
                                 f'{library} ({folder}/CMakeLists.txt) does not link {other} '
                                 f'({targets[other]}).'))
    # An include on a cycle that its library does not link either is told once, as a cycle.
    told, once = set(), []
    for offence in offences:
        if offence[:3] not in told:
            told.add(offence[:3])
            once.append(offence)
    once.sort(key=lambda o: (o[0], o[1] or 0))
    return len(covered), linked, levels, once


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    checked, linked, levels, offences = check(root)
    print("layering: the client's folders from the top down: " +
          ' > '.join(', '.join(level) for level in levels if level))
    for source, number, shown, message in offences:
        where = f'{source}:{number}' if number else source
        print(f'layering: {where}: {shown}', file=sys.stderr)
        print(f'  {message}', file=sys.stderr)
    if offences:
        print(f'layering: {len(offences)} include(s) or link entries against the layering rules (see above)',
              file=sys.stderr)
        return 1
    print(f'layering: {checked} files and {linked} folder libraries checked, the include rules, '
          'the folder order and the link lists hold')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
