#!/usr/bin/env python3
"""Draws the desktop icon from the interface logo, tools/logo/logo.txt.

The logo's grey levels (see make_ui_logo.py) are laid in white, each level
as its share of white, over a rounded square in the blue of the DOS screens the
program came from. Writes lyv.svg (one rectangle per run of a level, so the
icon keeps the logo's pixels at every size) and lyv-N.png for the sizes the
icon theme wants, each averaged from 4x4 samples a pixel.

Usage: make_icon.py logo.txt OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

from make_ui_logo import ReadPicture

CANVAS = 256
CORNER = 40
MARGIN = 18
BACKGROUND = (0x10, 0x20, 0x9C)
EDGE = (0x5A, 0x78, 0xE6)
EDGE_WIDTH = 6
SIZES = (16, 32, 48, 64, 128, 256)
SAMPLES = 4


def Layout(rows):
    height = len(rows)
    width = len(rows[0])
    cell = (CANVAS - 2 * MARGIN) / height
    left = (CANVAS - width * cell) / 2
    return cell, left, MARGIN


def Runs(row):
    at = 0
    while at < len(row):
        level = row[at]
        end = at
        while end < len(row) and row[end] == level:
            end += 1
        if level:
            yield at, end - at, level
        at = end


def Hex(colour):
    return "#%02x%02x%02x" % colour


def Mixed(level):
    """The logo's grey level as white over the background."""
    return tuple(round(b + (255 - b) * level / 15) for b in BACKGROUND)


def WriteSvg(rows, path):
    cell, left, top = Layout(rows)
    inner = CORNER - EDGE_WIDTH / 2
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % ((CANVAS,) * 4),
        '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="%g"/>'
        % (EDGE_WIDTH / 2, EDGE_WIDTH / 2, CANVAS - EDGE_WIDTH, CANVAS - EDGE_WIDTH, inner, Hex(BACKGROUND),
           Hex(EDGE), EDGE_WIDTH),
    ]
    # In the logo's own cells, so neighbouring runs share their edges.
    parts.append('<g shape-rendering="crispEdges" transform="translate(%g %g) scale(%.6f)">' % (left, top, cell))
    for y, row in enumerate(rows):
        for x, length, level in Runs(row):
            parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="%s"/>' % (x, y, length, Hex(Mixed(level))))
    parts.append("</g>")
    parts += ["</svg>", ""]
    with open(path, "w") as out:
        out.write("\n".join(parts))


def InRoundedSquare(x, y, inset, radius):
    low, high = inset, CANVAS - inset
    if not (low <= x < high and low <= y < high):
        return False
    cx = min(max(x, low + radius), high - radius)
    cy = min(max(y, low + radius), high - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def Sample(rows, cell, left, top, x, y):
    """The colour and opacity of the icon at a canvas point."""
    if not InRoundedSquare(x, y, 0, CORNER):
        return (0, 0, 0), 0.0
    if not InRoundedSquare(x, y, EDGE_WIDTH, CORNER - EDGE_WIDTH):
        return EDGE, 1.0
    column = int((x - left) // cell)
    row = int((y - top) // cell)
    level = 0
    if 0 <= row < len(rows) and 0 <= column < len(rows[0]):
        level = rows[row][column]
    return Mixed(level), 1.0


def Render(rows, size):
    cell, left, top = Layout(rows)
    scale = CANVAS / size
    pixels = bytearray()
    for py in range(size):
        pixels.append(0)  # filter type of the row
        for px in range(size):
            red = green = blue = alpha = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, opacity = Sample(rows, cell, left, top, (px + (sx + 0.5) / SAMPLES) * scale,
                                             (py + (sy + 0.5) / SAMPLES) * scale)
                    red += colour[0] * opacity
                    green += colour[1] * opacity
                    blue += colour[2] * opacity
                    alpha += opacity
            if alpha:
                pixels += bytes((round(red / alpha), round(green / alpha), round(blue / alpha),
                                 round(255 * alpha / SAMPLES ** 2)))
            else:
                pixels += bytes(4)
    return bytes(pixels)


def Chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def WritePng(path, size, pixels):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", header) + Chunk(b"IDAT", zlib.compress(pixels, 9)) +
                  Chunk(b"IEND", b""))


def Main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = ReadPicture(sys.argv[1])
    folder = sys.argv[2]
    WriteSvg(rows, os.path.join(folder, "lyv.svg"))
    for size in SIZES:
        WritePng(os.path.join(folder, "lyv-%d.png" % size), size, Render(rows, size))


if __name__ == "__main__":
    Main()
