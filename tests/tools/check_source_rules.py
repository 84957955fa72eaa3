#!/usr/bin/env python3
"""The source checks catch what they are for: each layering rule fails on one
wrong include in a small tree of its own and passes on the includes it allows,
and the folder-map check fails on a folder without a line and on a line
without a folder.

Both checks run in this process, once for each small tree; the layering
check runs once as a program too, for its exit status and closing line."""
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
    ('shell/app/Client.cpp', 'portal/signin/PortalDialogs.h'),
]


def write(root, path, text=''):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w') as f:
        f.write(text)


SCRATCH = []


def scratch(prefix):
    root = tempfile.mkdtemp(prefix=prefix)
    SCRATCH.append(root)
    return root


def tree_with(includes):
    root = scratch('layering-')
    for source, target in includes:
        write(root, source, f'#include "{target}"\n')
        if not target.startswith('..'):
            write(root, target)
        else:
            write(root, os.path.normpath(os.path.join(os.path.dirname(source), target)))
    return root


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
        named = f'layering: {source}:1:' in errors and f'\n  {rule} ' in errors
        if status == 0 or not named or errors.count('layering: ') != 2:
            failures.append(f'{source} including {target} not caught by rule {rule}:\n{errors}')

    # One wrong include in each source (a source named twice keeps its last).
    result = run([sys.executable, LAYERING, tree_with(ALLOWED_INCLUDES + [w[:2] for w in WRONG_INCLUDES])])
    sources = len({source for source, _, _ in WRONG_INCLUDES})
    closing = f'layering: {sources} include(s) against the layering rules (see above)\n'
    if result.returncode != 1 or result.stderr.count('layering: ') != sources + 1 \
            or not result.stderr.endswith(closing):
        failures.append(f'the layering check as a program does not fail with its closing line:\n{result.stderr}')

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
