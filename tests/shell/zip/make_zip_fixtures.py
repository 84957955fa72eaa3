#!/usr/bin/python3
"""Writes the ZIP archives the zip-layer tests read.

Usage: make_zip_fixtures.py OUT_DIR HOSTILE_SANDBOX_DIR

OUT_DIR gets the archives and, under src/, the trees some of them were made
from (the tests compare extracted files with them). HOSTILE_SANDBOX_DIR is the
Linux path of the folder the hostile-name test extracts into (its "target"
subfolder): one hostile name points at it by drive letter, so that a name that
escaped would land where the test looks. Archives come from Python's zipfile
(which sets the UTF-8 flag) and from Info-ZIP's zip (which writes UTF-8 names
without it, and "UT" time fields); damaged ones are written whole and then
patched byte by byte.
"""

import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import zipfile

CHINESE_DIR = "中文目录"
CHINESE_FILE = "文件.txt"
# Unix times the "UT" fields carry (fixed, so tests can compare exactly).
MTIME = 1500000000
ATIME = 1600000000
CTIME = 1400000000
DOS_TIME = (2019, 6, 15, 10, 20, 30)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def deterministic_bytes(seed, size):
    return random.Random(seed).randbytes(size)


def text_bytes(seed, size):
    words = [b"alpha", b"beta", b"gamma", b"delta", b"portal", b"client", b"\r\n"]
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def info(name, date_time=DOS_TIME, system=3, external=None, extra=b""):
    zi = zipfile.ZipInfo(name, date_time=date_time)
    zi.create_system = system
    if external is None:
        external = (0o40755 << 16) | 0x10 if name.endswith("/") else 0o644 << 16
    zi.external_attr = external
    zi.extra = extra
    zi.compress_type = zipfile.ZIP_DEFLATED
    return zi


def make_python_archives(out):
    """Nested folders, UTF-8 names with the flag, directory entries, times, attributes."""
    with zipfile.ZipFile(os.path.join(out, "python_tree.zip"), "w") as z:
        z.writestr(info("top.txt"), b"top\n")
        z.writestr(info("a/"), b"")
        z.writestr(info("a/b/c.txt"), b"nested c\n")
        z.writestr(info("a/b/d/e.txt"), text_bytes(1, 300000))
        z.writestr(info(CHINESE_DIR + "/" + CHINESE_FILE), "中文内容\n".encode("utf-8"))
        z.writestr(info("empty_dir/"), b"")
        # A folder marked only by its trailing slash (DOS host, no attributes).
        z.writestr(info("bare_dir/", system=0, external=0), b"")
        # DOS host: read-only and archive bits.
        z.writestr(info("readonly_dos.txt", system=0, external=0x21), b"read only\n")
        # "UT" with modification, access and creation time, after another block.
        other = struct.pack("<HH4s", 0x6666, 4, b"skip")
        ut = struct.pack("<HHBiii", 0x5455, 13, 7, MTIME, ATIME, CTIME)
        z.writestr(info("ut_times.txt", extra=other + ut), b"times\n")
        # No "UT": the DOS time counts.
        z.writestr(info("dos_time.txt"), b"dos time\n")
        stored = info("random_stored.bin")
        stored.compress_type = zipfile.ZIP_STORED
        z.writestr(stored, deterministic_bytes(2, 200000))
        z.writestr(info("random_deflated.bin"), deterministic_bytes(3, 200000))
        z.writestr(info("empty.txt"), b"")
    with open(os.path.join(out, "python_tree.zip"), "rb") as f:
        data = f.read()
    names = zipfile.ZipFile(os.path.join(out, "python_tree.zip")).infolist()
    chinese = [zi for zi in names if zi.filename.startswith(CHINESE_DIR)][0]
    assert chinese.flag_bits & 0x800, "Python is expected to set the UTF-8 flag"
    # The same archive behind bytes of a self-extractor stub: offsets in it are
    # not adjusted, the reader must find the entries and fields all the same.
    with open(os.path.join(out, "with_stub.zip"), "wb") as f:
        f.write(b"MZ" + deterministic_bytes(4, 4094) + data)

    with zipfile.ZipFile(os.path.join(out, "stop.zip"), "w") as z:
        for name in ("a.txt", "b.txt", "c.txt", "d.txt"):
            z.writestr(info(name), ("new " + name + "\n").encode())

    with zipfile.ZipFile(os.path.join(out, "unsupported.zip"), "w") as z:
        z.writestr(info("plain.txt"), b"plain\n")
        bz = info("bzip2.txt")
        bz.compress_type = zipfile.ZIP_BZIP2
        z.writestr(bz, text_bytes(5, 5000))
        lz = info("lzma.txt")
        lz.compress_type = zipfile.ZIP_LZMA
        z.writestr(lz, text_bytes(6, 5000))


def make_infozip_archives(out):
    """Info-ZIP: UTF-8 names without the flag, "UT" fields, Unix modes, folders."""
    src = os.path.join(out, "src", "infozip")
    shutil.rmtree(src, ignore_errors=True)
    write(os.path.join(src, CHINESE_DIR, CHINESE_FILE), "中文内容\n".encode("utf-8"))
    write(os.path.join(src, "a", "b", "c.txt"), b"nested c\n")
    write(os.path.join(src, "a", "b", "d", "e.bin"), deterministic_bytes(7, 70000))
    os.makedirs(os.path.join(src, "empty_dir"))
    write(os.path.join(src, "readonly.txt"), b"read only\n")
    write(os.path.join(src, "timed.txt"), b"timed\n")
    os.chmod(os.path.join(src, "readonly.txt"), 0o444)
    for root, dirs, files in os.walk(src):
        for n in files + dirs:
            os.utime(os.path.join(root, n), (ATIME, MTIME))
    archive = os.path.join(out, "infozip_tree.zip")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["zip", "-q", "-r", archive, "."], cwd=src, check=True)
    for zi in zipfile.ZipFile(archive).infolist():
        if zi.filename.startswith(CHINESE_DIR):
            assert not zi.flag_bits & 0x800, "Info-ZIP is expected to leave the UTF-8 flag clear"
    os.chmod(os.path.join(src, "readonly.txt"), 0o644)

    enc_src = os.path.join(out, "src", "encrypted")
    shutil.rmtree(enc_src, ignore_errors=True)
    write(os.path.join(enc_src, "secret.txt"), b"secret\n")
    write(os.path.join(enc_src, "zz_open.txt"), b"open\n")
    archive = os.path.join(out, "encrypted.zip")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["zip", "-q", "-P", "password", archive, "secret.txt"], cwd=enc_src, check=True)
    subprocess.run(["zip", "-q", archive, "zz_open.txt"], cwd=enc_src, check=True)


LOCAL_CRC, LOCAL_CSIZE = 14, 18
CENTRAL_CRC, CENTRAL_CSIZE = 16, 20


def header_offsets(path):
    """(local header offset, central header offset) of every entry, in order."""
    with open(path, "rb") as f:
        data = f.read()
    locals_ = [zi.header_offset for zi in zipfile.ZipFile(path).infolist()]
    centrals = []
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        centrals.append(at)
        at = data.find(b"PK\x01\x02", at + 46)
    return data, locals_, centrals


def patch32(data, offset, value):
    data[offset:offset + 4] = struct.pack("<I", value & 0xFFFFFFFF)


def make_damaged_archives(out):
    def base(name, entries):
        path = os.path.join(out, name)
        with zipfile.ZipFile(path, "w") as z:
            for entry_name, payload, method in entries:
                zi = info(entry_name)
                zi.compress_type = method
                z.writestr(zi, payload)
        return path

    payload = text_bytes(8, 100000)
    # CRC changed in both headers: consistent headers, data that does not match.
    path = base("crc_mismatch.zip", [("good.txt", b"good\n", zipfile.ZIP_DEFLATED),
                                      ("bad_stored.txt", payload, zipfile.ZIP_STORED),
                                      ("bad_deflated.txt", payload, zipfile.ZIP_DEFLATED)])
    data, locals_, centrals = header_offsets(path)
    data = bytearray(data)
    for i in (1, 2):
        crc = struct.unpack_from("<I", data, locals_[i] + LOCAL_CRC)[0] ^ 0x1
        patch32(data, locals_[i] + LOCAL_CRC, crc)
        patch32(data, centrals[i] + CENTRAL_CRC, crc)
    write(path, bytes(data))

    # Compressed size halved in both headers: the deflate stream is cut short.
    path = base("cut_data.zip", [("cut.txt", payload, zipfile.ZIP_DEFLATED)])
    data, locals_, centrals = header_offsets(path)
    data = bytearray(data)
    size = struct.unpack_from("<I", data, locals_[0] + LOCAL_CSIZE)[0] // 2
    patch32(data, locals_[0] + LOCAL_CSIZE, size)
    patch32(data, centrals[0] + CENTRAL_CSIZE, size)
    write(path, bytes(data))

    # The local header's CRC disagrees with the central directory's.
    path = base("header_mismatch.zip", [("first.txt", b"first\n", zipfile.ZIP_DEFLATED),
                                         ("mismatch.txt", payload, zipfile.ZIP_DEFLATED)])
    data, locals_, centrals = header_offsets(path)
    data = bytearray(data)
    crc = struct.unpack_from("<I", data, locals_[1] + LOCAL_CRC)[0] ^ 0x10
    patch32(data, locals_[1] + LOCAL_CRC, crc)
    write(path, bytes(data))

    # Deflate data overwritten in the middle.
    path = base("garbage_data.zip", [("garbage.txt", payload, zipfile.ZIP_DEFLATED)])
    data, locals_, centrals = header_offsets(path)
    data = bytearray(data)
    start = locals_[0] + 30 + len("garbage.txt") + 100
    data[start:start + 64] = b"\xff" * 64
    write(path, bytes(data))

    # The archive's second half is missing (and with it the central directory).
    path = base("truncated.zip", [("one.txt", payload, zipfile.ZIP_DEFLATED),
                                  ("two.txt", payload, zipfile.ZIP_DEFLATED)])
    with open(path, "rb") as f:
        data = f.read()
    write(path, data[:len(data) // 2])

    write(os.path.join(out, "not_a_zip.zip"), b"This is a text file, not an archive.\r\n" * 20)


# Hostile entry names; each entry's content is its own name. The expected
# outcome of each is checked by the test.
HOSTILE_NAMES = [
    "C:\\x\\a.txt",
    "C:/drive_fwd.txt",
    "\\lead_back.txt",
    "/lead_fwd.txt",
    "//double_lead.txt",
    "\\\\server\\share\\unc.txt",
    "../up_fwd.txt",
    "..\\up_back.txt",
    "../../up_two.txt",
    "sub/../../embedded_fwd.txt",
    "sub\\..\\..\\embedded_back.txt",
    "sub/..\\../mixed.txt",
    "keep/sub\\..\\..\\..\\deep.txt",
    "name:stream.txt",
    "dir/C:/inner_drive.txt",
    "a/./dot.txt",
    "CON",
    "con.txt",
    "sub/NUL/x.txt",
    "LPT1",
    "COM1.log",
    "..",
    "trailing/..",
    "...",
    ".. /dotdot_space.txt",
    "../escape_dir/",
    "dot_end.txt.",
    "space_end.txt ",
    "dot_dir./x.txt",
    "space_dir /x.txt",
]


def make_hostile_archive(out, sandbox):
    path = os.path.join(out, "hostile.zip")
    names = list(HOSTILE_NAMES)
    # A drive path that points at the sandbox itself: were the drive kept,
    # the file would land beside the target folder.
    names.append("Z:" + sandbox.replace("/", "\\") + "\\drive_sandbox.txt")
    with zipfile.ZipFile(path, "w") as z:
        for name in names:
            z.writestr(info(name), b"" if name.endswith("/") else name.encode("utf-8"))


def main():
    out, sandbox = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    make_python_archives(out)
    make_infozip_archives(out)
    make_damaged_archives(out)
    make_hostile_archive(out, sandbox)


if __name__ == "__main__":
    main()
