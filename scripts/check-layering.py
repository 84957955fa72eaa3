#!/usr/bin/env python3
"""Fails when an include, a link or a library's sources point against the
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
  7. a folder library (vel_folder_library) links exactly the folders its
     sources include: each folder an include reaches, and no other; and a
     library compiles the code of its own folder only.

The rules 1 to 6 are the table RULES below, with the stack's rules made from
STACK for the folders of the tree. Each is judged on what the build did, not
on how the sources and CMake files read:

  - who includes whom, from the compiler: each source of the program folders
    is run through the preprocessor with its own compile command (CMake's
    compile_commands.json), which names each file it enters and each
    include directive it meets (-E -dI), whatever its spelling (a macro, a
    comment or a splice in the directive, a digraph, an include folder
    added to the target, a symlink: every path is taken to its real file);
  - each target's folder and sources, from CMake's file API (the code model
    of the configured project, which scripts/build.sh asks for), and each
    link edge CMake made, from its link graph (cmake --graphviz), through
    interface libraries, aliases, objects compiled in, and -l names of our
    libraries.

A file of the tree that the rules do not cover (a header under tests/, one
the configure step generates) is judged by who includes it: what it reaches
counts as reached by its includer. The sources of the program folders that
no compiled file reaches (and the resource scripts, whose includes the build
records nowhere) are read as text, an include as the compiler reads it: from
the root with "." and ".." taken out; one that climbs above the root, and
one by an absolute path, is an offence of its own. An include is reported
once, by the first rule it breaks.

The check judges a build that is current: without CMake's records, or when
a CMake file of the tree is newer than the configure, or a file a compiled
source reads is newer than the source's object, it says so and fails. The
compiler's record of each source is kept beside the build, reused while its
object and command stay as they were.

Usage: scripts/check-layering.py [source root [build folder]]
(the build folder defaults to build/x86_64 under the root)
"""
import fnmatch
import hashlib
import json
import multiprocessing
import os
import posixpath
import re
import shlex
import subprocess
import sys

PROGRAMS = ('shell', 'portal', 'player', 'updater', 'alarm')
HELPERS = ('shell/common', 'shell/net', 'shell/zip')
# The folders whose sources the rules judge.
JUDGED = ('framework',) + PROGRAMS
# The folders of the test programs and the benchmarks.
TESTING = ('tests', 'benchmarks')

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

SOURCE_SUFFIXES = ('.h', '.hpp', '.hh', '.inl', '.inc', '.c', '.cpp', '.cc', '.rc')
COMPILED_SUFFIXES = ('.c', '.cpp', '.cc', '.cxx')
# Includes written from the root; any other is relative to the including file
# when it names a file there, and from the root otherwise.
ROOTED = ('framework/', 'shell/', 'portal/', 'player/', 'updater/', 'alarm/', 'tests/')
# A directive as the text path reads it: "#" or its digraph "%:", then
# include, include_next or import, at the start of a line.
TEXT_INCLUDE = re.compile(r'^\s*(?:#|%:)\s*(?:include|include_next|import)\b\s*(.*)$')
WRITTEN_TARGET = re.compile(r'^[<"]([^>"]*)[>"]')


class Unjudged(Exception):
    """The build's records are missing or older than the tree: the check
    cannot judge what the build did."""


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
    """The sources under a folder, as paths from the root, sorted; a symlink
    is left to the file it names."""
    found = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        dirnames.sort()
        for name in filenames:
            full = os.path.join(dirpath, name)
            if name.endswith(SOURCE_SUFFIXES) and os.path.isfile(full) and not os.path.islink(full):
                found.append(os.path.relpath(full, root).replace(os.sep, '/'))
    return sorted(found)


def ancestors(path):
    """The folders a path lies in, nearest first, ending at its top folder;
    ends on every path (an absolute one too)."""
    parts = [p for p in path.split('/') if p][:-1]
    return ['/'.join(parts[:n]) for n in range(len(parts), 0, -1)]


def tree_path(root, path):
    """A path of the tree from the root, "/" separated, the real file taken
    for a symlink; none for a file outside the tree."""
    real = os.path.realpath(path)
    relative = os.path.relpath(real, root)
    if relative == '..' or relative.startswith('..' + os.sep) or os.path.isabs(relative):
        return None
    return relative.replace(os.sep, '/')


def resolve(root, source, target):
    """A written include's target as the compiler reads it, as a path from
    the root with "." and ".." taken out: "framework/Wnd.h" as written, a
    relative one ("../MainWnd.h") resolved from the including file when it
    names a file that exists. A path that climbs above the root starts with
    "..", an absolute one with "/"."""
    if not target.startswith(ROOTED) and not posixpath.isabs(target):
        relative = posixpath.normpath(posixpath.join(posixpath.dirname(source), target))
        if os.path.exists(os.path.join(root, relative)):
            return relative
    return posixpath.normpath(target)


def above_root(path):
    return path == '..' or path.startswith('../')


def is_absolute(written):
    return written.startswith(('/', '\\')) or re.match(r'^[A-Za-z]:', written) is not None


def text_includes(root, source):
    """(line number, line as written, target as written, resolved target)
    for each include of a source the build records nothing of, as its text
    reads: a byte-order mark, a lone CR and a digraph are taken as the
    compiler takes them."""
    with open(os.path.join(root, source), 'rb') as handle:
        text = handle.read().decode('utf-8', errors='replace').lstrip('\ufeff')
    for number, line in enumerate(re.split(r'\r\n|\r|\n', text), 1):
        directive = TEXT_INCLUDE.match(line)
        if directive:
            written = WRITTEN_TARGET.match(directive.group(1))
            target = written.group(1) if written else directive.group(1).strip()
            yield number, line, target, resolve(root, source, target)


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


def rules_of_folders(root, rules):
    """folder -> the rules that cover it and what lies below it, in the
    table's order."""
    covered = {}
    for rule in rules:
        for pattern in rule['folders']:
            for folder in folders(root, pattern):
                if folder not in rule.get('except', ()):
                    covered.setdefault(folder, []).append(rule)
    return covered


def rules_of(path, covered):
    """The rules that cover a file or folder of the tree."""
    return [rule for folder in ancestors(path + '/x') for rule in covered.get(folder, ())]


def broken_rule(rules, path, top):
    return next((rule for rule in rules if matches(path, rule['forbidden'], top)
                 and not matches(path, rule.get('allowed', ()), top)), None)


def owner(path, folders_known):
    """The nearest folder above a path (its own first) among the known ones;
    none for a path outside them. Ends on every path."""
    return next((f for f in ancestors(path) if f in folders_known), None)


def judged(path):
    return path.split('/')[0] in JUDGED


# ---------------------------------------------------------------- CMake's records

def newest(paths):
    """(time, path) of the newest of the paths that exist."""
    found = [(os.stat(p).st_mtime_ns, p) for p in paths if os.path.exists(p)]
    return max(found) if found else (0, None)


def read_json(path):
    with open(path, encoding='utf-8') as handle:
        return json.load(handle)


def frames(target_json, index):
    """The CMake file and line of each call on a backtrace, outermost first,
    as "file:line (command)"."""
    graph = target_json.get('backtraceGraph', {})
    nodes, found = graph.get('nodes', []), []
    while index is not None and 0 <= index < len(nodes):
        node = nodes[index]
        if 'command' in node and 'line' in node:
            found.append(f"{graph['files'][node['file']]}:{node['line']} ({graph['commands'][node['command']]})")
        index = node.get('parent')
    return list(reversed(found))


def read_codemodel(root, build):
    """CMake's record of the configured project: (the reply's index file,
    targets by name: type, folder, archive name, sources, how it was made and
    the backtraces of its dependencies, the CMake files the configure read)."""
    reply = os.path.join(build, '.cmake', 'api', 'v1', 'reply')
    indexes = sorted(n for n in os.listdir(reply) if n.startswith('index-')) if os.path.isdir(reply) else []
    if not indexes:
        raise Unjudged(f'no record of a configured build in {build} (CMake file API reply): '
                       'build first (scripts/build.sh)')
    index_path = os.path.join(reply, indexes[-1])
    index = read_json(index_path)
    objects = {o['kind']: o for o in index.get('objects', [])}
    if 'codemodel' not in objects or 'cmakeFiles' not in objects:
        raise Unjudged(f'the configure of {build} was not asked for its code model and CMake files: '
                       'build with scripts/build.sh')
    model = read_json(os.path.join(reply, objects['codemodel']['jsonFile']))
    if os.path.realpath(model['paths']['source']) != os.path.realpath(root):
        raise Unjudged(f"the build in {build} is of {model['paths']['source']}, not of {root}")
    inputs = read_json(os.path.join(reply, objects['cmakeFiles']['jsonFile']))
    cmake_inputs = [os.path.join(root, i['path']) for i in inputs.get('inputs', [])
                    if not i.get('isExternal') and not i.get('isGenerated')]
    targets = {}
    for entry in model['configurations'][0]['targets']:
        data = read_json(os.path.join(reply, entry['jsonFile']))
        graph = data.get('backtraceGraph', {})
        made_by = {graph['commands'][n['command']] for n in
                   [graph['nodes'][i] for i in _chain(graph, data.get('backtrace'))] if 'command' in n}
        sources = []
        for source in data.get('sources', []):
            full = os.path.join(root, source['path'])
            sources.append({'path': tree_path(root, full), 'generated': bool(source.get('isGenerated')),
                            'where': frames(data, source.get('backtrace'))})
        targets[data['name']] = {
            'type': data['type'], 'folder': data['paths']['source'].replace(os.sep, '/'),
            'disk': data.get('nameOnDisk', ''), 'sources': sources, 'folder_library': 'vel_folder_library' in made_by,
            'compiles': bool(data.get('compileGroups')),
            'where': frames(data, data.get('backtrace')),
            'dependencies': {d['id'].split('::')[0]: frames(data, d.get('backtrace'))
                             for d in data.get('dependencies', [])},
        }
    return index_path, targets, cmake_inputs


def _chain(graph, index):
    nodes, found = graph.get('nodes', []), []
    while index is not None and 0 <= index < len(nodes):
        found.append(index)
        index = nodes[index].get('parent')
    return found


GRAPH_NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"((?:[^"\\]|\\.)*)"')
GRAPH_EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_link_graph(path):
    """target -> the names it links directly, as CMake's link graph shows
    them (targets, interface libraries and libraries outside the project)."""
    names, edges = {}, {}
    with open(path, encoding='utf-8') as handle:
        for line in handle:
            node = GRAPH_NODE.match(line)
            if node:
                # An alias is shown under its target's name: "name\n(alias)".
                names[node.group(1)] = node.group(2).replace('\\"', '"').split('\\n')[0]
                continue
            edge = GRAPH_EDGE.match(line)
            if edge and edge.group(1) in names and edge.group(2) in names:
                edges.setdefault(names[edge.group(1)], []).append(names[edge.group(2)])
    return edges


# ---------------------------------------------------------------- the compiler's record

# A directive line starts with "#" or its digraph "%:", which the
# preprocessor repeats as written.
HASH_LINE = re.compile(r'^(?:#|%:)[^\n]*', re.M)
MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d)*)$')
DIRECTIVE = re.compile(r'^(?:#|%:)\s*(include|include_next|import)\s+([<"])(.*)[>"]')
DROPPED_ALONE = {'-c', '-MD', '-MMD', '-MP'}
DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}


def preprocess_command(entry):
    """(the compile command made to preprocess and name the includes, the
    object file, the include folders by kind)."""
    words = shlex.split(entry['command'])
    command, output, at = [], None, 0
    while at < len(words):
        word = words[at]
        if word in DROPPED_WITH_VALUE:
            if word == '-o':
                output = words[at + 1]
            at += 2
            continue
        if word not in DROPPED_ALONE and word != entry['file']:
            command.append(word)
        at += 1
    command += ['-E', '-fdirectives-only', '-dI', entry['file']]
    return command, os.path.join(entry['directory'], output) if output else None


def include_folders(entry, command):
    """(quote folders, bracket folders) of a command, with the response
    files it names read."""
    words = []
    for word in command[1:]:
        if word.startswith('@'):
            try:
                with open(os.path.join(entry['directory'], word[1:]), encoding='utf-8') as handle:
                    words += shlex.split(handle.read())
            except OSError:
                pass
        else:
            words.append(word)
    quote, bracket, at = [], [], 0
    while at < len(words):
        word = words[at]
        for flag, into in (('-iquote', quote), ('-I', bracket), ('-isystem', bracket), ('-idirafter', bracket)):
            if word == flag and at + 1 < len(words):
                into.append(os.path.join(entry['directory'], words[at + 1]))
                at += 1
                break
            if word.startswith(flag) and len(word) > len(flag) and flag != '-I' or \
                    (flag == '-I' and word.startswith('-I') and len(word) > 2):
                into.append(os.path.join(entry['directory'], word[len(flag):]))
                break
        at += 1
    return quote, bracket


def unescape(name):
    return re.sub(r'\\(.)', r'\1', name)


def read_preprocessed(root, entry, command, text):
    """(edges, files): each include directive the preprocessor met as
    (including file, line, as written, included file), the included file
    real and from the root (or absolute when outside the tree); the tree's
    files the source read."""
    quote, bracket = include_folders(entry, command)
    edges, files = [], set()
    named = {}  # file as the markers name it -> its path from the root, or none
    stack = []  # [file as the marker names it, line of the next output line]
    pending = None  # (including file, line, form, as written) of the directive just met

    def seen(name):
        if name not in named:
            named[name] = tree_path(root, os.path.join(entry['directory'], name)) \
                if not name.startswith('<') else None
        path = named[name]
        if path:
            files.add(path)
        return path

    def real(name):
        return os.path.realpath(os.path.join(entry['directory'], name))

    def skipped(directive):
        # A file already read (its guard defined) is not entered again: find
        # it as the compiler does.
        includer, line, form, written, named_as = directive
        places = ([os.path.dirname(os.path.join(entry['directory'], named_as))] if form == '"' else []) + \
            (quote if form == '"' else []) + bracket
        for place in ([''] if os.path.isabs(written) else places):
            candidate = os.path.join(place, written)
            if os.path.isfile(candidate):
                edges.append((includer, line, written, tree_path(root, candidate) or os.path.realpath(candidate)))
                return

    # Only the lines that start with "#" matter; the lines between are
    # counted, not read.
    after = 0  # where the line after the last "#" line starts
    for hash_line in HASH_LINE.finditer(text):
        raw = hash_line.group()
        between = text.count('\n', after, hash_line.start())
        after = hash_line.end() + 1
        if pending and between:
            skipped(pending)
            pending = None
        if stack:
            stack[-1][1] += between
        marker = MARKER.match(raw) if raw.startswith('# ') else None
        if marker:
            number, name, flags = int(marker.group(1)), unescape(marker.group(2)), marker.group(3).split()
            if '1' in flags:
                if pending and stack:
                    path = seen(name)
                    edges.append((pending[0], pending[1], pending[3], path or real(name)))
                elif stack:
                    seen(name)
                pending = None
                stack.append([name, number])
            elif '2' in flags:
                if pending:
                    skipped(pending)
                    pending = None
                if len(stack) > 1:
                    stack.pop()
                stack[-1] = [name, number]
            elif stack:
                # A marker that only sets the line may stand between a
                # directive and the file it enters.
                stack[-1] = [name, number]
            else:
                stack.append([name, number])
                seen(name)
            continue
        if pending:
            skipped(pending)
            pending = None
        if not stack:
            continue
        directive = DIRECTIVE.match(raw)
        if directive:
            including = seen(stack[-1][0]) if not stack[-1][0].startswith('<') else None
            if including:
                pending = (including, stack[-1][1], directive.group(2), directive.group(3), stack[-1][0])
        stack[-1][1] += 1
    if pending:
        skipped(pending)
    return edges, files


def record_of(job, kept_only=False):
    """The compiler's record of one compiled source, from the cache beside
    the build while its object and command are unchanged; with kept_only,
    none when the cache has none."""
    root, build, entry = job
    command, obj = preprocess_command(entry)
    source = tree_path(root, entry['file'])
    if not obj or not os.path.exists(obj):
        return {'source': source, 'unbuilt': obj or entry['file']}
    stamp = os.stat(obj).st_mtime_ns
    # Kept by the object's place in the build and its command with the
    # tree's own place taken out: a copy of the tree and its build reads it.
    key = hashlib.sha1(os.path.relpath(obj, build).encode()).hexdigest()
    cache = os.path.join(build, 'layering', 'includes', key + '.json')
    neutral = [word.replace(root, '<root>') for word in command]
    for word in command:
        if word.startswith('@'):  # a response file holds the include folders
            try:
                with open(os.path.join(entry['directory'], word[1:]), encoding='utf-8') as handle:
                    neutral += [w.replace(root, '<root>') for w in shlex.split(handle.read())]
            except OSError:
                pass
    try:
        kept = read_json(cache)
        if kept['command'] == neutral and kept['object'] == stamp:
            kept['cached'] = True
            return kept
    except (OSError, ValueError, KeyError):
        pass
    if kept_only:
        return None
    done = subprocess.run(command, cwd=entry['directory'], capture_output=True, text=True, errors='replace')
    if done.returncode != 0:
        return {'source': source, 'failed': done.stderr[-2000:]}
    edges, files = read_preprocessed(root, entry, command, done.stdout)
    record = {'source': source, 'obj': os.path.relpath(obj, build), 'command': neutral, 'object': stamp,
              'edges': edges, 'files': sorted(files)}
    os.makedirs(os.path.dirname(cache), exist_ok=True)
    with open(cache + '.tmp', 'w', encoding='utf-8') as handle:
        json.dump(record, handle)
    os.replace(cache + '.tmp', cache)
    return record


def read_build(root, build):
    """The build's records of the tree, each checked to be current: targets,
    link graph, and the compiler's record of every compiled source of the
    program folders. Raises Unjudged."""
    index_path, targets, cmake_inputs = read_codemodel(root, build)
    configured = os.stat(index_path).st_mtime_ns
    stamp, changed = newest(cmake_inputs)
    if stamp > configured:
        raise Unjudged(f'{os.path.relpath(changed, root)} is newer than the configure CMake recorded in {build}: '
                       'configure again (scripts/build.sh)')
    graph_path = os.path.join(build, 'layering', 'links.dot')
    if not os.path.exists(graph_path):
        raise Unjudged(f'no link graph in {graph_path}: configure with scripts/build.sh, which asks CMake for it')
    if os.stat(graph_path).st_mtime_ns < stamp:
        raise Unjudged(f'the link graph {graph_path} is older than {os.path.relpath(changed, root)}: '
                       'configure again (scripts/build.sh)')
    links = read_link_graph(graph_path)
    commands_path = os.path.join(build, 'compile_commands.json')
    if not os.path.exists(commands_path) and any(t['compiles'] for t in targets.values()):
        raise Unjudged(f'no compile commands in {build}: configure with scripts/build.sh')
    # A source added to a library's folder since the configure is in no
    # record yet (the folder libraries take every source of their folder).
    compiled = {s['path'] for t in targets.values() for s in t['sources'] if s['path']}
    library_folders = {os.path.dirname(path) for path in compiled}
    for folder in JUDGED:
        for source in source_files(root, folder):
            if source.endswith(COMPILED_SUFFIXES) and source not in compiled \
                    and os.path.dirname(source) in library_folders \
                    and os.stat(os.path.join(root, source)).st_mtime_ns > configured:
                raise Unjudged(f'{source} is newer than the configure CMake recorded in {build}: '
                               'configure again (scripts/build.sh)')
    entries = [e for e in (read_json(commands_path) if os.path.exists(commands_path) else [])
               if e['file'].endswith(COMPILED_SUFFIXES) and judged(tree_path(root, e['file']) or '')]
    # The records kept are read here; the preprocessor runs on every core
    # for the rest.
    jobs = [(root, build, e) for e in entries]
    records = [record_of(job, kept_only=True) for job in jobs]
    missing = [job for job, record in zip(jobs, records) if record is None]
    workers = max(1, min(len(missing), os.cpu_count() or 1))
    if workers > 1:
        with multiprocessing.Pool(workers) as pool:
            made = iter(pool.map(record_of, missing, chunksize=1))
    else:
        made = iter([record_of(job) for job in missing])
    records = [record if record is not None else next(made) for record in records]
    for record in records:
        if 'unbuilt' in record:
            raise Unjudged(f"{record['source']} has not been built ({record['unbuilt']} is missing): "
                           'build first (scripts/build.sh)')
        if 'failed' in record:
            raise Unjudged(f"the preprocessor failed on {record['source']}:\n{record['failed']}")
        for path in record['files']:
            full = os.path.join(root, path)
            if os.path.exists(full) and os.stat(full).st_mtime_ns > record['object']:
                raise Unjudged(f"{path} is newer than {record['obj']}, the build's object "
                               f"of {record['source']}: build again (scripts/build.sh)")
    return targets, links, records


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



# ---------------------------------------------------------------- the judgement

def shown_include(written, resolved):
    shown = f'#include "{written}"'
    return shown + f' (= {resolved})' if resolved != written else shown


def check(root, build):
    """(files checked, libraries checked, the client's folders level by
    level, offences): each offence is (file, line number or none, what is
    shown, rule's message). Raises Unjudged when the build's records are
    missing or older than the tree."""
    targets, links, records = read_build(root, build)
    levels, unplaced = stack_levels(root)
    level_of = {f: index for index, level in enumerate(levels) for f in level}
    covered = rules_of_folders(root, RULES + stack_rules(levels))
    offences = [(f + '/', None, 'has no level in the stack',
                 f"{STACK_RULE}every folder of the client takes its level in the stack (STACK in "
                 f'scripts/check-layering.py, Layers in STYLE.md).') for f in unplaced]

    # The library folders: where a library of the program folders is made.
    library_of = {}
    for name, target in sorted(targets.items()):
        if target['type'] in ('STATIC_LIBRARY', 'OBJECT_LIBRARY', 'SHARED_LIBRARY') and judged(target['folder']):
            library_of.setdefault(target['folder'], name)
    known = set(library_of) | set(level_of)

    # Who includes whom, from every compiled source; then the files the
    # build records nothing of, as their text reads.
    edges, read = {}, set()
    for record in records:
        read.update(record['files'])
        for includer, line, written, included in record['edges']:
            edges.setdefault(includer, {}).setdefault((line, written, included), None)
    text_checked = []
    for folder in JUDGED:
        for source in source_files(root, folder):
            if source in read:
                continue
            text_checked.append(source)
            for number, text, target, resolved in text_includes(root, source):
                edges.setdefault(source, {})[(number, target, resolved)] = text.strip()

    def reaches(includer, line, written, included, seen):
        """(file reached, the way to it) for an include: a file the rules do
        not cover passes on what it reaches."""
        if included.startswith('/') or above_root(included) or judged(included) or included in seen:
            return [(included, [])]
        seen.add(included)
        found = []
        for (_, _, further), _ in edges.get(included, {}).items():
            found += [(f, [included] + way) for f, way in reaches(included, 0, '', further, seen)]
        return found

    reach = {}  # including file -> folder reached -> (line, shown)
    checked = 0
    for includer in sorted(edges):
        if not judged(includer):
            continue
        checked += 1
        rules = rules_of(includer, covered)
        top, folder = includer.split('/')[0], os.path.dirname(includer)
        for (line, written, included), text in sorted(edges[includer].items(), key=lambda e: (e[0][0], e[0][1])):
            shown = shown_include(written, included) if text is None else \
                text + (f' (= {included})' if included != written else '')
            if is_absolute(written):
                offences.append((includer, line, shown, 'an include names a file of the source tree from the root: '
                                 'this one names it by an absolute path.'))
                continue
            if above_root(included):
                offences.append((includer, line, shown,
                                 'an include names a file of the source tree: this one climbs above its root.'))
                continue
            for reached, way in reaches(includer, line, written, included, set()):
                if reached.startswith('/') or above_root(reached):
                    continue
                told = shown + (f' (reaches {reached} through {" > ".join(way)})' if way else '')
                broken = broken_rule(rules, reached, top)
                if broken:
                    offences.append((includer, line, told, broken['message'].replace('{folder}', top)))
                    continue
                other = owner(reached, known)
                if other and other != owner(includer, known) and owner(includer, known):
                    reach.setdefault(includer, {}).setdefault(other, (line, told))

    def first_includes(sources):
        """included folder -> (source, line, shown) of the first include of
        it among the sources."""
        found = {}
        for source in sorted(sources):
            for other, (line, shown) in sorted(reach.get(source, {}).items()):
                found.setdefault(other, (source, line, shown))
        return found

    arrows = {}
    for source in reach:
        arrows.setdefault(owner(source, known), []).append(source)
    arrows = {folder: first_includes(sources) for folder, sources in arrows.items()}

    # Folders at one level may include each other one way; an include on a
    # cycle is reported at each of its arrows, as any of them may be the one to cut.
    same_level = {f: {t for t in reached if level_of.get(t, -1) == level_of.get(f)}
                  for f, reached in arrows.items() if f in level_of}
    for folder in sorted(same_level):
        for other in sorted(same_level[folder]):
            way = cycle_path(other, folder, same_level)
            if way:
                source, line, shown = arrows[folder][other]
                offences.append((source, line, shown,
                                 f'{STACK_RULE}folders at one level of the stack reach each other one way only: '
                                 f'{" -> ".join([folder] + way)} is a cycle.'))

    # The code a target compiles: its own folder's only.
    by_disk = {}
    for name, target in targets.items():
        if target['disk']:
            by_disk[target['disk']] = name

    def cmake_place(frames_, target):
        """(file, line, the calls that led there) where CMake took what it
        recorded: the outermost call, else where the target was made."""
        chain = frames_ or target['where']
        if not chain:
            return f"{target['folder']}/CMakeLists.txt", None, ''
        path, _, line = chain[0].split(' ')[0].rpartition(':')
        return path, int(line) if line.isdigit() else None, ', written at ' + ' > '.join(chain)

    for name, target in sorted(targets.items()):
        home = target['folder']
        if home.split('/')[0] in TESTING:
            continue  # a test program may compile what it tests
        for source in target['sources']:
            path = source['path']
            if not path or source['generated'] or not judged(path) or owner(path, {home}) == home:
                continue
            where, line, chain = cmake_place(source['where'], target)
            shown = f'{name} compiles {path}{chain}'
            broken = broken_rule(rules_of(home, covered), path, home.split('/')[0]) if judged(home) else None
            message = broken['message'].replace('{folder}', home.split('/')[0]) if broken else \
                (f'{LINK_RULE}a library compiles the code of its own folder ({home}) only: {path} is of '
                 f'{os.path.dirname(path)}; link its library instead.')
            offences.append((where, line, shown, message))

    # The links CMake made: through targets without code of a judged folder
    # (interface libraries, libraries made elsewhere), to the libraries of
    # the program folders, by name, alias, object or -l name.
    def is_transparent(name):
        target = targets.get(name)
        return target is not None and (target['type'] == 'INTERFACE_LIBRARY' or not judged(target['folder']))

    def named_target(item):
        if item in targets:
            return item
        base = item[2:] if item.startswith('-l') else os.path.basename(item)
        for disk in (base, f'lib{base}.a', f'{base}.lib', f'lib{base}.dll.a'):
            if disk in by_disk:
                return by_disk[disk]
        return None

    def linked(name, seen):
        """(library, the way to it) for each target of a judged folder a
        target links; an interface library without sources, which the code
        model leaves out, by its edges in the link graph."""
        found = []
        for item in links.get(name, ()):
            other = named_target(item) or (item if item in links else None)
            if other is None or other in seen:
                continue
            seen.add(other)
            if other not in targets or is_transparent(other):
                found += [(t, [other] + way) for t, way in linked(other, seen)]
            else:
                found.append((other, []))
        return found

    libraries_checked = 0
    for name, target in sorted(targets.items()):
        home = target['folder']
        if not judged(home) or target['type'] == 'INTERFACE_LIBRARY':
            continue
        libraries_checked += 1
        rules = rules_of(home, covered)
        top = home.split('/')[0]
        mine = owner(home + '/x', known)
        linked_folders = {}
        for other, way in linked(name, set()):
            there = targets[other]['folder']
            if owner(there + '/x', known) == mine:
                continue
            first = (way[0] if way else other)
            where, line, chain = cmake_place(target['dependencies'].get(first) or
                                             target['dependencies'].get(other), target)
            shown = f'{name} links {other} (= {there})' + (f' through {" > ".join(way)}' if way else '') + chain
            linked_folders.setdefault(owner(there + '/x', known) or there, (where, line, shown))
            broken = broken_rule(rules, there + '/', top)
            if broken:
                offences.append((where, line, shown, broken['message'].replace('{folder}', top)))
        if not target['folder_library']:
            continue
        compiled = {s['path'] for s in target['sources'] if s['path']}
        own = [f for f in edges if os.path.dirname(f) == home and
               (not f.endswith(COMPILED_SUFFIXES) or f in compiled)]
        reached = first_includes(own)
        for other in sorted(set(linked_folders) - set(reached)):
            where, line, shown = linked_folders[other]
            if not any(o[:3] == (where, line, shown) for o in offences):
                offences.append((where, line, shown,
                                 f'{LINK_RULE}a folder library links exactly the folders its includes reach: '
                                 f'no source of {name} includes {other}.'))
        for other in sorted(set(reached) - set(linked_folders)):
            source, line, shown = reached[other]
            offences.append((source, line, shown,
                             f'{LINK_RULE}a folder library links exactly the folders its includes reach: '
                             f'{name} ({home}/CMakeLists.txt) does not link {other} '
                             f'({library_of.get(other, "its library")}).'))

    # An include on a cycle that its library does not link either is told once, as a cycle.
    told, once = set(), []
    for offence in offences:
        if offence[:3] not in told:
            told.add(offence[:3])
            once.append(offence)
    once.sort(key=lambda o: (o[0], o[1] or 0))
    return checked, libraries_checked, levels, once, len(text_checked)


def main(argv):
    root = os.path.realpath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    build = os.path.realpath(argv[2] if len(argv) > 2 else os.path.join(root, 'build', 'x86_64'))
    try:
        checked, linked, levels, offences, by_text = check(root, build)
    except Unjudged as reason:
        print(f'layering: cannot judge the tree: {reason}', file=sys.stderr)
        return 1
    print("layering: the client's folders from the top down: " +
          ' > '.join(', '.join(level) for level in levels if level))
    for source, number, shown, message in offences:
        where = f'{source}:{number}' if number else source
        print(f'layering: {where}: {shown}', file=sys.stderr)
        print(f'  {message}', file=sys.stderr)
    if offences:
        print(f'layering: {len(offences)} include(s), links or sources against the layering rules (see above)',
              file=sys.stderr)
        return 1
    print(f'layering: {checked} files ({by_text} read as text: no compiled source reaches them) and {linked} '
          'targets checked on the build\'s records, the include rules, the folder order and the link lists hold')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
