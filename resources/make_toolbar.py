#!/usr/bin/env python3
"""Draws the main window's tool-bar pictures.

    make_toolbar.py OUT_DIR

writes, as 24-bit bottom-up BMP files, OUT_DIR/toolbar.bmp ("IDB_TOOLBAR":
one row of 24 images of 24 x 24 pixels, 576 x 24), OUT_DIR/separator.bmp
("IDB_SEPARATOR", 4 x 24) and OUT_DIR/triangle.bmp ("IDB_TRIANGLE", the
drop-down mark, 12 x 24). Magenta is the transparent colour (the buttons take
the bottom-left pixel's colour as transparent). Columns: 0 open, 1 save,
2 play, 3 tempo 100 %, 4 slower, 5 faster, 6 twice or more, 7 paused, 8 and 9
the two states of pause, 10 stop, 12 previous, 14 next, 16 explorer,
17 volume control, 18 properties, 19 device settings, 20 find, 21 favourites,
22 drive, 23 close; the others stay empty. Output is deterministic.
"""
import os
import struct
import sys

SIZE = 24
CLEAR = (255, 0, 255)
INK = (40, 40, 40)
BLUE = (40, 100, 200)
GREEN = (40, 150, 60)
RED = (200, 40, 40)
YELLOW = (230, 190, 40)
GREY = (150, 150, 150)


def canvas(width, height):
    return [[CLEAR for _ in range(width)] for _ in range(height)]


def rect(pixels, x0, y0, x1, y1, colour, ox=0):
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[y][ox + x] = colour


def frame(pixels, x0, y0, x1, y1, colour, ox=0):
    for x in range(x0, x1):
        pixels[y0][ox + x] = colour
        pixels[y1 - 1][ox + x] = colour
    for y in range(y0, y1):
        pixels[y][ox + x0] = colour
        pixels[y][ox + x1 - 1] = colour


def triangle(pixels, x0, y0, x1, y1, colour, ox=0, right=True):
    """A triangle pointing right (or left) inside the box."""
    height = y1 - y0
    for y in range(y0, y1):
        reach = (x1 - x0) * (1 - abs((y - y0) - (height - 1) / 2) / (height / 2))
        for x in range(x0, x1):
            inside = (x - x0) < reach if right else (x1 - 1 - x) < reach
            if inside:
                pixels[y][ox + x] = colour


def digits(pixels, text, x0, y0, colour, ox=0):
    """Tiny 3 x 5 digits and '.' for the tempo images."""
    font = {
        "0": ["111", "101", "101", "101", "111"],
        "1": ["010", "110", "010", "010", "111"],
        "2": ["111", "001", "111", "100", "111"],
        "5": ["111", "100", "111", "001", "111"],
        ".": ["000", "000", "000", "000", "010"],
        "x": ["000", "101", "010", "101", "000"],
    }
    x = x0
    for ch in text:
        for dy, row in enumerate(font[ch]):
            for dx, bit in enumerate(row):
                if bit == "1":
                    pixels[y0 + dy][ox + x + dx] = colour
        x += 4


def draw(column, pixels):
    ox = column * SIZE
    if column == 0:  # open: a folder
        rect(pixels, 3, 7, 10, 9, YELLOW, ox)
        rect(pixels, 3, 9, 21, 19, YELLOW, ox)
        frame(pixels, 3, 9, 21, 19, INK, ox)
    elif column == 1:  # save: a disk
        rect(pixels, 4, 4, 20, 20, BLUE, ox)
        rect(pixels, 7, 4, 17, 10, (230, 230, 230), ox)
        frame(pixels, 4, 4, 20, 20, INK, ox)
    elif column == 2:  # play
        triangle(pixels, 7, 5, 18, 19, GREEN, ox)
    elif column in (3, 4, 5, 6):  # tempo: a dial and its speed
        frame(pixels, 3, 3, 21, 21, INK, ox)
        digits(pixels, {3: "1.0", 4: "0.5", 5: "1.5", 6: "x2"}[column], 6, 10, INK, ox)
    elif column == 7:  # paused
        rect(pixels, 6, 5, 10, 19, YELLOW, ox)
        rect(pixels, 14, 5, 18, 19, YELLOW, ox)
    elif column in (8, 9):  # pause, and its second state
        colour = INK if column == 8 else GREY
        rect(pixels, 6, 5, 10, 19, colour, ox)
        rect(pixels, 14, 5, 18, 19, colour, ox)
    elif column == 10:  # stop
        rect(pixels, 6, 6, 18, 18, RED, ox)
    elif column == 12:  # previous
        rect(pixels, 5, 6, 7, 18, INK, ox)
        triangle(pixels, 7, 6, 18, 18, INK, ox, right=False)
    elif column == 14:  # next
        triangle(pixels, 6, 6, 17, 18, INK, ox)
        rect(pixels, 17, 6, 19, 18, INK, ox)
    elif column == 16:  # explorer: a window
        rect(pixels, 3, 5, 21, 8, BLUE, ox)
        frame(pixels, 3, 5, 21, 19, INK, ox)
    elif column == 17:  # volume control: a speaker
        rect(pixels, 4, 9, 9, 15, INK, ox)
        triangle(pixels, 8, 5, 15, 19, INK, ox, right=False)
        rect(pixels, 17, 8, 19, 16, GREY, ox)
    elif column == 18:  # properties: a sheet with lines
        frame(pixels, 5, 3, 19, 21, INK, ox)
        for y in (7, 11, 15):
            rect(pixels, 8, y, 16, y + 1, INK, ox)
    elif column == 19:  # device settings: a box with a plug
        frame(pixels, 4, 6, 20, 18, INK, ox)
        rect(pixels, 8, 10, 16, 14, GREEN, ox)
    elif column == 20:  # find: a lens
        frame(pixels, 4, 4, 14, 14, INK, ox)
        for d in range(6):
            rect(pixels, 13 + d, 13 + d, 15 + d, 15 + d, INK, ox)
    elif column == 21:  # favourites: a star-like diamond
        for y in range(4, 20):
            half = 8 - abs(y - 12)
            rect(pixels, 12 - half, y, 12 + half, y + 1, YELLOW, ox)
    elif column == 22:  # drive
        rect(pixels, 3, 8, 21, 16, GREY, ox)
        frame(pixels, 3, 8, 21, 16, INK, ox)
        rect(pixels, 16, 11, 18, 13, GREEN, ox)
    elif column == 23:  # close: a cross
        for d in range(12):
            rect(pixels, 6 + d, 6 + d, 8 + d, 8 + d, INK, ox)
            rect(pixels, 16 - d, 6 + d, 18 - d, 8 + d, INK, ox)


def write_bmp(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for (r, g, b) in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    strip = canvas(SIZE * 24, SIZE)
    for column in range(24):
        draw(column, strip)
    write_bmp(os.path.join(folder, "toolbar.bmp"), strip)
    separator = canvas(4, SIZE)
    rect(separator, 1, 3, 2, 21, GREY)
    rect(separator, 2, 3, 3, 21, (255, 255, 255))
    write_bmp(os.path.join(folder, "separator.bmp"), separator)
    mark = canvas(12, SIZE)
    for y in range(10, 14):
        rect(mark, 2 + (y - 10), y, 10 - (y - 10), y + 1, INK)
    write_bmp(os.path.join(folder, "triangle.bmp"), mark)


if __name__ == "__main__":
    main()
