#!/usr/bin/env python3
"""The source checks catch what they are for: each layering rule fails on one
wrong include in a small tree of its own, written straight or through "..",
and passes on the includes it allows; the rules that read the link lists fail
on one wrong link entry too, written in a library's call or anywhere else
CMake takes link entries, in any case, and on an entry they cannot read; and the folder-map check fails on a folder without a line and on
a line without a folder.

Both checks run in this process, once for each small tree; the layering
check runs once as a program too, for its exit status, the folder order it
names and its closing line."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from script_call import call, load  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
LAYERING = os.path.join(ROOT, 'scripts', 'check-layering.py')
FOLDER_MAP = os.path.join(ROOT, 'scripts', 'check-folder-map.py')

# (including file, include as written, the rule's number in the message)
WRONG_INCLUDES = [
    ('framework/skin/Paint.cpp', 'shell/common/Log.h', '1.'),
    ('framework/Wnd.cpp', 'player/MainWnd.h', '1.'),
    ('shell/common/Helper.cpp', 'shell/host/ClientHost.h', '2.'),
    ('shell/net/Fetch.cpp', 'portal/browser/WebBrowser.h', '2.'),
    ('shell/zip/Unpack.cpp', '../mainwnd/MainWnd.h', '2.'),
    ('portal/browser/Site.cpp', 'portal/web/WebDlg.h', '3.'),
    ('portal/browser/Site.cpp', 'shell/host/ClientHost.h', '3.'),
    ('player/Page.cpp', 'shell/mainwnd/MainWnd.h', '4.'),
    ('player/Page.cpp', 'portal/session/PortalSession.h', '4.'),
    ('alarm/Clock.cpp', 'updater/MainWnd.h', '4.'),
    ('updater/Install.cpp', 'shell/app/GameClient.h', '4.'),
    ('portal/signin/Login.cpp', 'shell/message/Message.h', '5.'),
    ('portal/web/Tab.cpp', 'shell/mainwnd/MainWnd.h', '5.'),
    ('shell/tabs/Strip.cpp', 'portal/web/WebDlg.h', '5.'),
    ('shell/host/Seams.cpp', 'portal/signin/PortalDialogs.h', '5.'),
    ('shell/mainwnd/Frame.cpp', 'player/PlayerSeams.h', '5.'),
    ('shell/mainwnd/Frame.cpp', 'shell/app/GameClient.h', '6.'),
    ('shell/tabs/Painter.cpp', 'shell/mainwnd/MainSkin.h', '6.'),
    ('shell/host/Seams.cpp', 'shell/message/Message.h', '6.'),
    ('shell/settings/Prefs.cpp', '../host/ClientState.h', '6.'),
    ('portal/servers/List.cpp', 'shell/host/ClientHost.h', '6.'),
    ('shell/ads/Advert.cpp', 'shell/net/HttpClient.h', '7.'),
    ('portal/web/WebDlg.cpp', 'portal/signin/PortalDialogs.h', '7.'),
    # As the compiler reads them: ".." taken out before a rule or a folder's
    # owner sees the path.
    ('framework/Wnd.cpp', 'framework/../shell/common/Log.h', '1.'),
    ('shell/net/Fetch.cpp', 'shell/common/../../portal/web/WebDlg.h', '2.'),
    ('portal/browser/Site.cpp', 'shell/common/../host/ClientHost.h', '3.'),
    ('player/Page.cpp', 'portal/browser/../web/WebDlg.h', '4.'),
    ('portal/signin/Login.cpp', 'shell/host/../mainwnd/MainWnd.h', '5.'),
    ('shell/tabs/Strip.cpp', 'portal/browser/./../web/WebDlg.h', '5.'),
    ('shell/host/Seams.cpp', 'shell/host/../mainwnd/MainWnd.h', '6.'),
    ('shell/settings/Prefs.cpp', 'shell/common/../net/HttpClient.h', '7.'),
    ('shell/common/Helper.cpp', 'shell/../../Outside.h', 'an include names'),
    ('shell/zip/Unpack.cpp', '../../../Outside.h', 'an include names'),
]

# (the include, the folder the message of rule 7 must name)
LINKED_FOLDER = {'shell/common/../net/HttpClient.h': 'does not link shell/net (velnet)'}

# (CMake file, how it is changed, the text, the entry as the offence shows it,
# the rule's number): "list" adds the text to the list of the library call
# the file holds, "call" writes it after what the file holds, "first" before
# it, "file" in its place.
WRONG_LINKS = [
    ('shell/host/CMakeLists.txt', 'list', 'shell_mainwnd', 'shell_mainwnd (= shell/mainwnd)', '6.'),
    ('shell/mainwnd/CMakeLists.txt', 'list', 'shell_app', 'shell_app (= shell/app)', '6.'),
    ('shell/ads/CMakeLists.txt', 'list', 'velcommon', 'velcommon (= shell/common)', '7.'),
    ('portal/signin/CMakeLists.txt', 'list', 'portal_routing', 'portal_routing (= portal/routing)', '7.'),
    # target_link_libraries of a library, wherever written and in any case:
    # the host and the frame link each other.
    ('shell/host/CMakeLists.txt', 'call', 'target_link_libraries(shell_host PUBLIC shell_mainwnd)',
     'shell_mainwnd (= shell/mainwnd)', '6.'),
    ('shell/CMakeLists.txt', 'call', 'TARGET_LINK_LIBRARIES(shell_host\n  INTERFACE shell_mainwnd)',
     'shell_mainwnd (= shell/mainwnd)', '6.'),
    ('cmake/Links.cmake', 'call', 'Target_Link_Libraries(portal_signin PRIVATE "psapi;portal_routing")',
     'portal_routing (= portal/routing)', '7.'),
    ('shell/net/CMakeLists.txt', 'call', 'target_link_libraries(velnet PUBLIC shell_host)',
     'shell_host (= shell/host)', '6.'),
    ('portal/identity/CMakeLists.txt', 'file', 'Vel_Folder_Library(portal_identity LIBS iphlpapi shell_settings)\n',
     'shell_settings (= shell/settings)', '7.'),
    # The other ways CMake takes link entries.
    ('shell/host/CMakeLists.txt', 'call',
     'set_property(TARGET shell_host APPEND PROPERTY INTERFACE_LINK_LIBRARIES shell_mainwnd)',
     'shell_mainwnd (= shell/mainwnd)', '6.'),
    ('portal/web/CMakeLists.txt', 'call', 'set_target_properties(portal_web PROPERTIES\n'
     '  FOLDER portal LINK_LIBRARIES "portal_routing;shell_host")', 'shell_host (= shell/host)', '7.'),
    ('shell/settings/CMakeLists.txt', 'first', 'link_libraries(shell_host)', 'shell_host (= shell/host)', '6.'),
    # Entries that cannot be read: a variable, a generator expression, a
    # library named by a variable.
    ('shell/host/CMakeLists.txt', 'list', '${HOST_LIBS}', '${HOST_LIBS}', '7.'),
    ('shell/host/CMakeLists.txt', 'list', '$<LINK_ONLY:shell_mainwnd>', '$<LINK_ONLY:shell_mainwnd>', '7.'),
    ('portal/routing/CMakeLists.txt', 'call', 'target_link_libraries(portal_routing PRIVATE "${EXTRA_LIBS}")',
     '${EXTRA_LIBS}', '7.'),
    ('shell/net/CMakeLists.txt', 'call', 'target_link_libraries(velnet PUBLIC ${NET_LIBS})', '${NET_LIBS}', '6.'),
    ('shell/settings/CMakeLists.txt', 'call', 'set(LIB shell_settings)\ntarget_link_libraries(${LIB} PUBLIC velnet)',
     'target_link_libraries(${LIB} ...)', '7.'),
    ('shell/app/CMakeLists.txt', 'file', 'vel_folder_library(shell_app EXCEPT ${ENTRY}\n  LIBS portal_signin shell_mainwnd)\n',
     '${ENTRY}', '7.'),
]

ALLOWED_INCLUDES = [
    ('framework/skin/Paint.cpp', 'framework/Wnd.h'),
    ('shell/common/Helper.cpp', 'shell/net/HttpClient.h'),
    ('portal/browser/Site.cpp', 'shell/common/Log.h'),
    ('player/Page.cpp', 'portal/browser/WebBrowser.h'),
    ('alarm/Clock.cpp', 'shell/common/FileUtils.h'),
    ('portal/signin/Login.cpp', 'shell/host/ClientHost.h'),
    ('shell/ads/Advert.cpp', 'portal/browser/WebBrowser.h'),
    ('shell/host/State.cpp', 'portal/identity/MachineIdentity.h'),
    ('shell/mainwnd/Frame.cpp', 'portal/web/WebDlg.h'),
    ('shell/mainwnd/Frame.cpp', 'shell/host/ClientHost.h'),
    ('shell/app/Client.cpp', 'portal/signin/PortalDialogs.h'),
    ('shell/app/Client.cpp', 'shell/mainwnd/MainWnd.h'),
    ('shell/app/AppMain.cpp', 'shell/common/Log.h'),
    ('portal/web/WebDlg.cpp', 'portal/routing/Route.h'),
    ('shell/settings/Prefs.cpp', 'shell/common/Registry.h'),
]

# The folder libraries of the tree of allowed includes, each linking exactly
# the folders its sources include (a file under EXCEPT is not its source) and
# system libraries beside them.
LIBRARIES = {
    'framework': 'add_library(framework STATIC Wnd.cpp)\n',
    'framework/skin': 'add_library(framework_skin STATIC Paint.cpp)\n',
    'shell/common': 'add_library(velcommon STATIC Helper.cpp)\n',
    'shell/net': 'add_library(velnet STATIC HttpClient.cpp)\n',
    'portal/browser': 'add_library(velbrowser STATIC Site.cpp)\n',
    'shell/app': 'vel_folder_library(shell_app EXCEPT AppMain.cpp\n  LIBS portal_signin shell_mainwnd)\n',
    'shell/mainwnd': '# the frame\nvel_folder_library(shell_mainwnd\n  LIBS\n    portal_web shell_host)\n',
    'shell/ads': 'vel_folder_library(shell_ads LIBS velbrowser gdiplus)\n',
    'shell/host': 'vel_folder_library(shell_host LIBS portal_identity)\n',
    'shell/settings': 'vel_folder_library(shell_settings LIBS velcommon advapi32)\n',
    'portal/web': 'vel_folder_library(portal_web LIBS portal_routing)\n',
    'portal/routing': 'vel_folder_library(portal_routing LIBS psapi)\n',
    'portal/signin': 'vel_folder_library(portal_signin LIBS shell_host)\n',
    'portal/identity': 'vel_folder_library(portal_identity LIBS iphlpapi)\n',
}


def write(root, path, text='', mode='w'):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, mode) as f:
        f.write(text)


SCRATCH = []


def scratch(prefix):
    root = tempfile.mkdtemp(prefix=prefix)
    SCRATCH.append(root)
    return root


def tree_with(includes, libraries=None):
    """A tree of the given includes (a source named twice holds both), each
    included file that lies in the tree, and CMake files (by default the
    folder libraries of LIBRARIES)."""
    root = scratch('layering-')
    for source, target in includes:
        write(root, source, f'#include "{target}"\n', 'a')
        path = os.path.normpath(os.path.join(os.path.dirname(source), target) if target.startswith('.') else target)
        if not path.startswith('..') and not os.path.exists(os.path.join(root, path)):
            write(root, path)
    for path, text in (cmake_files() if libraries is None else libraries).items():
        write(root, path, text)
    return root


def cmake_files(links=()):
    """path -> text of the CMake files of LIBRARIES with the given rows of
    WRONG_LINKS made in them."""
    files = {os.path.join(folder, 'CMakeLists.txt'): text for folder, text in LIBRARIES.items()}
    for path, how, text, _, _ in links:
        held = files.get(path, '')
        if how == 'list':
            files[path] = held[:held.rindex(')')] + f' {text})\n'
        elif how == 'call':
            files[path] = held + text + '\n'
        elif how == 'first':
            files[path] = text + '\n' + held
        else:
            files[path] = text
    return files


def caught(errors, rule, count=1):
    """Whether the check's standard error tells count offences, each by the rule."""
    return errors.count('layering: ') == count + 1 and errors.count(f'\n  {rule} ') == count


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def main():
    failures = []

    layering = load(LAYERING)
    status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES))
    if status != 0:
        failures.append(f'allowed includes refused:\n{errors}')

    for source, target, rule in WRONG_INCLUDES:
        status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES + [(source, target)]))
        named = f'layering: {source}:' in errors and f'#include "{target}"' in errors \
            and LINKED_FOLDER.get(target, '') in errors
        if status == 0 or not named or not caught(errors, rule):
            failures.append(f'{source} including {target} not caught by rule {rule}:\n{errors}')

    for row in WRONG_LINKS:
        path, _, text, shown, rule = row
        files = cmake_files([row])
        status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES, files))
        line = files[path][:files[path].rindex(shown.split(' ')[0])].count('\n') + 1
        if status == 0 or f'layering: {path}:{line}: {shown}\n' not in errors or not caught(errors, rule):
            failures.append(f'{text!r} in {path} not caught by rule {rule}:\n{errors}')

    # Two folders of one level that include each other: the cycle is told at
    # both arrows, and once each though neither library links the other.
    status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES + [('portal/routing/Route.cpp', 'portal/web/WebDlg.h')]))
    if status == 0 or not caught(errors, '6.', 2) or errors.count(' is a cycle.') != 2 \
            or 'layering: portal/routing/Route.cpp:1:' not in errors or 'layering: portal/web/WebDlg.cpp:' not in errors:
        failures.append(f'a cycle inside a level not caught at both arrows:\n{errors}')

    status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES + [('shell/spare/Spare.cpp', 'shell/common/Log.h')]))
    if status == 0 or not caught(errors, '6.') or 'layering: shell/spare/: has no level' not in errors:
        failures.append(f'a client folder outside the stack not caught:\n{errors}')

    # Every wrong include and link entry at once.
    result = run([sys.executable, LAYERING,
                  tree_with(ALLOWED_INCLUDES + [w[:2] for w in WRONG_INCLUDES], cmake_files(WRONG_LINKS))])
    wrong = len(WRONG_INCLUDES) + len(WRONG_LINKS)
    closing = f'layering: {wrong} include(s) or link entries against the layering rules (see above)\n'
    order = "layering: the client's folders from the top down: shell/app > shell/mainwnd > shell/tabs, "
    if result.returncode != 1 or result.stderr.count('layering: ') != wrong + 1 \
            or not result.stderr.endswith(closing) or not result.stdout.startswith(order):
        failures.append('the layering check as a program does not name the folder order and fail with its '
                        f'closing line:\n{result.stdout}{result.stderr}')

    style = '# Style\n\n## Folders\n- `shell/` — x.\n- `shell/common/` — x.\n- `tests/` — x.\n\n## Windows\n'
    root = scratch('foldermap-')
    write(root, 'STYLE.md', style)
    for folder in ('shell/common', 'tests/shell/common', 'build/x86_64'):
        os.makedirs(os.path.join(root, folder))
    folder_map = load(FOLDER_MAP)
    if call(folder_map, root)[0] != 0:
        failures.append('folder map refused a tree it covers')
    os.makedirs(os.path.join(root, 'shell', 'tabs'))
    status, _, errors = call(folder_map, root)
    if status == 0 or 'shell/tabs/ has no line' not in errors:
        failures.append(f'folder without a line not caught:\n{errors}')
    os.rmdir(os.path.join(root, 'shell', 'tabs'))
    os.rmdir(os.path.join(root, 'tests', 'shell', 'common'))
    os.rmdir(os.path.join(root, 'shell', 'common'))
    status, _, errors = call(folder_map, root)
    if status == 0 or 'names shell/common/, which is not in the tree' not in errors:
        failures.append(f'line without a folder not caught:\n{errors}')

    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f'source checks: {len(WRONG_INCLUDES)} wrong includes and {len(WRONG_LINKS)} wrong link entries caught, '
          'each by its rule; '
          'the folder map catches a missing line and a missing folder')
    return 0


if __name__ == '__main__':
    try:
        status = main()
    finally:
        for root in SCRATCH:
            shutil.rmtree(root, ignore_errors=True)
    sys.exit(status)
