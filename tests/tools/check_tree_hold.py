#!/usr/bin/env python3
"""Each run owns its build tree's Wine prefix and touches nothing outside the
tree: the scripts use the tree's prefix whatever WINEPREFIX names; while a
test run (or the demo client, or a benchmark) holds the tree, a second
run-tests.sh, run-client.sh or a benchmark's wineserver start stops at once
with a message, before it builds, starts or ends anything; the prefix script
deletes no folder it did not make, and no program runs in a prefix that is
not ready (Wine would make it, bare); and none of them writes under $HOME (the
null sound device comes through ALSA_CONFIG_PATH).

Each runs on a scratch build tree (VEL_BUILD) with a scratch $HOME and a
WINEPREFIX that names a folder outside the tree."""

import fcntl
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPTS = os.path.join(ROOT, "scripts")


def snapshot(folder):
    """path -> (size, mtime) of everything under folder."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            found[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return found


class ScratchTree(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tree-hold-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.build = os.path.join(self.folder, "build")
        self.home = os.path.join(self.folder, "home")
        self.users_prefix = os.path.join(self.folder, "users-prefix")
        for folder in (self.build, self.home, self.users_prefix):
            os.makedirs(folder)
        with open(os.path.join(self.users_prefix, "system.reg"), "w", encoding="utf-8") as handle:
            handle.write("the user's own prefix\n")
        with open(os.path.join(self.home, ".asoundrc"), "w", encoding="utf-8") as handle:
            handle.write("pcm.!default { type hw card 0 }\n")
        self.before = (snapshot(self.home), snapshot(self.users_prefix))
        self.env = dict(os.environ, VEL_BUILD=self.build, HOME=self.home, WINEPREFIX=self.users_prefix)
        self.env.pop("VEL_ROOT", None)

    def tearDown(self):
        self.assertEqual((snapshot(self.home), snapshot(self.users_prefix)), self.before,
                         "a file under $HOME or in the user's prefix changed")

    def run_bash(self, command, timeout=60):
        return subprocess.run(["bash", "-c", command], env=self.env, capture_output=True, text=True,
                              timeout=timeout, cwd=ROOT)

    def hold(self):
        """Holds the scratch tree as a test run does."""
        lock = open(os.path.join(self.build, "tree.lock"), "a")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)


class OwnPrefix(ScratchTree):
    def test_the_scripts_use_the_trees_prefix_and_sound_device_whatever_the_environment_says(self):
        done = self.run_bash('. scripts/env.sh; echo "$WINEPREFIX"; echo "$ALSA_CONFIG_PATH"; echo "$XDG_CACHE_HOME"')
        self.assertEqual(done.returncode, 0, done.stderr)
        prefix, sound, caches = done.stdout.splitlines()
        self.assertEqual(prefix, os.path.join(self.build, "wineprefix"))
        self.assertEqual(caches, os.path.join(self.build, "cache"))
        with open(sound, encoding="utf-8") as handle:
            self.assertIn("pcm.!default { type null }", handle.read())

    def test_the_prefix_script_deletes_no_folder_it_did_not_make(self):
        theirs = os.path.join(self.build, "wineprefix")
        os.makedirs(theirs)
        with open(os.path.join(theirs, "system.reg"), "w", encoding="utf-8") as handle:
            handle.write("not made by the script\n")
        done = self.run_bash("bash scripts/prepare-wineprefix.sh")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("is not a prefix this script made", done.stderr)
        self.assertEqual(os.listdir(theirs), ["system.reg"])


    def test_a_program_never_runs_in_a_prefix_that_is_not_ready(self):
        # Wine would make the missing prefix itself, and the prefix script
        # would then refuse it as not its own.
        done = self.run_bash("bash cmake/wine-run.sh cmd /c exit 0")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("is not ready; make it with scripts/prepare-wineprefix.sh", done.stderr)
        self.assertEqual(os.listdir(self.build), [])


class HeldTree(ScratchTree):
    def test_a_second_run_the_demo_client_and_a_benchmark_stop_while_a_run_holds_the_tree(self):
        self.hold()
        for name, command in (("run-tests", "bash scripts/run-tests.sh -R nothing"),
                              ("run-client", "bash scripts/run-client.sh"),
                              # What every benchmark does before it measures.
                              ("bench", ". scripts/env.sh; . scripts/services.sh; start_wineserver; echo started")):
            with self.subTest(name):
                done = self.run_bash(command)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("holds this build tree", done.stderr)
                self.assertNotIn("started", done.stdout)
                # Nothing built, prepared or started in the tree.
                self.assertEqual(sorted(os.listdir(self.build)), ["tree.lock"])


if __name__ == "__main__":
    unittest.main()
