#!/usr/bin/env python3
"""What one run of `tovik /HS` costs, against a minimal C program making the same system calls.

Usage: cost.py TOVIK BASELINE [--wall N]

Counts instructions with valgrind's callgrind (repeatable, unlike a clock), reads peak memory
from /usr/bin/time, checks that a 1 GiB sparse node.dat costs what an empty one does, and reads
the system calls with strace: node.dat opened once without truncation, three 2-byte writes,
the sync that puts them on the disk before the confirmation shows, the close; never read, sized
or mapped. Prints the figures; exits 1 when a target is missed.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

MAX_RATIO = 2.5
# The instructions: within 5% of the baseline, and no more than the run has ever needed.
MAX_INSTRUCTION_RATIO = 1.05
MAX_INSTRUCTIONS = 47424
EXPECTED_STORY = ["pwrite64"] * 3 + ["fdatasync", "confirmation", "close"]


def instructions(program, directory):
    out = os.path.join(directory, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program, "/HS"],
                   cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        total = int(re.search(r"^summary: (\d+)", f.read(), re.M).group(1))
    os.remove(out)
    return total


def peak_kib(program, directory, runs=5):
    """The least peak resident size of a few runs, and the page faults of that run.

    The kernel's accounting wobbles by a page or two, and the pages it maps around each fault
    make the peak follow the program's layout; the count of faults does not.
    """
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-f", "%M %R", program, "/HS"], cwd=directory,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                check=True)
        peak, faults = result.stderr.strip().splitlines()[-1].split()
        peaks.append((int(peak), int(faults)))
    return min(peaks)


def wall_us(program, directory, runs):
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run([program, "/HS"], cwd=directory, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) / runs * 1e6


def node_file_calls(program, directory):
    """The system calls that touch node.dat, as strace shows them."""
    log = os.path.join(directory, "strace.log")
    subprocess.run(["strace", "-o", log, "-e", "trace=all", program, "/HS"], cwd=directory,
                   stdout=subprocess.DEVNULL, check=True)
    with open(log) as f:
        lines = f.read().splitlines()
    os.remove(log)
    opens = [l for l in lines if '"node.dat"' in l]
    problems = []
    if len(opens) != 1:
        return ["node.dat opened %d times" % len(opens)]
    if "O_TRUNC" in opens[0] or "O_WRONLY" not in opens[0]:
        problems.append("opened as " + opens[0])
    fd = opens[0].rsplit("=", 1)[1].strip()
    held = lines[lines.index(opens[0]) + 1:]  # the descriptor means node.dat until its close
    closing = next((i for i, l in enumerate(held) if l.startswith("close(%s)" % fd)), len(held))
    on_fd = [l for l in held[:closing + 1] if re.match(r"\w+\(%s[,)]" % fd, l)]
    writes = [l for l in on_fd if l.startswith("pwrite64(")]
    if [w.split(",")[2].strip() for w in writes] != ["2"] * 3:
        problems.append("writes: %s" % writes)
    others = [l for l in on_fd if not l.startswith(("pwrite64(", "fdatasync(", "close("))]
    if others:
        problems.append("other calls on node.dat: %s" % others)
    # The confirmation shows only once the words are on the disk, and before the close.
    story = []
    for l in held[:closing + 1]:
        if l in on_fd:
            story.append(l.split("(", 1)[0])
        elif l.startswith('write(1, "High Speed only'):
            story.append("confirmation")
    if story != EXPECTED_STORY:
        problems.append("node.dat's calls and the confirmation in the order %s" % story)
    if not any(l.startswith("close(%s)" % fd) for l in held):
        problems.append("node.dat never closed")
    if any(re.match(r"mmap\(.*, %s, " % fd, l) for l in held[:closing]):
        problems.append("node.dat mapped")
    return problems


def main():
    tovik, baseline = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[sys.argv.index("--wall") + 1]) if "--wall" in sys.argv else 0
    failures = []
    with tempfile.TemporaryDirectory() as empty, tempfile.TemporaryDirectory() as sparse:
        with open(os.path.join(sparse, "node.dat"), "wb") as f:
            f.truncate(1 << 30)

        base_ir, tool_ir = instructions(baseline, empty), instructions(tovik, empty)
        sparse_ir = instructions(tovik, sparse)
        (base_kib, base_faults), (tool_kib, tool_faults) = (peak_kib(baseline, empty),
                                                            peak_kib(tovik, empty))
        print("instructions per run: tovik %d, baseline %d, ratio %.3f (target <= %.2f and"
              " <= %d in all)" % (tool_ir, base_ir, tool_ir / base_ir, MAX_INSTRUCTION_RATIO,
                                  MAX_INSTRUCTIONS))
        print("peak resident memory: tovik %d KiB, baseline %d KiB, ratio %.2f (target <= %.1f)"
              % (tool_kib, base_kib, tool_kib / base_kib, MAX_RATIO))
        print("page faults of that run: tovik %d, baseline %d" % (tool_faults, base_faults))
        print("instructions with a 1 GiB sparse node.dat: %d (empty: %d)" % (sparse_ir, tool_ir))
        if tool_ir > MAX_INSTRUCTION_RATIO * base_ir or tool_ir > MAX_INSTRUCTIONS:
            failures.append("too many instructions")
        if tool_kib > MAX_RATIO * base_kib:
            failures.append("too much memory")
        if abs(sparse_ir - tool_ir) > tool_ir // 200:
            failures.append("the cost grows with node.dat")
        if os.path.getsize(os.path.join(sparse, "node.dat")) != 1 << 30:
            failures.append("the 1 GiB node.dat changed its length")

        problems = node_file_calls(tovik, empty)
        print("node.dat system calls: " + ("one open, three 2-byte writes, the sync, the"
                                           " confirmation, one close"
                                           if not problems else "; ".join(problems)))
        failures += problems

        if runs:
            base_us, tool_us = wall_us(baseline, empty, runs), wall_us(tovik, empty, runs)
            print("wall time per run, spawning included (%d runs): tovik %.0f us, baseline %.0f us,"
                  " ratio %.2f" % (runs, tool_us, base_us, tool_us / base_us))

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
