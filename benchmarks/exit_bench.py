#!/usr/bin/env python3
"""Runs test programs' cases again and again, each as ctest runs it (one case
per process, its output through pipes), and measures how long after the
program's last line of output it ends: when the process exits, and when its
output pipes close, which is what ctest waits for. A program whose pipes stay
open is reported with the processes that hold them.

Usage: exit_bench.py [--runs N] [--jobs J] [--slack S] [--cap C] [--serial P,...]
                     <test dir> <program>[:<gtest filter>] ...
  (a program is named without .exe, its path under the test dir)
  --runs   processes per program (its cases in turn; default 50)
  --jobs   processes at once (default 4, as the test run)
  --slack  seconds after the last line past which a run counts as late (default 5)
  --cap    seconds to wait for a late run before it is left (default 60)
  --serial programs whose runs take turns, as the test run's desktop lock has them
The programs run through the build's emulator script given in VEL_EMULATOR.
"""

import argparse
import os
import random
import selectors
import statistics
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor


def exe(test_dir, program):
    return os.path.join(test_dir, program + ".exe")


def list_cases(emulator, test_dir, program, pattern):
    args = [emulator, exe(test_dir, program), "--gtest_list_tests"]
    if pattern:
        args.append("--gtest_filter=" + pattern)
    out = subprocess.run(args, cwd=test_dir, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         timeout=300).stdout.decode(errors="replace")
    cases, suite = [], None
    for line in out.splitlines():
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("Running main()"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        elif suite:
            cases.append(suite + line.split("#")[0].strip())
    return cases


def pipe_holders(inodes):
    """The processes, other than this one, that hold one of the pipes."""
    found = set()
    targets = {"pipe:[%d]" % i for i in inodes}
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            for fd in os.listdir("/proc/%s/fd" % pid):
                try:
                    if os.readlink("/proc/%s/fd/%s" % (pid, fd)) in targets:
                        with open("/proc/%s/cmdline" % pid, "rb") as f:
                            found.add(f.read().replace(b"\0", b" ").decode(errors="replace").strip())
                        break
                except OSError:
                    continue
        except OSError:
            continue
    return sorted(found)


def run_case(emulator, test_dir, program, case, cap):
    start = time.monotonic()
    proc = subprocess.Popen([emulator, exe(test_dir, program), "--gtest_filter=" + case],
                            cwd=test_dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    inodes = [os.fstat(proc.stdout.fileno()).st_ino, os.fstat(proc.stderr.fileno()).st_ino]
    sel = selectors.DefaultSelector()
    for f in (proc.stdout, proc.stderr):
        os.set_blocking(f.fileno(), False)
        sel.register(f, selectors.EVENT_READ)
    text, last_line, exited, closed, holders = b"", start, None, None, []
    open_pipes = 2
    while True:
        now = time.monotonic()
        for key, _ in sel.select(timeout=0.05):
            data = os.read(key.fileobj.fileno(), 65536)
            if not data:
                sel.unregister(key.fileobj)
                open_pipes -= 1
                continue
            text += data
            last_line = time.monotonic()
        now = time.monotonic()
        if exited is None and proc.poll() is not None:
            exited = now
        if open_pipes == 0:
            closed = now
            if exited is None:
                proc.wait()
                exited = time.monotonic()
            break
        if now - last_line > cap and (exited is None or now - exited > cap):
            holders = pipe_holders(inodes)
            break
    if exited is None:
        proc.kill()
        proc.wait()
    sel.close()
    proc.stdout.close()
    proc.stderr.close()
    passed = b"[  PASSED  ] 1 test" in text
    return {
        "program": program, "case": case, "passed": passed, "code": proc.returncode,
        "exit_lag": None if exited is None else exited - last_line,
        "close_lag": None if closed is None else closed - last_line,
        "holders": holders,
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--slack", type=float, default=5.0)
    ap.add_argument("--cap", type=float, default=60.0)
    ap.add_argument("--serial", default="")
    ap.add_argument("test_dir")
    ap.add_argument("programs", nargs="+")
    a = ap.parse_args()
    emulator = os.environ["VEL_EMULATOR"]
    a.test_dir = os.path.abspath(a.test_dir)

    jobs = []
    for spec in a.programs:
        program, _, pattern = spec.partition(":")
        cases = list_cases(emulator, a.test_dir, program, pattern)
        if not cases:
            print("exit_bench: %s lists no case for %r" % (program, pattern))
            continue
        jobs += [(program, cases[i % len(cases)]) for i in range(a.runs)]
    # Programs mixed as the test run mixes them, the same order every time.
    random.Random(33).shuffle(jobs)

    results, lock, desktop = [], threading.Lock(), threading.Lock()
    serial = set(filter(None, a.serial.split(",")))
    started = time.monotonic()

    def one(job):
        if job[0] in serial:
            with desktop:
                r = run_case(emulator, a.test_dir, job[0], job[1], a.cap)
        else:
            r = run_case(emulator, a.test_dir, job[0], job[1], a.cap)
        with lock:
            results.append(r)
            late = (r["exit_lag"] is None or r["exit_lag"] > a.slack
                    or r["close_lag"] is None or r["close_lag"] > a.slack)
            if late:
                print("exit_bench: late: %s %s exit %s close %s held by %s" % (
                    r["program"], r["case"], fmt(r["exit_lag"]), fmt(r["close_lag"]),
                    "; ".join(r["holders"]) or "-"), flush=True)

    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        list(pool.map(one, jobs))

    print("\nexit_bench: %d processes, %d at once, %.0f s, load average %.1f %.1f %.1f" % (
        (len(results), a.jobs, time.monotonic() - started) + os.getloadavg()))
    print("seconds from the last line of output to the process's exit and to its pipes' close")
    head = "%-26s %5s %6s %9s %9s %9s %9s %6s %6s" % (
        "program", "runs", "passed", "exit med", "exit max", "close med", "close max",
        "late>%gs" % a.slack, "open")
    print(head)
    total_late = total_open = 0
    for program in dict.fromkeys(j[0] for j in jobs):
        rs = [r for r in results if r["program"] == program]
        exits = [r["exit_lag"] for r in rs if r["exit_lag"] is not None]
        closes = [r["close_lag"] for r in rs if r["close_lag"] is not None]
        late = sum(1 for r in rs if r["exit_lag"] is None or r["close_lag"] is None
                   or max(r["exit_lag"], r["close_lag"]) > a.slack)
        still_open = sum(1 for r in rs if r["close_lag"] is None)
        total_late += late
        total_open += still_open
        print("%-26s %5d %6d %9s %9s %9s %9s %6d %6d" % (
            program, len(rs), sum(r["passed"] for r in rs),
            fmt(statistics.median(exits) if exits else None), fmt(max(exits) if exits else None),
            fmt(statistics.median(closes) if closes else None), fmt(max(closes) if closes else None),
            late, still_open))
    print("late: %d of %d; output still open after %g s: %d" % (total_late, len(results), a.cap, total_open))


def fmt(v):
    return "-" if v is None else "%.2f" % v


if __name__ == "__main__":
    sys.exit(main())
