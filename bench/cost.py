#!/usr/bin/env python3
"""What one run of `tovik /HS` adds to a minimal C program making the same system calls.

Usage: cost.py TOVIK BASELINE [--wall N]

Both programs run from one scratch folder, under names of one length, in an empty environment:
the C library's start-up reads every environment variable and the program's own path, and
chooses its code by CPU, so only what tovik adds to the baseline in the same run means the same
on every machine.

Counts instructions and the calls into the allocator with valgrind's callgrind (repeatable,
unlike a clock), reads peak memory and page faults from /usr/bin/time, checks that a 1 GiB
sparse node.dat costs what an empty one does, and reads the system calls with strace: node.dat
opened once without truncation, three 2-byte writes, the sync that puts them on the disk before
the confirmation shows, the close; never read, sized or mapped. Prints the figures; exits 1 when
a limit is passed.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ENVIRONMENT = {}  # what both programs run in; see above
# What tovik may add to the baseline. Its own work (the line buffer and its colours' frames, the
# switch, the calls through the host's interfaces) is about 1,500 instructions, and a fix needs
# room; the C++ runtime's start-up, were it back, would add about 2,000 more.
MAX_ADDED_INSTRUCTIONS = 2000
MAX_ADDED_FAULTS = 4
MAX_ADDED_KIB = 96  # between medians: the layout that the kernel picks moves each run's peak
ALLOCATORS = ("malloc", "calloc", "realloc", "operator new(unsigned long)", "operator new[](unsigned long)")
# From the open on: the file looked at, the locks taken (the run's byte, the words) and the
# signals held back, the words, the signals let through and then the words' lock let go, the
# sync, the run's lock let go, the confirmation.
EXPECTED_STORY = (["newfstatat", "fcntl", "fcntl", "rt_sigprocmask"] + ["pwrite64"] * 3 +
                  ["rt_sigprocmask", "fcntl", "fdatasync", "fcntl", "confirmation", "close"])


def run(command, directory, **options):
    return subprocess.run(command, cwd=directory, env=ENVIRONMENT, check=True, **options)


def callgrind(program, directory, args=("/HS",)):
    """The instructions of one run, and how many times it called into the allocator."""
    out = os.path.join(directory, "callgrind.out")
    run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program, *args],
        directory, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        text = f.read()
    os.remove(out)
    total = int(re.search(r"^summary: (\d+)", text, re.M).group(1))
    # Names are given once, with their number; later mentions carry the number alone.
    names = dict(re.findall(r"^c?fn=\((\d+)\) (.+)$", text, re.M))
    allocations = 0
    for callee, count in re.findall(r"^cfn=\((\d+)\).*\ncalls=(\d+)", text, re.M):
        if names.get(callee) in ALLOCATORS:
            allocations += int(count)
    return total, allocations


def memory(program, directory, runs=21, args=("/HS",)):
    """The median peak resident size of some runs, in KiB, and the least count of page faults.

    Where the kernel places the stack and the heap moves a run's peak by a few pages either way;
    the count of faults moves less.
    """
    peaks, faults = [], []
    for _ in range(runs):
        result = run(["/usr/bin/time", "-f", "%M %R", program, *args], directory,
                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peak, fault = result.stderr.strip().splitlines()[-1].split()
        peaks.append(int(peak))
        faults.append(int(fault))
    return statistics.median(peaks), min(faults)


def wall_us(program, directory, runs):
    start = time.perf_counter()
    for _ in range(runs):
        run([program, "/HS"], directory, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) / runs * 1e6


def node_file_calls(program, directory):
    """What is wrong with the system calls that touch node.dat, as strace shows them."""
    log = os.path.join(directory, "strace.log")
    run(["strace", "-o", log, "-e", "trace=all", program, "/HS"], directory,
        stdout=subprocess.DEVNULL)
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
    on_fd = [l for l in held[:closing + 1]
             if re.match(r"\w+\(%s[,)]" % fd, l) or l.startswith("rt_sigprocmask(")]
    writes = [l for l in on_fd if l.startswith("pwrite64(")]
    if [w.split(",")[2].strip() for w in writes] != ["2"] * 3:
        problems.append("writes: %s" % writes)
    others = [l for l in on_fd if not l.startswith(("pwrite64(", "fdatasync(", "close(", "fcntl(",
                                                    "newfstatat(", "rt_sigprocmask("))]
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
    runs = int(sys.argv[sys.argv.index("--wall") + 1]) if "--wall" in sys.argv else 0
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        programs, empty, sparse = (os.path.join(scratch, d) for d in ("bin", "empty", "sparse"))
        for d in (programs, empty, sparse):
            os.mkdir(d)
        tovik, baseline = os.path.join(programs, "tool"), os.path.join(programs, "base")
        shutil.copy(sys.argv[1], tovik)
        shutil.copy(sys.argv[2], baseline)
        with open(os.path.join(sparse, "node.dat"), "wb") as f:
            f.truncate(1 << 30)

        (base_ir, base_allocs), (tool_ir, tool_allocs) = (callgrind(baseline, empty),
                                                          callgrind(tovik, empty))
        sparse_ir, _ = callgrind(tovik, sparse)
        (base_kib, base_faults), (tool_kib, tool_faults) = memory(baseline, empty), memory(tovik, empty)
        print("instructions per run: tovik %d, baseline %d: tovik adds %d (limit %d), ratio %.3f"
              % (tool_ir, base_ir, tool_ir - base_ir, MAX_ADDED_INSTRUCTIONS, tool_ir / base_ir))
        print("calls into the allocator: tovik %d, baseline %d" % (tool_allocs, base_allocs))
        print("peak resident memory (median): tovik %d KiB, baseline %d KiB: tovik adds %d KiB"
              " (limit %d)" % (tool_kib, base_kib, tool_kib - base_kib, MAX_ADDED_KIB))
        print("page faults (least): tovik %d, baseline %d: tovik adds %d (limit %d)"
              % (tool_faults, base_faults, tool_faults - base_faults, MAX_ADDED_FAULTS))
        print("instructions with a 1 GiB sparse node.dat: %d (empty: %d)" % (sparse_ir, tool_ir))
        if tool_ir - base_ir > MAX_ADDED_INSTRUCTIONS:
            failures.append("too many instructions")
        if tool_allocs != base_allocs:
            failures.append("tovik allocates memory of its own")
        if tool_kib - base_kib > MAX_ADDED_KIB or tool_faults - base_faults > MAX_ADDED_FAULTS:
            failures.append("too much memory")
        if abs(sparse_ir - tool_ir) > tool_ir // 200:
            failures.append("the cost grows with node.dat")
        if os.path.getsize(os.path.join(sparse, "node.dat")) != 1 << 30:
            failures.append("the 1 GiB node.dat changed its length")

        problems = node_file_calls(tovik, empty)
        print("node.dat system calls: " + ("one open, the look at the file, the signals and"
                                           " locks held, three 2-byte writes, the sync, all let"
                                           " go, the confirmation, one close"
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
