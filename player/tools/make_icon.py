#!/usr/bin/env python3
"""Draws the player's window icon: a crescent moon over an evening sky with a
dark hill line, at the usual icon sizes, written as a 32-bit .ico file.

Usage: make_icon.py <output.ico>
"""
import math
import struct
import sys

SIZES = (16, 32, 48)

SKY_TOP = (20, 30, 70)
SKY_BOTTOM = (70, 110, 170)
HILLS = (18, 24, 30)
MOON = (245, 235, 200)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def pixel(size, x, y):
    """Colour (r, g, b, a) of pixel (x, y), y down, by 4x4 supersampling."""
    total = [0.0, 0.0, 0.0]
    samples = 4
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size
            v = (y + (sy + 0.5) / samples) / size
            colour = mix(SKY_TOP, SKY_BOTTOM, v)
            # crescent: a disc minus a disc shifted towards the upper right
            moon = math.hypot(u - 0.58, v - 0.36) < 0.22
            shadow = math.hypot(u - 0.68, v - 0.28) < 0.19
            if moon and not shadow:
                colour = MOON
            if v > 0.78 + 0.07 * math.sin(u * 7.0):
                colour = HILLS
            for i in range(3):
                total[i] += colour[i]
    n = samples * samples
    return (int(total[0] / n), int(total[1] / n), int(total[2] / n), 255)


def icon_image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = bytes(((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def main():
    images = [icon_image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
