#!/usr/bin/env python3
"""Draws the Torvane application icon: a two-wheeled robot under a signal arc.

Writes app/window/icons/torvane-<size>.png for 256, 128, 64, 48, 32 and 16 pixels,
app/window/windows/torvane.ico holding all six, and app/window/icons/torvane.svg, the same
shapes as a scalable image for the desktop's icon theme. Standard library only.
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


# Layers from back to front, in a 0..1 square: (shape, parameters, RGBA).
LAYERS = [
    ("rounded_box", (0.5, 0.5, 0.47, 0.47, 0.12), (0x1B, 0x2A, 0x3A, 255)),
    ("arc", (0.5, 0.50, 0.36, 0.05, 0.75), (0x4F, 0xD1, 0xC5, 255)),
    ("rounded_box", (0.5, 0.58, 0.25, 0.17, 0.07), (0xEE, 0xF2, 0xF5, 255)),
    ("circle", (0.41, 0.56, 0.055), (0x1B, 0x2A, 0x3A, 255)),
    ("circle", (0.59, 0.56, 0.055), (0x1B, 0x2A, 0x3A, 255)),
    ("circle", (0.31, 0.79, 0.085), (0xF2, 0x9E, 0x38, 255)),
    ("circle", (0.69, 0.79, 0.085), (0xF2, 0x9E, 0x38, 255)),
]
DISTANCES = {"rounded_box": rounded_box, "circle": circle, "arc": arc}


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
                    for shape, params, rgba in LAYERS:
                        if DISTANCES[shape](x, y, *params) <= 0:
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


SVG_SIZE = 256  # the view box; the drawing is the same at every size


def svg_element(shape, params, rgba):
    n = lambda v: f"{v * SVG_SIZE:g}"
    fill = f"#{rgba[0]:02x}{rgba[1]:02x}{rgba[2]:02x}"
    if shape == "rounded_box":
        cx, cy, hw, hh, r = params
        return (f'<rect x="{n(cx - hw)}" y="{n(cy - hh)}" width="{n(2 * hw)}" '
                f'height="{n(2 * hh)}" rx="{n(r)}" fill="{fill}"/>')
    if shape == "circle":
        cx, cy, r = params
        return f'<circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r)}" fill="{fill}"/>'
    # The arc is a ring cut by angle, so its ends are radial: a stroke with butt caps.
    cx, cy, r, width, half_angle = params
    dx, dy = r * math.sin(half_angle), r * math.cos(half_angle)
    return (f'<path d="M {n(cx - dx)} {n(cy - dy)} A {n(r)} {n(r)} 0 0 1 '
            f'{n(cx + dx)} {n(cy - dy)}" fill="none" stroke="{fill}" '
            f'stroke-width="{n(width)}" stroke-linecap="butt"/>')


def svg():
    body = "\n".join("  " + svg_element(*layer) for layer in LAYERS)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SVG_SIZE}" height="{SVG_SIZE}" '
            f'viewBox="0 0 {SVG_SIZE} {SVG_SIZE}">\n'
            "  <title>Torvane</title>\n"
            f"{body}\n</svg>\n")


def main():
    images = []
    for size in SIZES:
        data = png(size, render(size))
        (ROOT / "app" / "window" / "icons" / f"torvane-{size}.png").write_bytes(data)
        images.append((size, data))
    (ROOT / "app" / "window" / "windows" / "torvane.ico").write_bytes(ico(images))
    (ROOT / "app" / "window" / "icons" / "torvane.svg").write_text(svg())


if __name__ == "__main__":
    main()
