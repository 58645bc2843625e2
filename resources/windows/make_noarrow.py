#!/usr/bin/env python3
"""Writes noarrow.ico: a fully transparent icon (16x16 and 32x32, 32 bits with alpha and
an all-set AND mask) that replaces the shortcut-arrow overlay.

    python3 resources/windows/make_noarrow.py OUT_FILE
"""
import struct
import sys


def image(size):
    """One icon image: BITMAPINFOHEADER (height doubled for the mask), clear pixels, AND mask."""
    mask_row = (size + 31) // 32 * 4
    pixels = bytes(size * size * 4)
    mask = b"\xff" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def noarrow_ico():
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(noarrow_ico())
