#!/usr/bin/env python3
"""The release archive and its manifest "start.ini".

  release.py archive DIST VERSION OUT_DIR
      Packs the program folder DIST into OUT_DIR/Velbox-VERSION.zip: the four
      programs, skins\\web and the loading page bin\\Cache\\loading.html.
      Nothing else of bin goes in: the settings, the log, the reminders and
      downloads are the user's, and an installation must never replace them.
      Beside the archive goes a copy of the updater, which the update host
      serves on its own.

  release.py manifest ARCHIVE UPDATER VERSION BASE_URL OUT_FILE
      Writes the manifest for an update host at BASE_URL (scheme and host, no
      trailing "/"), which serves the archive and the updater below
      "/brvqtd/": section "main" for the client, section "update" for the
      updater, with the digests of the archive and of the updater.

The build writes the manifest for the production update host; run the
manifest command again for another host (a test server, a mirror).
"""

import hashlib
import os
import shutil
import sys
import zipfile

PROGRAMS = ["Velbox.exe", "Velstage.exe", "Velpatch.exe", "Velalarm.exe"]
# Folders that go in whole, and single files of bin that are the project's own.
FOLDERS = ["skins/web"]
OWN_BIN_FILES = ["bin/Cache/loading.html"]
# The name of the Run value under which the client starts at log-on.
RUN_VALUE_NAME = "tovr"
# A fixed time for every entry, so that the same files give the same archive.
ENTRY_TIME = (2020, 1, 1, 0, 0, 0)


def archive_name(version):
    return "Velbox-%s.zip" % version


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def entries(dist):
    """(path on disk, name in the archive) of everything that ships."""
    found = []
    for name in PROGRAMS + OWN_BIN_FILES:
        path = os.path.join(dist, *name.split("/"))
        if not os.path.isfile(path):
            sys.exit("release: %s is missing from %s" % (name, dist))
        found.append((path, name))
    for folder in FOLDERS:
        root = os.path.join(dist, *folder.split("/"))
        if not os.path.isdir(root):
            sys.exit("release: %s is missing from %s" % (folder, dist))
        for here, dirs, files in os.walk(root):
            dirs.sort()
            for file in sorted(files):
                path = os.path.join(here, file)
                found.append((path, os.path.relpath(path, dist).replace(os.sep, "/")))
    return found


def make_archive(dist, version, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, archive_name(version))
    partial = target + ".part"
    # Written beside the old one and put in its place only when complete.
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for path, name in entries(dist):
            info = zipfile.ZipInfo(name, ENTRY_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                archive.writestr(info, f.read())
    os.replace(partial, target)
    shutil.copyfile(os.path.join(dist, "Velpatch.exe"), os.path.join(out_dir, "Velpatch.exe"))
    return target


def manifest_text(archive, updater, version, base_url):
    base = base_url.rstrip("/")
    if not (base.startswith("http://") or base.startswith("https://")):
        sys.exit("release: the base URL must be an http(s) URL: %s" % base_url)
    link = "%s/brvqtd/%s" % (base, os.path.basename(archive))
    archive_md5 = md5_of(archive)
    lines = [
        "[main]",
        "ver=%s" % version,
        "UNver=%s" % version,
        "start=%s" % RUN_VALUE_NAME,
        "Umd5=%s" % md5_of(updater),
        "link=%s" % link,
        "Nmd5=%s" % archive_md5,
        "[update]",
        "ver=%s" % version,
        "link=%s" % link,
        "Md5=%s" % archive_md5,
    ]
    return "\r\n".join(lines) + "\r\n"


def write_manifest(archive, updater, version, base_url, out_file):
    text = manifest_text(archive, updater, version, base_url)
    partial = out_file + ".part"
    with open(partial, "w", encoding="ascii", newline="") as f:
        f.write(text)
    os.replace(partial, out_file)


def main(argv):
    if len(argv) == 5 and argv[1] == "archive":
        make_archive(argv[2], argv[3], argv[4])
    elif len(argv) == 7 and argv[1] == "manifest":
        write_manifest(argv[2], argv[3], argv[4], argv[5], argv[6])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
