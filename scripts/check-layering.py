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
     CMakeLists.txt, and whatever else links it, such as a
     target_link_libraries of it) names exactly the folders its sources
     include: each folder an include reaches, and no other.

The rules 1 to 6 are the table RULES below, with the stack's rules made from
STACK for the folders of the tree; every source file is read once, and its
includes are matched against each rule that covers its folder. An include is
matched as the compiler reads it: resolved to a path from the root with "."
and ".." taken out; one that climbs above the root is an offence of its own.
An include is reported once, by the first rule it breaks.

The link rules read every CMake file of the tree once, as CMake does (command
names in any case): the libraries each CMakeLists.txt of the programs makes
(add_library, vel_folder_library) to know each library's folder, and a
library's link entries wherever they are written: its vel_folder_library
call, each target_link_libraries of it, each setting of its link properties
(set_property, set_target_properties) and each link_libraries over its
folder. A link entry that names none of the libraries is a system library and
is left alone; one that holds a variable or generator expression is an
offence, as the list cannot be checked, and so is such a name of a library
or of a file a folder library leaves out. Other checks over the same includes
can use source_files() and includes().

Usage: scripts/check-layering.py [source root]
"""
import fnmatch
import os
import posixpath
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
# Includes written from the root; any other is relative to the including file
# when it names a file there, and from the root otherwise.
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
    """The include's target as the compiler reads it, as a path from the root
    with "." and ".." taken out: "framework/Wnd.h" as written, a relative one
    ("../MainWnd.h") resolved from the including file when it names a file
    that exists. A path that climbs above the root starts with "..";
    "shell/common/../host/Log.h" is "shell/host/Log.h"."""
    if not target.startswith(ROOTED):
        relative = posixpath.normpath(posixpath.join(posixpath.dirname(source), target))
        if os.path.exists(os.path.join(root, relative)):
            return relative
    return posixpath.normpath(target)


def above_root(path):
    return path == '..' or path.startswith('../')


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


# Enough of CMake's syntax to read each command call and its arguments:
# comments (to the line's end, or bracketed), bracket and quoted arguments,
# parentheses and plain words.
CMAKE_TOKEN = re.compile(r'''
    (?P<comment>\#(?:\[(?P<ceq>=*)\[.*?\](?P=ceq)\]|[^\n]*))
  | (?P<bracket>\[(?P<beq>=*)\[(?P<btext>.*?)\](?P=beq)\])
  | (?P<quoted>"(?P<qtext>(?:[^"\\]|\\.)*)")
  | (?P<paren>[()])
  | (?P<space>\s+)
  | (?P<word>(?:[^\s()#"\\]|\\.)+)
''', re.S | re.X)
COMMAND_NAME = re.compile(r'[A-Za-z_][A-Za-z0-9_]*$')
# What CMake replaces before a command sees it: a variable or a generator
# expression. A link entry that holds one names libraries the check cannot
# know.
UNREAD = re.compile(r'\$(?:\{|<|ENV\{|CACHE\{)')
LINK_PROPERTIES = {'LINK_LIBRARIES', 'INTERFACE_LINK_LIBRARIES'}
LINK_KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE', 'LINK_PUBLIC', 'LINK_PRIVATE', 'LINK_INTERFACE_LIBRARIES',
                 'debug', 'optimized', 'general'}
# Folders that hold no CMake file of the tree: version control, dependencies
# (hidden folders) and build trees.
NOT_SOURCES = {'build', '__pycache__', 'CMakeFiles'}


def cmake_commands(text):
    """(command name in lower case, as CMake reads it in any case; its
    arguments as (text, line number); its line number; whether it stands in
    a function or macro body) for each command call of a CMake file."""
    calls, body, line = [], 0, 1
    pending = call = None
    depth = 0
    for token in CMAKE_TOKEN.finditer(text):
        kind, here = token.lastgroup, line
        line += token.group().count('\n')
        if call is None:
            if kind == 'word' and COMMAND_NAME.match(token.group()):
                pending = (token.group().lower(), here)
            elif kind == 'paren' and token.group() == '(' and pending:
                call, depth = (pending[0], [], pending[1]), 1
            elif kind != 'space':
                pending = None
            continue
        if kind == 'paren':
            depth += 1 if token.group() == '(' else -1
            if depth:
                continue
            name = call[0]
            calls.append(call + (body > 0,))
            if name in ('function', 'macro'):
                body += 1
            elif name in ('endfunction', 'endmacro'):
                body = max(0, body - 1)
            pending = call = None
        elif kind in ('word', 'quoted', 'bracket'):
            value = token.group('qtext' if kind == 'quoted' else 'btext' if kind == 'bracket' else 'word')
            call[1].append((value, here))
    return calls


def cmake_files(root):
    """Each CMakeLists.txt and *.cmake of the tree, as a path from the root,
    sorted."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith('.') and d not in NOT_SOURCES
                             and not os.path.exists(os.path.join(dirpath, d, 'CMakeCache.txt')))
        for name in filenames:
            if name == 'CMakeLists.txt' or name.endswith('.cmake'):
                found.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/'))
    return sorted(found)


def read_cmake(root):
    """path -> its command calls, for each CMake file of the tree."""
    calls = {}
    for path in cmake_files(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            calls[path] = cmake_commands(handle.read())
    return calls


def in_programs(path):
    return path.split('/')[0] in ('framework',) + PROGRAMS


def libraries(cmake):
    """(target -> folder for every library a CMakeLists.txt of the programs
    and the framework makes; target -> the files left out of each folder
    library (vel_folder_library), as (name, line))."""
    folder_of, left_out = {}, {}
    for path, calls in cmake.items():
        if not in_programs(path) or os.path.basename(path) != 'CMakeLists.txt':
            continue
        for name, args, _, _ in calls:
            if name not in ('add_library', 'vel_folder_library') or not args or UNREAD.search(args[0][0]):
                continue
            folder_of[args[0][0]] = os.path.dirname(path)
            if name == 'vel_folder_library':
                left_out[args[0][0]] = arguments(args[1:], {'EXCEPT', 'LIBS'}).get('EXCEPT', [])
    return folder_of, left_out


def arguments(args, keywords):
    """keyword -> the words after it, as cmake_parse_arguments splits a
    call's arguments."""
    found, key = {}, None
    for value, line in args:
        if value in keywords:
            key = value
            found.setdefault(key, [])
        elif key:
            found[key].append((value, line))
    return found


def written_links(name, args):
    """(the targets as written, the link entries as (text, line)) of a call
    that sets a library's link entries other than a library's own call, or
    none."""
    words = [value for value, _ in args]
    if name == 'target_link_libraries' and args:
        return args[:1], [a for a in args[1:] if a[0] not in LINK_KEYWORDS]
    if name == 'set_property' and words[:1] == ['TARGET'] and 'PROPERTY' in words:
        at = words.index('PROPERTY')
        if words[at + 1:at + 2] and words[at + 1] in LINK_PROPERTIES:
            return [a for a in args[1:at] if a[0] not in ('APPEND', 'APPEND_STRING')], args[at + 2:]
    if name == 'set_target_properties' and 'PROPERTIES' in words:
        at = words.index('PROPERTIES')
        pairs = args[at + 1:]
        links = [value for key, value in zip(pairs[::2], pairs[1::2]) if key[0] in LINK_PROPERTIES]
        if links:
            return args[:at], links
    return None


def link_entries(cmake, folder_of):
    """(target -> [(entry as written, CMake file, line)] of each library's
    link entries wherever they are written: a folder library's LIBS, each
    target_link_libraries of it or setting of its link properties in any
    file, and each link_libraries over its folder; offences for such a call
    of the programs that names its library by a variable)."""
    entries, offences = {}, []

    def add(target, path, written):
        found = entries.setdefault(target, [])
        for value, at in written:
            # A CMake list names several libraries in one argument.
            pieces = [value] if UNREAD.search(value) else [p for p in value.split(';') if p]
            found += [(piece, path, at) for piece in pieces]

    for path, calls in sorted(cmake.items()):
        for name, args, line, in_body in calls:
            if name == 'vel_folder_library':
                if args and args[0][0] in folder_of and in_programs(path):
                    add(args[0][0], path, arguments(args[1:], {'EXCEPT', 'LIBS'}).get('LIBS', []))
                continue
            if name == 'link_libraries':
                # Every target made after it in its folder and below; a file
                # that is included may be included anywhere.
                scope = os.path.dirname(path) if os.path.basename(path) == 'CMakeLists.txt' else ''
                for target, folder in folder_of.items():
                    if not scope or folder == scope or folder.startswith(scope + '/'):
                        add(target, path, args)
                continue
            links = written_links(name, args)
            if not links:
                continue
            for target, _ in links[0]:
                if target in folder_of:
                    add(target, path, links[1])
                elif UNREAD.search(target) and in_programs(path) and not in_body:
                    offences.append((path, line, f'{name}({target} ...)',
                                     f'{LINK_RULE}link entries are read as written: this call names its library '
                                     'by a variable or generator expression, so its entries cannot be checked; '
                                     'name the library.'))
    return entries, offences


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
    cmake = read_cmake(root)
    folder_of_library, left_out = libraries(cmake)
    entries, offences = link_entries(cmake, folder_of_library)
    targets = {}
    for target, folder in folder_of_library.items():
        targets.setdefault(folder, target)
    offences += [(f + '/', None, 'has no level in the stack',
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
            if above_root(resolved):
                offences.append((source, number, shown,
                                 'an include names a file of the source tree: this one climbs above its root.'))
                continue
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

    # Each library of a client folder links only folders at its level or
    # below; a folder library links exactly the folders its includes reach.
    linked = 0
    for library in sorted(set(left_out) | {t for t, f in folder_of_library.items() if f in level_of}):
        folder = folder_of_library[library]
        folder_library = library in left_out
        linked += folder_library
        left = {name for name, _ in left_out.get(library, ())}
        reached = first_includes(s for s in source_files(root, folder)
                                 if os.path.dirname(s) == folder and os.path.basename(s) not in left) \
            if folder_library else {}
        named, unread = set(), False
        for name, line in left_out.get(library, ()):
            if UNREAD.search(name):
                unread = True
                offences.append((f'{folder}/CMakeLists.txt', line, name,
                                 f'{LINK_RULE}a folder library names each file it leaves out: {name} is a variable '
                                 f'or generator expression, so the sources of {library} cannot be known.'))
        for entry, cmake_file, line in entries.get(library, ()):
            if UNREAD.search(entry):
                unread = True
                rule = f'{LINK_RULE}a folder library' if folder_library else f"{STACK_RULE}a client folder's library"
                offences.append((cmake_file, line, entry,
                                 f'{rule} names each library it links: {entry} is a variable or generator '
                                 f'expression, so the link list of {library} cannot be checked.'))
                continue
            entry_folder = folder_of_library.get(entry)
            if entry_folder is None or entry_folder == folder:
                continue  # a system library
            named.add(entry_folder)
            shown = f'{entry} (= {entry_folder})'
            if level_of.get(entry_folder, len(levels)) < level_of.get(folder, -1):
                upper = level_of[entry_folder]
                offences.append((cmake_file, line, shown, stack_message(level_of[folder], upper, levels[upper])))
            elif folder_library and entry_folder not in reached:
                offences.append((cmake_file, line, shown,
                                 f'{LINK_RULE}a folder library links exactly the folders its includes reach: '
                                 f'no source of {library} includes {entry_folder}.'))
        if unread:
            continue  # what its list leaves out cannot be known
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
