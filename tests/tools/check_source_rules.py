#!/usr/bin/env python3
"""The source checks catch what they are for: each layering rule fails on one
wrong include in a small tree of its own, written straight or through "..",
or by an absolute path, and passes on the includes it allows; and the
folder-map check fails on a folder without a line and on a line without a
folder.

The small trees are configured as projects that compile nothing, as
scripts/build.sh configures the real one: the layering check then reads
every source as text, as it reads the sources of the real tree that no
compiled source reaches. What the rules make of the build's own records
(includes the compiler took, links and sources CMake recorded) is shown on a
copy of the real tree (check_layering_build.py).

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
    # As the compiler reads them: ".." taken out before a rule or a folder's
    # owner sees the path.
    ('framework/Wnd.cpp', 'framework/../shell/common/Log.h', '1.'),
    ('shell/net/Fetch.cpp', 'shell/common/../../portal/web/WebDlg.h', '2.'),
    ('portal/browser/Site.cpp', 'shell/common/../host/ClientHost.h', '3.'),
    ('player/Page.cpp', 'portal/browser/../web/WebDlg.h', '4.'),
    ('portal/signin/Login.cpp', 'shell/host/../mainwnd/MainWnd.h', '5.'),
    ('shell/tabs/Strip.cpp', 'portal/browser/./../web/WebDlg.h', '5.'),
    ('shell/host/Seams.cpp', 'shell/host/../mainwnd/MainWnd.h', '6.'),
    ('shell/common/Helper.cpp', 'shell/../../Outside.h', 'an include names'),
    ('shell/zip/Unpack.cpp', '../../../Outside.h', 'an include names'),
    # An absolute path, of a file outside the tree or in it: the check ends
    # on it with an offence.
    ('shell/common/Helper.cpp', '/usr/include/stdio.h', 'an include names'),
    ('portal/browser/Site.cpp', '{root}/shell/host/ClientHost.h', 'an include names'),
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


STUB = 'cmake_minimum_required(VERSION 3.20)\nproject(rules NONE)\n'
TREE = []


def tree_with(includes):
    """The one small tree, holding now the given includes (a source named
    twice holds both) and each included file that lies in the tree; it was
    configured once, as a project that compiles nothing."""
    if not TREE:
        root = scratch('layering-')
        for path in ('scripts/build.sh', 'scripts/env.sh', 'cmake/toolchain-x86_64.cmake'):
            write(root, path, open(os.path.join(ROOT, path)).read())
        write(root, 'CMakeLists.txt', STUB)
        done = subprocess.run(['bash', os.path.join(root, 'scripts', 'build.sh'), 'x86_64'], capture_output=True,
                              text=True, env=dict(os.environ, VEL_ROOT=root, VEL_BUILD=os.path.join(root, 'build'),
                                                  VEL_CONFIGURE_ONLY='1'))
        if done.returncode != 0:
            raise RuntimeError(f'the small tree does not configure:\n{done.stdout}{done.stderr}')
        TREE.append(root)
    root = TREE[0]
    for name in os.listdir(root):
        if name not in ('build', 'scripts', 'cmake', 'CMakeLists.txt'):
            shutil.rmtree(os.path.join(root, name))
    for source, target in includes:
        target = target.replace('{root}', root)
        write(root, source, f'#include "{target}"\n', 'a')
        path = os.path.normpath(os.path.join(os.path.dirname(source), target) if target.startswith('.') else target)
        if not path.startswith(('..', '/')) and not os.path.exists(os.path.join(root, path)):
            write(root, path)
    return root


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
        root = tree_with(ALLOWED_INCLUDES + [(source, target)])
        status, _, errors = call(layering, root)
        named = f'layering: {source}:' in errors and f'#include "{target.replace("{root}", root)}"' in errors
        if status == 0 or not named or not caught(errors, rule):
            failures.append(f'{source} including {target} not caught by rule {rule}:\n{errors}')

    # Two folders of one level that include each other: the cycle is told at
    # both arrows, and once each though neither library links the other.
    status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES + [('portal/routing/Route.cpp', 'portal/web/WebDlg.h')]))
    if status == 0 or not caught(errors, '6.', 2) or errors.count(' is a cycle.') != 2 \
            or 'layering: portal/routing/Route.cpp:1:' not in errors or 'layering: portal/web/WebDlg.cpp:' not in errors:
        failures.append(f'a cycle inside a level not caught at both arrows:\n{errors}')

    status, _, errors = call(layering, tree_with(ALLOWED_INCLUDES + [('shell/spare/Spare.cpp', 'shell/common/Log.h')]))
    if status == 0 or not caught(errors, '6.') or 'layering: shell/spare/: has no level' not in errors:
        failures.append(f'a client folder outside the stack not caught:\n{errors}')

    # Every wrong include at once.
    result = run([sys.executable, LAYERING, tree_with(ALLOWED_INCLUDES + [w[:2] for w in WRONG_INCLUDES])])
    wrong = len(WRONG_INCLUDES)
    closing = f'layering: {wrong} include(s), links or sources against the layering rules (see above)\n'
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
    print(f'source checks: {len(WRONG_INCLUDES)} wrong includes caught, each by its rule; '
          'the folder map catches a missing line and a missing folder')
    return 0


if __name__ == '__main__':
    try:
        status = main()
    finally:
        for root in SCRATCH:
            shutil.rmtree(root, ignore_errors=True)
    sys.exit(status)
