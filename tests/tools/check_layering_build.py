#!/usr/bin/env python3
"""The layering check judges what the build did: in a scratch copy of the
tree, configured once and built as the real build is, each form below of an
include, a link or another folder's code that the build takes as written
fails the check, by the file it is written in and the rule it breaks; and
the copy as it was passes. The check without a configure, without a build,
or on a tree with a file newer than the build's record, fails and says why.

The copy takes the real build's objects of its unchanged sources (the same
files, compiled by the same commands), so that each change builds only the
targets it touches, alone; each change is undone before the next is made,
the files and the build put back as the real ones are.

Usage: check_layering_build.py [source root [its x86_64 build folder]]"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
BUILD = os.path.realpath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'build', 'x86_64'))
LAYERING = os.path.join(ROOT, 'scripts', 'check-layering.py')
HOST_HEADER = 'shell/host/ClientHost.h'
BROWSER_SOURCE = 'portal/browser/BrowserPage.cpp'
HOST_CMAKE = 'shell/host/CMakeLists.txt'

# (what the row shows, the changes as (how, path, text), the targets to
# build, the file the offence names, the rule's number). "append" and
# "prepend" change a file of the tree, "write" makes a new one, "link" a
# symlink to the path given. The browser host (portal/browser) may include
# nothing of the client's windows (rule 3); the host (shell/host) stands
# below the frame (shell/mainwnd) and reaches nothing of it (rule 6).
INCLUDE = f'#include "{HOST_HEADER}"\n'
ROWS = [
    # Includes the line parser did not see.
    ('an include named by a macro', [('append', BROWSER_SOURCE, f'#define VEL_HOST "{HOST_HEADER}"\n#include VEL_HOST\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a comment inside the directive', [('append', BROWSER_SOURCE, f'#include /* the host */ "{HOST_HEADER}"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a line splice inside the directive', [('append', BROWSER_SOURCE, f'#  \\\ninclude "{HOST_HEADER}"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a digraph', [('append', BROWSER_SOURCE, f'%:include "{HOST_HEADER}"\n')], ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a byte-order mark before it', [('prepend', BROWSER_SOURCE, '\ufeff' + INCLUDE)],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a lone CR before it', [('append', BROWSER_SOURCE, '// the host\r' + INCLUDE)],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('an include in a file of another extension',
     [('write', 'portal/browser/HostParts.inc', INCLUDE), ('append', BROWSER_SOURCE, '#include "HostParts.inc"\n')],
     ['velbrowser'], 'portal/browser/HostParts.inc', '3.'),
    # Includes found another way.
    ('an include folder added to the target',
     [('append', 'portal/browser/CMakeLists.txt',
       'target_include_directories(velbrowser PRIVATE ${CMAKE_SOURCE_DIR}/shell/host)\n'),
      ('append', BROWSER_SOURCE, '#include "ClientHost.h"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a symlink in the folder',
     [('link', 'portal/browser/ClientHost.h', '../../' + HOST_HEADER),
      ('append', BROWSER_SOURCE, '#include "portal/browser/ClientHost.h"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a header under tests/ that includes the forbidden one',
     [('write', 'tests/support/HostBits.h', '#pragma once\n' + INCLUDE),
      ('append', BROWSER_SOURCE, '#include "tests/support/HostBits.h"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('a header the configure step generates',
     [('append', 'portal/browser/CMakeLists.txt',
       'file(WRITE ${CMAKE_BINARY_DIR}/generated/browser_host.h "#include \\"shell/host/ClientHost.h\\"\\n")\n'),
      ('append', BROWSER_SOURCE, '#include "browser_host.h"\n')],
     ['velbrowser'], BROWSER_SOURCE, '3.'),
    ('an include by an absolute path', [('append', BROWSER_SOURCE, '#include "{root}/' + HOST_HEADER + '"\n')],
     ['velbrowser'], BROWSER_SOURCE, 'an include names a file of the source tree from the root'),
    # Links the reader did not see.
    ('a CMake function of ours that links',
     [('append', HOST_CMAKE, 'function(vel_join a b)\n  target_link_libraries(${a} PUBLIC ${b})\nendfunction()\n'
                             'vel_join(shell_host shell_mainwnd)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('cmake_language(CALL)',
     [('append', HOST_CMAKE, 'cmake_language(CALL target_link_libraries shell_host PUBLIC shell_mainwnd)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('an alias made outside the program folders',
     [('append', 'CMakeLists.txt', 'add_library(vel_frame ALIAS shell_mainwnd)\n'),
      ('append', HOST_CMAKE, 'target_link_libraries(shell_host PUBLIC vel_frame)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('an interface library made outside the program folders',
     [('append', 'cmake/Subdirs.cmake', 'add_library(vel_frame_parts INTERFACE)\n'
                                        'target_link_libraries(vel_frame_parts INTERFACE shell_mainwnd)\n'),
      ('append', HOST_CMAKE, 'target_link_libraries(shell_host PUBLIC vel_frame_parts)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('a library in a subfolder',
     [('write', 'shell/host/parts/Parts.cpp', 'int HostParts() { return 0; }\n'),
      ('write', 'shell/host/parts/CMakeLists.txt',
       'add_library(host_parts STATIC Parts.cpp)\ntarget_link_libraries(host_parts PUBLIC shell_mainwnd)\n'),
      ('append', HOST_CMAKE, 'add_subdirectory(parts)\ntarget_link_libraries(shell_host PUBLIC host_parts)\n')],
     ['shell_host', 'host_parts'], 'shell/host/parts/CMakeLists.txt', '6.'),
    ("the parent folder's library", [('append', HOST_CMAKE, 'target_link_libraries(shell_host PUBLIC velclient)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('a -l name of our library', [('append', HOST_CMAKE, 'target_link_libraries(shell_host PUBLIC -lshell_mainwnd)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('a CMake file included under another name',
     [('write', 'cmake/HostLinks.txt', 'target_link_libraries(shell_host PUBLIC shell_mainwnd)\n'),
      ('append', HOST_CMAKE, 'include(${CMAKE_SOURCE_DIR}/cmake/HostLinks.txt)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('a CMake file from a hidden folder',
     [('write', '.ci/links/host.cmake', 'target_link_libraries(shell_host PUBLIC shell_mainwnd)\n'),
      ('append', HOST_CMAKE, 'include(${CMAKE_SOURCE_DIR}/.ci/links/host.cmake)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('a link property set on the library',
     [('append', HOST_CMAKE, 'set_property(TARGET shell_host APPEND PROPERTY INTERFACE_LINK_LIBRARIES shell_mainwnd)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ('link_libraries over the folder',
     [('prepend', 'shell/settings/CMakeLists.txt', 'set(VEL_UP shell_host)\nlink_libraries(${VEL_UP})\n')],
     ['shell_settings'], 'shell/settings/CMakeLists.txt', '6.'),
    ('a folder library that links a folder its includes do not reach',
     [('append', 'portal/servers/CMakeLists.txt', 'TARGET_LINK_LIBRARIES(portal_servers PRIVATE "psapi;velzip")\n')],
     ['portal_servers'], 'portal/servers/CMakeLists.txt', '7.'),
    ('an include of a folder the library does not link',
     [('append', 'portal/servers/PortalHosts.cpp', '#include "shell/zip/ZipEntryName.h"\n')],
     ['portal_servers'], 'portal/servers/PortalHosts.cpp', '7.'),
    # Another folder's code compiled in.
    ('target_sources of another folder',
     [('append', HOST_CMAKE, 'target_sources(shell_host PRIVATE ${CMAKE_SOURCE_DIR}/shell/mainwnd/MainButtons.cpp)\n')],
     ['shell_host'], HOST_CMAKE, '6.'),
    ("a library of another folder's source",
     [('append', HOST_CMAKE, 'add_library(host_buttons STATIC ../mainwnd/MainButtons.cpp)\n')],
     ['host_buttons'], HOST_CMAKE, '6.'),
    ("an object library's objects",
     [('append', 'shell/mainwnd/CMakeLists.txt', 'add_library(frame_objects OBJECT MainButtons.cpp)\n'),
      ('append', HOST_CMAKE, 'target_sources(shell_host PRIVATE $<TARGET_OBJECTS:frame_objects>)\n')],
     ['frame_objects', 'shell_host'], HOST_CMAKE, '6.'),
]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


SPENT = {}  # seconds each kind of step took


def layering(scratch):
    clock = time.monotonic()
    try:
        return run([sys.executable, LAYERING, scratch, os.path.join(scratch, 'build', 'x86_64')])
    finally:
        SPENT['checks'] = SPENT.get('checks', 0) + time.monotonic() - clock


def offences(errors):
    """(where, message) of each offence the check tells."""
    return re.findall(r'^layering: (.*)\n  (.*)$', errors, re.M)


class Scratch:
    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix='layering-build-'))
        self.build = os.path.join(self.root, 'build', 'x86_64')
        self.env = dict(os.environ, VEL_ROOT=self.root, VEL_BUILD=os.path.join(self.root, 'build'))
        self.held = {}  # path -> its text before the change (None: it did not exist)

    def copy(self):
        def ignore(folder, names):
            return {'build', '.git', '__pycache__'} & set(names) if os.path.realpath(folder) == ROOT else \
                {'__pycache__'} & set(names)
        shutil.copytree(ROOT, self.root, symlinks=True, ignore=ignore, dirs_exist_ok=True)

    def compile_inputs(self):
        """path -> (its date, its text) of the files the build's objects
        depend on beside their sources: the flags and include folders."""
        found = {}
        for folder, _, names in os.walk(self.build):
            for name in names:
                if name in ('flags.make', 'compiler_depend.ts') or name.endswith('.rsp'):
                    path = os.path.join(folder, name)
                    with open(path, 'rb') as handle:
                        found[path] = (os.stat(path).st_mtime_ns, handle.read())
        return found

    def configure(self):
        """Configures the copy; a file of flags the configure wrote again as
        it was keeps its date, so that only what the change touched builds."""
        clock = time.monotonic()
        before = self.compile_inputs()
        done = run(['bash', os.path.join(self.root, 'scripts', 'build.sh'), 'x86_64'],
                   env=dict(self.env, VEL_CONFIGURE_ONLY='1'))
        for path, (stamp, text) in self.compile_inputs().items():
            if path in before and before[path][1] == text and before[path][0] != stamp:
                os.utime(path, ns=(stamp, before[path][0]))
        SPENT['configures'] = SPENT.get('configures', 0) + time.monotonic() - clock
        if done.returncode != 0:
            raise RuntimeError(f'configure failed:\n{done.stdout}{done.stderr}')

    def seed(self):
        """The copy's build as the real build left it, where it differs: its
        objects and the layering check's records of them, as they are; the
        files the configure made, dated as the real ones (the same but for
        the tree's place), so that the objects are current. Run on the copy
        as the real tree is: after the first configure, and after each
        change is undone."""
        count = 0
        for folder, _, names in os.walk(BUILD):
            for name in names:
                real = os.path.join(folder, name)
                there = os.path.join(self.build, os.path.relpath(real, BUILD))
                record = os.path.relpath(real, BUILD).startswith(os.path.join('layering', 'includes'))
                if not record and (not os.path.isdir(os.path.dirname(there)) or
                                   name.endswith(('.a', '.exe', '.res', '.d'))):
                    continue
                stamp = os.stat(real)
                if record or name.endswith('.obj'):
                    count += name.endswith('.obj')
                    held = os.stat(there) if os.path.exists(there) else None
                    if not held or (held.st_mtime_ns, held.st_size) != (stamp.st_mtime_ns, stamp.st_size):
                        os.makedirs(os.path.dirname(there), exist_ok=True)
                        shutil.copy2(real, there)
                elif os.path.exists(there) and os.stat(there).st_mtime_ns != stamp.st_mtime_ns:
                    os.utime(there, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
        return count

    def build_targets(self, targets):
        """Builds the targets alone, not what they link (their /fast form):
        the rest of the copy is built."""
        for target in targets:  # in order: one may take the objects of the one before
            clock = time.monotonic()
            done = run(['cmake', '--build', self.build, '-j', str(os.cpu_count() or 2), '--target', target + '/fast'])
            SPENT['builds'] = SPENT.get('builds', 0) + time.monotonic() - clock
            if done.returncode != 0:
                raise RuntimeError(f'build of {target} failed:\n{done.stdout[-3000:]}{done.stderr[-3000:]}')

    def change(self, how, path, text):
        full = os.path.join(self.root, path)
        if path not in self.held:
            self.held[path] = open(full, encoding='utf-8', newline='').read() \
                if os.path.lexists(full) and not os.path.islink(full) else None
        os.makedirs(os.path.dirname(full), exist_ok=True)
        text = text.replace('{root}', self.root)
        if how == 'link':
            os.symlink(text, full)
            return
        held = self.held[path] or ''
        text = {'append': held + text, 'prepend': text + held, 'write': text}[how]
        with open(full, 'w', encoding='utf-8', newline='') as handle:
            handle.write(text)

    def undo(self):
        """Puts back each changed file as the real tree holds it; takes away
        each made one. Returns the paths."""
        paths = list(self.held)
        for path, text in self.held.items():
            full = os.path.join(self.root, path)
            if os.path.lexists(full):
                os.remove(full)
            if text is not None:
                shutil.copy2(os.path.join(ROOT, path), full)
            else:
                made = os.path.dirname(full)
                while made != self.root and not os.listdir(made):
                    os.rmdir(made)
                    made = os.path.dirname(made)
        self.held = {}
        return paths


def is_cmake(path):
    return path.endswith(('CMakeLists.txt', '.cmake', '.txt'))


def main():
    failures, times, seeded = [], {}, 0
    started = time.monotonic()
    scratch = Scratch()
    try:
        scratch.copy()
        # Without a configure, and configured but not built: the check says so.
        result = layering(scratch.root)
        if result.returncode == 0 or 'cannot judge the tree: no record of a configured build' not in result.stderr:
            failures.append(f'the check without a configure did not fail saying why:\n{result.stderr}')
        clock = time.monotonic()
        scratch.configure()
        times['configure'] = time.monotonic() - clock
        result = layering(scratch.root)
        if result.returncode == 0 or 'has not been built' not in result.stderr:
            failures.append(f'the check without a build did not fail saying why:\n{result.stderr}')
        seeded = scratch.seed()
        clock = time.monotonic()
        result = layering(scratch.root)
        times['first check'] = time.monotonic() - clock
        if result.returncode != 0:
            failures.append(f'the copy as it is does not pass:\n{result.stdout}{result.stderr}')

        # A source newer than its object, and a CMake file newer than the configure.
        for path, said in ((HOST_HEADER, 'is newer than'), (HOST_CMAKE, 'is newer than the configure')):
            full = os.path.join(scratch.root, path)
            stamp = os.stat(full)
            os.utime(full, ns=(stamp.st_atime_ns, time.time_ns() + 10**9))
            result = layering(scratch.root)
            if result.returncode == 0 or said not in result.stderr or path not in result.stderr:
                failures.append(f'the check on {path} newer than its record did not fail saying why:\n{result.stderr}')
            os.utime(full, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))

        clock = time.monotonic()
        # Each change is undone before the next is made: the files as the
        # real tree holds them, the build as the real build left it.
        for name, changes, targets, named, rule in ROWS + [(None, [], [], None, None)]:
            if any(is_cmake(p) for p in scratch.undo()):
                scratch.configure()
            scratch.seed()
            for how, path, text in changes:
                scratch.change(how, path, text)
            if any(is_cmake(c[1]) for c in changes):
                scratch.configure()
            try:
                if targets:
                    scratch.build_targets(targets)
            except RuntimeError as error:
                failures.append(f'{name}: {error}')
                continue
            result = layering(scratch.root)
            told = offences(result.stderr)
            if name is None:
                if result.returncode != 0:
                    failures.append(f'the copy with every change undone does not pass:\n{result.stderr}')
                continue
            if result.returncode == 0 or not any(re.match(re.escape(named) + r'[: ]', where) and message.startswith(rule)
                                                 for where, message in told):
                failures.append(f'{name}: not told at {named} by rule {rule}:\n{result.stdout}{result.stderr}')
        times['rows'] = time.monotonic() - clock
    except RuntimeError as error:
        failures.append(str(error))
    finally:
        shutil.rmtree(scratch.root, ignore_errors=True)

    for failure in failures:
        print(failure, file=sys.stderr)
    cpu = os.times()
    print('layering build: ' + ', '.join(f'{k} {v:.0f} s' for k, v in list(times.items()) + list(SPENT.items())) +
          f'; processor time {cpu.children_user + cpu.children_system + cpu.user + cpu.system:.0f} s' +
          f', in all {time.monotonic() - started:.0f} s on {os.cpu_count()} cores')
    if failures:
        return 1
    print(f'layering build: {len(ROWS)} forms caught, each at its file by its rule ({seeded} objects taken from '
          'the build); the copy passes as it is and with every change undone; without a configure, without a '
          'build and with a file newer than its record the check fails saying why')
    return 0


if __name__ == '__main__':
    sys.exit(main())
