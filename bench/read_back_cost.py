#!/usr/bin/env python3
"""What one run of `tovikls node` adds to a minimal C program making the same system calls.

Usage: read_back_cost.py TOVIKLS BASELINE

Measured as cost.py measures tovik: both programs from one scratch folder, under names of one
length, in an empty environment; instructions and calls into the allocator with callgrind, peak
memory and page faults with /usr/bin/time. What the read lock costs is the baseline's count less
that of the baseline without it (`base node unlocked`): the instructions in the process, not the
kernel's work. Prints the figures; exits 1 when a limit is passed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import cost

# What tovikls may add to the baseline, about 1,300 instructions: the line's text and the name's
# escapes, the walk's rules, the read lock and the calls through the host's interfaces; and room
# for a fix.
MAX_ADDED_INSTRUCTIONS = 2000
NODE = bytes(101) + b"\x01\x00\x01\x00" + bytes(16) + b"\x01\x00"  # the words of /HS


def main():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        programs, node = os.path.join(scratch, "bin"), os.path.join(scratch, "node")
        os.mkdir(programs)
        os.mkdir(node)
        with open(os.path.join(node, "node.dat"), "wb") as f:
            f.write(NODE)
        tool, baseline = os.path.join(programs, "tool"), os.path.join(programs, "base")
        shutil.copy(sys.argv[1], tool)
        shutil.copy(sys.argv[2], baseline)
        for program in (tool, baseline):
            out = cost.run([program, "node"], scratch, stdout=subprocess.PIPE).stdout
            if out != b"node: /HS\n":
                failures.append("%s prints %r" % (program, out))
        (base_ir, base_allocs), (tool_ir, tool_allocs) = (
            cost.callgrind(baseline, scratch, ["node"]), cost.callgrind(tool, scratch, ["node"]))
        (base_kib, base_faults), (tool_kib, tool_faults) = (
            cost.memory(baseline, scratch, args=["node"]), cost.memory(tool, scratch, args=["node"]))
        unlocked_ir, _ = cost.callgrind(baseline, scratch, ["node", "unlocked"])
        print("instructions per run: tovikls %d, baseline %d: tovikls adds %d (limit %d)"
              % (tool_ir, base_ir, tool_ir - base_ir, MAX_ADDED_INSTRUCTIONS))
        print("the read locks (two clock reads and two fcntl) cost the baseline %d instructions"
              % (base_ir - unlocked_ir))
        print("calls into the allocator: tovikls %d, baseline %d" % (tool_allocs, base_allocs))
        print("peak resident memory (median): tovikls %d KiB, baseline %d KiB: tovikls adds %d KiB"
              " (limit %d)" % (tool_kib, base_kib, tool_kib - base_kib, cost.MAX_ADDED_KIB))
        print("page faults (least): tovikls %d, baseline %d: tovikls adds %d (limit %d)"
              % (tool_faults, base_faults, tool_faults - base_faults, cost.MAX_ADDED_FAULTS))
        if tool_ir - base_ir > MAX_ADDED_INSTRUCTIONS:
            failures.append("too many instructions")
        if tool_allocs != base_allocs:
            failures.append("tovikls allocates memory of its own")
        if tool_kib - base_kib > cost.MAX_ADDED_KIB or \
                tool_faults - base_faults > cost.MAX_ADDED_FAULTS:
            failures.append("too much memory")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
