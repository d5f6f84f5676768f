#!/usr/bin/env python3
"""Writes a text of the tree as the Windows .zip holds it, with CR LF line ends.

Usage: zip_text.py TREE PAGE OUT WINDOWS [TREE=ZIP ...]

PAGE is the text's path in the source tree TREE; each @WINDOWS@ in it becomes WINDOWS, the
Windows that the .zip's programs run on. In a Markdown page each link to a file that the .zip
holds (a TREE=ZIP pair names it, and where the .zip puts it) leads there, and a link to one that
it does not hold is left as its words. A link to nothing in the tree fails, so that no link is
dropped for a wrong path.
"""
import os
import posixpath
import re
import sys

tree, page, out, windows, pairs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
shipped = dict(pair.split("=", 1) for pair in pairs)
with open(os.path.join(tree, page)) as f:
    text = f.read().replace("@WINDOWS@", windows)


def relink(link):
    words, target, anchor = link.group(1), link.group(2), link.group(3) or ""
    if not target or re.match(r"[a-z]+:", target):
        return link.group(0)  # within the page, or out of the tree
    path = posixpath.normpath(posixpath.join(posixpath.dirname(page), target))
    if not os.path.exists(os.path.join(tree, path)):
        sys.exit("%s: the link to %s leads to nothing in the tree" % (page, target))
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
