#!/usr/bin/env python3
"""The shell lines that the pages print, run as printed by /bin/sh, with the tool on the PATH:

- a crontab line (`cd DIR && COMMAND`): silent for a good node, and the report itself for a
  failing one, so that cron mails failures, with their reason, and only failures;
- root's crontab line that runs it as the board's user (`setpriv ... sh -c 'cd DIR && ...'`),
  the same, run as root with the numbers of a user without an account in place of the board's
  name (skipped when not root);
- the crontab line that loops over several nodes (`for node in A B; do ...; done`), run as cron
  runs it (up to its first unescaped `%`, each `\%` made a `%`, the rest standard input): silent
  for good nodes, and for a failing one a line that names it and the report;
- the lines that read the floor now (`find . -maxdepth 1 -iname node.dat ...` and the lines of
  its block): the switch that set it, from node.dat or NODE.DAT or through a link, "no switch
  sets" for words that no switch writes, and a sentence for no node.dat, a short one, a
  directory, or two names whatever their sizes;
- the line that gives a node directory the board's ACL (`setfacl ... node1`): root's new
  node.dat there is the board's to write, and without the line's default ACL it is not
  (skipped when not root, or where setfacl or ACLs are missing).

Usage: shell_lines_test.py TOVIK PAGE...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CRON_LINE = re.compile(r"^\s+(?:\S+\s+){5}cd (\S+) && (.+)$")
ROOT_LINE = re.compile(r"^\s+(?:\S+\s+){5}setpriv --reuid=bbs --regid=bbs --init-groups "
                       r"sh -c 'cd (\S+) && (.+)'$")
BOARD = "4242"  # the board's user and group, with no account
LOOP_LINE = re.compile(r"^\s+(?:\S+\s+){5}for node in (\S+) (\S+); do (.+); done$")
FLOOR_LINE = re.compile(r"^    (find -L \. -maxdepth 1 -iname node\.dat .+)$", re.DOTALL)
ACL_LINE = re.compile(r"^\s+(setfacl .+) node1$")
REPORT = "Path/File access error in module TOVIK    at address 0001:0000"


def sh(command, directory, given=None):
    """What the shell line `command` prints in `directory`, standard error too; `given` is its
    standard input, if any."""
    return subprocess.run(["/bin/sh", "-c", command], cwd=directory, input=given,
                          stdin=None if given is not None else subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env={"PATH": PATH}).stdout


def as_cron(command):
    """What cron gives /bin/sh for a crontab line's command, and as its standard input: the
    command up to its first % that no backslash escapes, each \\% made a %; the rest, with each
    further % a line end."""
    given, at = "", 0
    while at < len(command):
        if command.startswith("\\%", at):
            given += "%"
            at += 2
        elif command[at] == "%":
            return given, command[at + 1:].replace("%", "\n")
        else:
            given += command[at]
            at += 1
    return given, None


def fresh(path, failing=False, owner=None):
    shutil.rmtree(path, ignore_errors=True)
    os.mkdir(path)
    if failing:
        os.mkdir(os.path.join(path, "node.dat"))  # the open fails
    if owner is not None:
        os.chown(path, owner, owner)
    return path


def cron(match, scratch, wrap="%s", owner=None):
    good = fresh(scratch + "/good", owner=owner)
    failing = fresh(scratch + "/failing", True, owner)
    problems = []
    command, given = as_cron(match.group(2))
    out = sh(wrap % ("cd %s && %s" % (good, command)), scratch, given)
    if out:
        problems.append("says %r for a good node" % out)
    if not os.path.exists(os.path.join(good, "node.dat")) or \
            not os.path.getsize(os.path.join(good, "node.dat")):
        problems.append("set no floor")
    out = sh(wrap % ("cd %s && %s" % (failing, command)), scratch, given)
    if REPORT not in out:
        problems.append("says %r for a failing node" % out)
    return problems


def as_board(match, scratch):
    if os.geteuid() != 0:
        return []
    os.chmod(scratch, 0o755)  # for the board to reach the tool
    wrap = "setpriv --reuid=%s --regid=%s --clear-groups sh -c '%%s'" % (BOARD, BOARD)
    return cron(match, scratch, wrap, int(BOARD))


def loop(match, scratch):
    body = match.group(3)
    good, failing = fresh(scratch + "/good"), fresh(scratch + "/failing", True)
    command, given = as_cron("for node in %s %s; do %s; done" % (good, failing, body))
    out = sh(command, scratch, given)
    named = [l for l in out.splitlines() if l.startswith(failing)]
    problems = []
    if good in out:
        problems.append("names the good node: %r" % out)
    if len(named) != 1 or REPORT not in out:
        problems.append("says %r for a failing node" % out)
    if not os.path.exists(os.path.join(good, "node.dat")) or \
            not os.path.getsize(os.path.join(good, "node.dat")):
        problems.append("set no floor")
    return problems


def floor(match, scratch):
    command = match.group(1)
    problems = []
    for name in ("node.dat", "NODE.DAT"):
        for switch in ("/3", "/12", "/24", "/HS"):
            node = fresh(scratch + "/node")
            if name != "node.dat":
                open(os.path.join(node, name), "wb").close()
            subprocess.run(["tovik", switch], cwd=node, env={"PATH": PATH},
                           stdout=subprocess.DEVNULL, check=True)
            out = sh(command, node)
            if out != switch + "\n":
                problems.append("reads %r after %s in %s" % (out, switch, name))
    node = fresh(scratch + "/node")
    with open(os.path.join(node, "node.dat"), "wb") as f:
        f.write(bytes(101) + b"\x00\x00\x01\x00" + bytes(16) + b"\x01\x00")
    out = sh(command, node)
    if out != "no switch sets 0 1 1\n":
        problems.append("reads %r for the words 0 1 1" % out)
    missing = "no floor: node.dat is missing or shorter than 123 bytes\n"
    two = "two node files: tovik refuses this directory\n"
    for name, files, expected in (
            ("no node.dat", {}, missing),
            ("a short node.dat", {"NODE.DAT": bytes(122)}, missing),
            ("two names", {"node.dat": bytes(123), "NODE.DAT": bytes(123)}, two),
            ("a short NODE.DAT beside a long node.dat", {"node.dat": bytes(123),
                                                         "NODE.DAT": bytes(10)}, two),
            ("a directory", {"node.dat": None}, "no floor: node.dat is a directory\n")):
        node = fresh(scratch + "/node")
        for file, data in files.items():
            if data is None:
                os.mkdir(os.path.join(node, file))
                continue
            with open(os.path.join(node, file), "wb") as f:
                f.write(data)
        out = sh(command, node)
        if out != expected:
            problems.append("reads %r for %s" % (out, name))
    # A link to the node file, which tovik follows in a directory of the user's own.
    real, node = fresh(scratch + "/real"), fresh(scratch + "/node")
    os.symlink(os.path.join(real, "NODE.DAT"), os.path.join(node, "node.dat"))
    open(os.path.join(real, "NODE.DAT"), "wb").close()
    subprocess.run(["tovik", "/24"], cwd=node, env={"PATH": PATH},
                   stdout=subprocess.DEVNULL, check=True)
    out = sh(command, node)
    if out != "/24\n":
        problems.append("reads %r through a link after /24" % out)
    return problems


def acl(match, scratch):
    if os.geteuid() != 0 or not shutil.which("setfacl"):
        return []
    os.chmod(scratch, 0o755)  # for the board to reach the tool
    command = match.group(1).replace(":bbs:", ":%s:" % BOARD)
    problems = []
    for line, board_writes in ((command, True), ("setfacl -m u:%s:rwx" % BOARD, False)):
        node = fresh(scratch + "/node1")
        if sh("%s node1 && echo set" % line, scratch) != "set\n":
            return []  # a file system without ACLs
        subprocess.run(["tovik", "/24"], cwd=node, env={"PATH": PATH},
                       stdout=subprocess.DEVNULL, check=True)
        out = sh("setpriv --reuid=%s --regid=%s --clear-groups tovik /HS" % (BOARD, BOARD), node)
        if ("High Speed only" in out) != board_writes:
            problems.append("after %r the board %s root's new node.dat: %r"
                            % (line, "cannot write" if board_writes else "writes", out))
    return problems


tovik, pages = sys.argv[1], sys.argv[2:]
failures, tried = [], {"cron": 0, "root": 0, "loop": 0, "floor": 0, "acl": 0}
with tempfile.TemporaryDirectory() as scratch:
    bin_dir = os.path.join(scratch, "bin")
    os.mkdir(bin_dir)
    shutil.copy(tovik, os.path.join(bin_dir, "tovik"))
    PATH = bin_dir + ":/usr/bin:/bin"
    for page in pages:
        lines = open(page).read().splitlines()
        for at, line in enumerate(lines):
            if FLOOR_LINE.match(line):  # the block's lines make one command
                block = [line]
                for more in lines[at + 1:]:
                    if not more.startswith("      "):
                        break
                    block.append(more)
                line = "\n".join(block)
            for kind, pattern, check in (("cron", CRON_LINE, cron), ("root", ROOT_LINE, as_board),
                                         ("loop", LOOP_LINE, loop), ("floor", FLOOR_LINE, floor),
                                         ("acl", ACL_LINE, acl)):
                match = pattern.match(line)
                if match:
                    tried[kind] += 1
                    failures += ["%s: %r %s" % (page, line.strip(), problem)
                                 for problem in check(match, scratch)]

for failure in failures:
    print("FAILED: " + failure)
print("shell lines tried: %(cron)d cron, %(root)d as the board, %(loop)d loop, %(floor)d floor, "
      "%(acl)d ACL" % tried)
sys.exit(1 if failures or 0 in tried.values() else 0)
