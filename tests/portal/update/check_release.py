#!/usr/bin/env python3
"""The release script on a made-up program folder: what goes into the
archive (and what of the user's never does), and the manifest for another
update host with the same digests."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "release.py")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def run(*args):
    subprocess.run([sys.executable, SCRIPT] + list(args), check=True)


def sections(path):
    result, section = {}, None
    with open(path, "rb") as f:
        text = f.read().decode("ascii")
    assert "\r\n" in text
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip("[]")
            result[section] = {}
        elif "=" in line:
            key, value = line.split("=", 1)
            result[section][key] = value
    return result


class Release(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dist = os.path.join(self.tmp.name, "dist")
        self.out = os.path.join(self.tmp.name, "release")
        for program in ["Velbox.exe", "Velstage.exe", "Velpatch.exe", "Velalarm.exe"]:
            write(os.path.join(self.dist, program), program.encode() * 100)
        write(os.path.join(self.dist, "skins", "web", "top.png"), b"png")
        write(os.path.join(self.dist, "bin", "Cache", "loading.html"), b"<html></html>")
        # The user's own files and downloads in bin.
        for name in ["Config.ini", "Log.dat", "clock.ini", "Velbox-1.0.0.1.zip",
                     os.path.join("VelboxDownload", "part.zip"), os.path.join("Cache", "other.html")]:
            write(os.path.join(self.dist, "bin", name), b"the user's")

    def tearDown(self):
        self.tmp.cleanup()

    def test_archive_holds_the_programs_skins_and_loading_page_only(self):
        run("archive", self.dist, "1.0.3.12", self.out)
        archive = os.path.join(self.out, "Velbox-1.0.3.12.zip")
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(sorted(z.namelist()), sorted([
                "Velbox.exe", "Velstage.exe", "Velpatch.exe", "Velalarm.exe",
                "skins/web/top.png", "bin/Cache/loading.html"]))
            self.assertEqual(z.read("Velbox.exe"), b"Velbox.exe" * 100)
        self.assertEqual(md5(os.path.join(self.out, "Velpatch.exe")), md5(os.path.join(self.dist, "Velpatch.exe")))
        # The same files give the same archive.
        first = md5(archive)
        run("archive", self.dist, "1.0.3.12", self.out)
        self.assertEqual(md5(archive), first)

    def test_manifest_for_two_hosts_differs_only_in_the_links(self):
        run("archive", self.dist, "1.0.3.12", self.out)
        archive = os.path.join(self.out, "Velbox-1.0.3.12.zip")
        updater = os.path.join(self.out, "Velpatch.exe")
        production = os.path.join(self.out, "start.ini")
        other = os.path.join(self.out, "other.ini")
        run("manifest", archive, updater, "1.0.3.12", "http://up.velgame.cn", production)
        run("manifest", archive, updater, "1.0.3.12", "https://mirror.example.test:8443/", other)
        p, o = sections(production), sections(other)
        self.assertEqual(p["main"], {
            "ver": "1.0.3.12", "UNver": "1.0.3.12", "start": "tovr", "Umd5": md5(updater),
            "link": "http://up.velgame.cn/brvqtd/Velbox-1.0.3.12.zip", "Nmd5": md5(archive)})
        self.assertEqual(p["update"], {
            "ver": "1.0.3.12", "link": "http://up.velgame.cn/brvqtd/Velbox-1.0.3.12.zip", "Md5": md5(archive)})
        self.assertEqual(o["main"]["link"], "https://mirror.example.test:8443/brvqtd/Velbox-1.0.3.12.zip")
        for section in ["main", "update"]:
            for key in p[section]:
                if key != "link":
                    self.assertEqual(p[section][key], o[section][key])

    def test_a_base_that_is_no_web_address_is_refused(self):
        run("archive", self.dist, "1.0.3.12", self.out)
        with self.assertRaises(subprocess.CalledProcessError):
            run("manifest", os.path.join(self.out, "Velbox-1.0.3.12.zip"), os.path.join(self.out, "Velpatch.exe"),
                "1.0.3.12", "ftp://up.velgame.cn", os.path.join(self.out, "x.ini"))
        self.assertFalse(os.path.exists(os.path.join(self.out, "x.ini")))


if __name__ == "__main__":
    unittest.main()
