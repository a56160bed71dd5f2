#!/usr/bin/env python3
"""Draws the program's icon and the play list's row icons.

    make_images.py OUT_DIR

writes OUT_DIR/orvanplay.ico (the program icon "MAINICON": 16, 32 and 48
pixels, 32-bit with alpha and an AND mask) and OUT_DIR/icons.bmp (the row
icons "IDB_ICONS": 24-bit, 128 x 32, eight 16 x 16 images in the top row and
their masks below them: white is transparent). Output is deterministic.
"""
import math
import struct
import sys


def note_icon(size):
    """A round blue disc with a white eighth note; rows top-down of BGRA."""
    pixels = []
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d > r:
                row.append((0, 0, 0, 0))
                continue
            # Disc: darker towards the edge.
            shade = 1.0 - 0.35 * (d / r)
            colour = (int(200 * shade), int(110 * shade), int(30 * shade), 255)
            u, v = x / size, y / size
            head = math.hypot((u - 0.40) / 1.25, v - 0.70) < 0.13
            stem = 0.47 <= u <= 0.53 + 0.5 / size and 0.22 <= v <= 0.70
            flag = 0.50 <= u <= 0.70 and 0.22 <= v <= 0.34 and (v - 0.22) < (0.70 - u) * 0.8
            if head or stem or flag:
                colour = (255, 255, 255, 255)
            row.append(colour)
        pixels.append(row)
    return pixels


def ico_entry(size):
    rows = note_icon(size)
    xor = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + xor + mask


def write_ico(path, sizes):
    images = [ico_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


# The row icons, in order: ".txt", ".lrc", ".kra" lyrics, MIMPI, Sherry and
# Neo WRD, the two frames of the playing row. Each is a letter-like pattern
# on its own colour (BGR).
ROW_ICONS = [
    ((40, 160, 40), ["...####.", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", ".###...."]),
    ((40, 140, 220), ["#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#######."]),
    ((160, 60, 200), ["#....#..", "#...#...", "#..#....", "###.....", "#..#....", "#...#...", "#....#..", "#.....#."]),
    ((200, 80, 40), ["#.....#.", "##...##.", "#.#.#.#.", "#..#..#.", "#.....#.", "#.....#.", "#.....#.", "#.....#."]),
    ((40, 60, 200), [".#####..", "#.......", "#.......", ".####...", ".....#..", ".....#..", ".....#..", "#####..."]),
    ((160, 160, 40), ["#.....#.", "##....#.", "#.#...#.", "#..#..#.", "#...#.#.", "#....##.", "#.....#.", "#.....#."]),
    ((0, 170, 255), ["#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"]),
    ((0, 120, 200), ["........", "#.......", "###.....", "#####...", "###.....", "#.......", "........", "........"]),
]


def write_row_icons(path):
    width, height = 128, 32
    image = [[(255, 255, 255)] * width for _ in range(height)]
    for index, (colour, pattern) in enumerate(ROW_ICONS):
        left = index * 16
        for y in range(16):
            for x in range(16):
                inside = 1 <= x <= 14 and 1 <= y <= 14
                lit = pattern[y // 2][x // 2] == "#" if inside else False
                image[y][left + x] = (255, 255, 255) if lit else colour
                # The mask: the corners are transparent.
                corner = (x in (0, 15)) and (y in (0, 15))
                image[16 + y][left + x] = (255, 255, 255) if corner else (0, 0, 0)
    stride = width * 3
    pixels = b"".join(bytes(c for p in row for c in p) for row in reversed(image))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    out = sys.argv[1]
    write_ico(out + "/orvanplay.ico", [16, 32, 48])
    write_row_icons(out + "/icons.bmp")


if __name__ == "__main__":
    main()
