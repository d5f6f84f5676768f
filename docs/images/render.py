#!/usr/bin/env python3
"""Draws the pictures of Tovik's screens that the documentation shows, from real runs.

Usage: render.py TOVIK DOS_SCREENS OUTDIR

TOVIK is the Linux tool: it runs on a pseudo-terminal in an empty directory with /24, and its
bytes (ANSI colours and all) become linux-confirmed.png. DOS_SCREENS is a directory of text
screens that dos_screens read from video memory (confirmed.bin, switches.bin, report.bin: 80x25
cells, character then attribute); each becomes dos-NAME.png. Every cell is drawn 9 by 16 dots in
the VGA font of Debian's console-setup-linux and the VGA's 16 colours, as a VGA text screen
shows it; the rows below the last text are left out. The same input always gives the same
bytes.
"""
import gzip
import os
import pty
import re
import struct
import subprocess
import sys
import tempfile
import zlib

FONT = "/usr/share/consolefonts/Lat15-VGA16.psf.gz"  # package console-setup-linux
COLUMNS, CELL_WIDTH, CELL_HEIGHT = 80, 9, 16
# The VGA's text palette, in the DOS order of its 16 colours.
PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]


def load_font(path):
    """The glyphs of a PSF 1 font of 8 by 16 dots, by the character each one draws."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04" or data[3] != CELL_HEIGHT:
        sys.exit("render.py: %s is not a PSF 1 font of 16 rows" % path)
    count = 512 if data[2] & 1 else 256
    bitmaps = data[4:4 + count * CELL_HEIGHT]
    glyphs, table, glyph = {}, data[4 + count * CELL_HEIGHT:], 0
    for (code,) in struct.iter_unpack("<H", table[:len(table) // 2 * 2]):
        if code == 0xFFFF:
            glyph += 1
        elif code != 0xFFFE and glyph < count:
            glyphs.setdefault(chr(code), bitmaps[glyph * CELL_HEIGHT:(glyph + 1) * CELL_HEIGHT])
    return glyphs


def png(path, rows):
    """Writes `rows` of palette indices as an indexed PNG."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", b"".join(c.to_bytes(3, "big") for c in PALETTE)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def draw(cells, font):
    """The dots of a screen given as rows of (character, attribute) cells."""
    while len(cells) > 1 and all(c == " " for c, _ in cells[-1]) and \
            all(c == " " for c, _ in cells[-2]):
        cells = cells[:-1]  # one blank row stays below the text
    dots = []
    for row in cells:
        for line in range(CELL_HEIGHT):
            out = []
            for character, attribute in row:
                bits = font.get(character, font["?"])[line]
                fore, back = attribute & 0x0F, (attribute >> 4) & 0x07
                out += [fore if bits & (0x80 >> x) else back for x in range(8)] + [back]
            dots.append(out)
    return dots


def dos_screen(path):
    data = open(path, "rb").read()
    if len(data) != 2 * COLUMNS * 25:
        sys.exit("render.py: %s is not a text screen" % path)
    return [[(chr(data[2 * (r * COLUMNS + c)]), data[2 * (r * COLUMNS + c) + 1])
             for c in range(COLUMNS)] for r in range(25)]


def terminal_run(tovik, args):
    """What a terminal shows of `tovik args` run in an empty directory, as rows of cells."""
    with tempfile.TemporaryDirectory() as empty:
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(empty)
            # A colour terminal, whatever this script was started in.
            os.execve(tovik, [tovik] + args, {"TERM": "xterm"})
        shown = b""
        while True:
            try:
                got = os.read(master, 4096)
            except OSError:
                break
            if not got:
                break
            shown += got
        os.waitpid(pid, 0)
    ansi = {30 + i: i for i in range(8)}
    ansi.update({90 + i: 8 + i for i in range(8)})
    # ANSI numbers the colour bits red, green, blue; the palette blue, green, red.
    swap = lambda n: (n & 8) | ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2)
    rows, row, colour = [], [], 7
    prompt = "$ tovik " + " ".join(args)
    rows.append([(c, 7) for c in prompt])
    for token in re.findall(rb"\033\[(\d+)m|(\r\n|\n)|([^\033\r\n])", shown):
        code, end, character = token
        if code:
            number = int(code)
            colour = 7 if number == 39 else swap(ansi.get(number, 7))
        elif end:
            rows.append(row)
            row = []
        else:
            row.append((character.decode("latin-1"), colour))
    rows.append([(c, 7) for c in "$"])
    rows.append([])
    return [r + [(" ", 7)] * (COLUMNS - len(r)) for r in rows]


def main():
    tovik, screens, out = sys.argv[1:4]
    font = load_font(FONT)
    os.makedirs(out, exist_ok=True)
    for name in ["confirmed", "switches", "report"]:
        png(os.path.join(out, "dos-%s.png" % name),
            draw(dos_screen(os.path.join(screens, name + ".bin")), font))
    png(os.path.join(out, "linux-confirmed.png"), draw(terminal_run(tovik, ["/24"]), font))


if __name__ == "__main__":
    main()
