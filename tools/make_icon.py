#!/usr/bin/env python3
"""Draws the Torvane application icon: a two-wheeled robot under a signal arc.

Writes app/window/icons/torvane-<size>.png for 256, 128, 64, 48, 32 and 16 pixels and
app/window/windows/torvane.ico holding all six. Standard library only.
"""
import math
import pathlib
import struct
import zlib

SIZES = (256, 128, 64, 48, 32, 16)
ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLES = 4  # supersampling per axis


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx, qy = abs(px - cx) - hw + r, abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def arc(px, py, cx, cy, r, width, half_angle):
    angle = math.atan2(cx - px, cy - py)  # 0 points straight up
    if abs(angle) > half_angle:
        return 1.0
    return abs(math.hypot(px - cx, py - cy) - r) - width / 2


# Layers from back to front, in a 0..1 square: (shape, RGBA).
LAYERS = [
    (lambda x, y: rounded_box(x, y, 0.5, 0.5, 0.47, 0.47, 0.12), (0x1B, 0x2A, 0x3A, 255)),
    (lambda x, y: arc(x, y, 0.5, 0.50, 0.36, 0.05, 0.75), (0x4F, 0xD1, 0xC5, 255)),
    (lambda x, y: rounded_box(x, y, 0.5, 0.58, 0.25, 0.17, 0.07), (0xEE, 0xF2, 0xF5, 255)),
    (lambda x, y: circle(x, y, 0.41, 0.56, 0.055), (0x1B, 0x2A, 0x3A, 255)),
    (lambda x, y: circle(x, y, 0.59, 0.56, 0.055), (0x1B, 0x2A, 0x3A, 255)),
    (lambda x, y: circle(x, y, 0.31, 0.79, 0.085), (0xF2, 0x9E, 0x38, 255)),
    (lambda x, y: circle(x, y, 0.69, 0.79, 0.085), (0xF2, 0x9E, 0x38, 255)),
]


def render(size):
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = (i + (si + 0.5) / SAMPLES) / size
                    y = (j + (sj + 0.5) / SAMPLES) / size
                    colour = (0, 0, 0, 0)
                    for shape, rgba in LAYERS:
                        if shape(x, y) <= 0:
                            colour = rgba
                    a = colour[3] / 255
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(acc[k] / n / alpha) for k in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return header + entries + blobs


def main():
    images = []
    for size in SIZES:
        data = png(size, render(size))
        (ROOT / "app" / "window" / "icons" / f"torvane-{size}.png").write_bytes(data)
        images.append((size, data))
    (ROOT / "app" / "window" / "windows" / "torvane.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main()
