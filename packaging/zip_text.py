#!/usr/bin/env python3
"""Writes a text of the tree as the Windows .zip holds it, with CR LF line ends.

Usage: zip_text.py TREE PAGE OUT [TREE=ZIP ...]

PAGE is the text's path in the source tree TREE. In a Markdown page each link to a file that the
.zip holds (a TREE=ZIP pair names it, and where the .zip puts it) leads there, and a link to one
that it does not hold is left as its words. A manual page (.1) is written as plain text, as
mandoc (or the one that MANDOC names) renders it.
"""
import os
import posixpath
import re
import subprocess
import sys

tree, page, out, pairs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
shipped = dict(pair.split("=", 1) for pair in pairs)
source = os.path.join(tree, page)
if page.endswith(".1"):
    text = subprocess.run([os.environ.get("MANDOC", "mandoc"), "-T", "ascii", "-O", "width=78", source], check=True,
                          capture_output=True, text=True).stdout
    text = re.sub(r".\x08", "", text)  # bold and underline
else:
    with open(source) as f:
        text = f.read()


def relink(link):
    words, target, anchor = link.group(1), link.group(2), link.group(3) or ""
    if not target or re.match(r"[a-z]+:", target):
        return link.group(0)  # within the page, or out of the tree
    path = posixpath.normpath(posixpath.join(posixpath.dirname(page), target))
    here = posixpath.dirname(shipped.get(page, page))  # where the page stands in the .zip
    for from_, to in shipped.items():
        if path == from_ or path.startswith(from_ + "/"):
            moved = to + path[len(from_):]
            return "[%s](%s%s)" % (words, posixpath.relpath(moved, here or "."), anchor)
    return words


if page.endswith(".md"):
    text = re.sub(r"\[([^\]]*)\]\(([^)#\s]*)(#[^)\s]*)?\)", relink, text)
os.makedirs(os.path.dirname(out), exist_ok=True)
with open(out, "w", newline="\r\n") as f:
    f.write(text)
