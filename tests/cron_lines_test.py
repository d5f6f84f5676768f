#!/usr/bin/env python3
"""The cron lines that the pages print, run as cron runs them: each must be silent for a good
node and give the report for a failing one, so that cron mails failures and only failures.

Usage: cron_lines_test.py TOVIK PAGE...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A crontab line: five time fields, then `cd DIR && COMMAND`.
CRON_LINE = re.compile(r"^\s+(?:\S+\s+){5}cd (\S+) && (.+)$")


def run(command, node):
    """What cron would mail for `command` run in `node`: its output, and its status."""
    result = subprocess.run(["/bin/sh", "-c", "cd %s && %s" % (node, command)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env={"PATH": PATH})
    return result.stdout, result.returncode


tovik, pages = sys.argv[1], sys.argv[2:]
failures, tried = [], 0
with tempfile.TemporaryDirectory() as scratch:
    bin_dir = os.path.join(scratch, "bin")
    os.mkdir(bin_dir)
    shutil.copy(tovik, os.path.join(bin_dir, "tovik"))
    PATH = bin_dir + ":/usr/bin:/bin"
    for page in pages:
        for line in open(page).read().splitlines():
            match = CRON_LINE.match(line)
            if not match:
                continue
            command = match.group(2)
            tried += 1
            good, failing = os.path.join(scratch, "good"), os.path.join(scratch, "failing")
            for node in (good, failing):
                shutil.rmtree(node, ignore_errors=True)
                os.mkdir(node)
            os.mkdir(os.path.join(failing, "node.dat"))  # the open fails

            out, _ = run(command, good)
            if out:
                failures.append("%s: %r says %r for a good node" % (page, line.strip(), out))
            if not os.path.getsize(os.path.join(good, "node.dat")):
                failures.append("%s: %r set no floor" % (page, line.strip()))
            out, _ = run(command, failing)
            if "Path/File access error in module TOVIK    at address 0001:0000" not in out:
                failures.append("%s: %r says %r for a failing node" % (page, line.strip(), out))

for failure in failures:
    print("FAILED: " + failure)
print("%d cron lines tried" % tried)
sys.exit(1 if failures or not tried else 0)
