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
- the same loop to try by hand (the line without a crontab's five time fields), run as printed:
  the same, and it is a crontab loop as cron hands it to the shell;
- the lines that read the floors now (`cd DIR && tovikls NODE...`): each node's line in the
  order named, the switch that set its floor, from node.dat or NODE.DAT, and "no node.dat" for
  the last, which has none, with status 1 for it;
- the two lines that add a crontab line with no editor (`line='...'` and the pipe to
  `crontab -u bbs -`), run with a `crontab` that keeps the table in a file: a user with no table
  gets the line, and one with a table keeps it with the line after it;
- the line that gives a node directory the board's ACL (`setfacl ... node1`): root's new
  node.dat there is the board's to write, and without the line's default ACL it is not
  (skipped when not root, or where setfacl or ACLs are missing).

Usage: shell_lines_test.py TOVIK TOVIKLS PAGE...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

CRON_LINE = re.compile(r"^\s+(?:[0-9*/,-]+\s+){5}cd (\S+) && (.+)$")
# A crontab line added with no editor: the line in a variable, then the pipe that adds it.
ADD_LINE = re.compile(r"^    (line='(.+)'\n    \(crontab -u bbs -l 2>/dev/null; echo \"\$line\"\) "
                      r"\| crontab -u bbs -)$")
ROOT_LINE = re.compile(r"^\s+(?:\S+\s+){5}setpriv --reuid=bbs --regid=bbs --init-groups "
                       r"sh -c 'cd (\S+) && (.+)'$")
BOARD = "4242"  # the board's user and group, with no account
LOOP_LINE = re.compile(r"^\s+(?:\S+\s+){5}for node in (\S+) (\S+); do (.+); done$")
HAND_LOOP_LINE = re.compile(r"^    for node in (\S+) (\S+); do (.+); done$")
FLOOR_LINE = re.compile(r"^    cd (\S+) && (tovikls (.+))$")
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


def loop(match, scratch, by_hand=False):
    body = match.group(3)
    good, failing = fresh(scratch + "/good"), fresh(scratch + "/failing", True)
    command, given = "for node in %s %s; do %s; done" % (good, failing, body), None
    if by_hand:
        crontab_loops = [as_cron(crontab.group(0).split(None, 5)[5]) for crontab in cron_loops]
        if (match.group(0).strip(), None) not in crontab_loops:
            return ["is no crontab loop of the page's, as cron hands it to the shell"]
    else:
        command, given = as_cron(command)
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


def hand_loop(match, scratch):
    return loop(match, scratch, by_hand=True)


def floor(match, scratch):
    """Each node named but the last gets a floor from tovik, in turn /24, /HS, /3, /12, the even
    ones in a NODE.DAT that a DOS program made; the last has no node file."""
    base, command, nodes = match.group(1), match.group(2), match.group(3).split()
    here = fresh(scratch + "/" + os.path.basename(base))
    expected = ""
    for at, node in enumerate(nodes):
        directory = fresh(os.path.join(here, node))
        if at == len(nodes) - 1:
            expected += node + ": no node.dat\n"
            break
        switch = ("/24", "/HS", "/3", "/12")[at % 4]
        if at % 2:
            open(os.path.join(directory, "NODE.DAT"), "wb").close()
        subprocess.run(["tovik", switch], cwd=directory, env={"PATH": PATH},
                       stdout=subprocess.DEVNULL, check=True)
        expected += "%s: %s\n" % (node, switch)
    out = sh(command + "; echo status $?", here)
    expected += "status 1\n"  # the last has no floor
    return [] if out == expected else ["prints %r, not %r" % (out, expected)]


def add(match, scratch):
    commands, line = match.group(1), match.group(2)
    bin_dir = fresh(scratch + "/crontab-bin")
    table = os.path.join(scratch, "table")
    fake = os.path.join(bin_dir, "crontab")
    # -u USER -l prints the table or fails; -u USER - takes the new one whole from its input, and
    # only then puts it in place, as crontab does.
    with open(fake, "w") as f:
        f.write('#!/bin/sh\n[ "$3" = - ] && { cat >%s.new && exec mv %s.new %s; }\n'
                % (table, table, table) +
                '[ -f %s ] && exec cat %s\necho "no crontab for $2" >&2; exit 1\n' % (table, table))
    os.chmod(fake, 0o755)
    problems = []
    for old in (None, "MAILTO=sysop\n"):
        if old is None:
            if os.path.exists(table):
                os.remove(table)
        else:
            with open(table, "w") as f:
                f.write(old)
        out = subprocess.run(["/bin/sh", "-c", commands], cwd=scratch, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True,
                             env={"PATH": bin_dir + ":" + PATH}).stdout
        now = open(table).read() if os.path.exists(table) else ""
        if now != (old or "") + line + "\n" or out:
            problems.append("leaves the table %r after %r, printing %r" % (now, old, out))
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


tovik, tovikls, pages = sys.argv[1], sys.argv[2], sys.argv[3:]
failures, tried = [], {"cron": 0, "root": 0, "loop": 0, "hand loop": 0, "floor": 0, "add": 0,
                       "acl": 0}
with tempfile.TemporaryDirectory() as scratch:
    bin_dir = os.path.join(scratch, "bin")
    os.mkdir(bin_dir)
    shutil.copy(tovik, os.path.join(bin_dir, "tovik"))
    shutil.copy(tovikls, os.path.join(bin_dir, "tovikls"))
    PATH = bin_dir + ":/usr/bin:/bin"
    for page in pages:
        lines = open(page).read().splitlines()
        cron_loops = [m for m in map(LOOP_LINE.match, lines) if m]
        for at, line in enumerate(lines):
            if line.startswith("    line='"):  # with the pipe after it, one command
                line += "\n" + (lines[at + 1] if at + 1 < len(lines) else "")
            for kind, pattern, check in (("cron", CRON_LINE, cron), ("root", ROOT_LINE, as_board),
                                         ("loop", LOOP_LINE, loop),
                                         ("hand loop", HAND_LOOP_LINE, hand_loop),
                                         ("floor", FLOOR_LINE, floor), ("add", ADD_LINE, add),
                                         ("acl", ACL_LINE, acl)):
                match = pattern.match(line)
                if match:
                    tried[kind] += 1
                    failures += ["%s: %r %s" % (page, line.strip(), problem)
                                 for problem in check(match, scratch)]

for failure in failures:
    print("FAILED: " + failure)
print("shell lines tried: %(cron)d cron, %(root)d as the board, %(loop)d loop, "
      "%(hand loop)d loop by hand, %(floor)d floor, %(add)d added, %(acl)d ACL" % tried)
sys.exit(1 if failures or 0 in tried.values() else 0)
