#!/usr/bin/python3
"""Paints the three wave brushes of the built-in scene over the lake picture (horizon at 60 % of
the height, water below it) and writes each as a 512 x 512 alpha-only DDS with its full mip chain.

Brush texture coordinates span the whole picture, so a row here is a fraction of the picture's
height. Each brush is a set of soft horizontal strokes, as if dabbed with an airbrush, kept off the
shoreline so the moved picture never pulls the tree line into the water.

    /usr/bin/python3 make_brushes.py [OUTDIR]     (numpy; writes wave_brush_1..3.dds)
"""
import os
import struct
import sys

import numpy as np

SIZE = 512
HORIZON = 0.60

yy, xx = (np.mgrid[0:SIZE, 0:SIZE] + 0.5) / SIZE


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def value_noise(rng, cells_x, cells_y):
    """Smooth noise in 0..1 over the texture, cosine-interpolated from a coarse random grid."""
    grid = rng.random((cells_y + 1, cells_x + 1))
    gx, gy = xx * cells_x, yy * cells_y
    ix, iy = np.floor(gx).astype(int), np.floor(gy).astype(int)
    fx = (1 - np.cos(np.pi * (gx - ix))) / 2
    fy = (1 - np.cos(np.pi * (gy - iy))) / 2
    top = grid[iy, ix] * (1 - fx) + grid[iy, ix + 1] * fx
    bottom = grid[iy + 1, ix] * (1 - fx) + grid[iy + 1, ix + 1] * fx
    return top * (1 - fy) + bottom * fy


def stroke(y, x0, x1, height, softness):
    """A horizontal airbrush stroke centred on row y from x0 to x1 (fractions of the texture)."""
    across = np.exp(-((yy - y) / height) ** 2)
    along = smoothstep(x0 - softness, x0 + softness, xx) * (1 - smoothstep(x1 - softness, x1 + softness, xx))
    return across * along


def paint(seed, strokes, top, grain):
    rng = np.random.default_rng(seed)
    alpha = np.zeros((SIZE, SIZE))
    for y, x0, x1, height, strength in strokes:
        alpha = np.maximum(alpha, strength * stroke(y, x0, x1, height, 0.08))
    # Uneven paint: the brush pressure varies along each stroke.
    alpha *= 1 - grain + grain * value_noise(rng, 12, 24)
    # Nothing above `top`, fading in below it.
    alpha *= smoothstep(top, top + 0.04, yy)
    return np.clip(alpha, 0.0, 1.0)


def mip_chain(level0):
    levels = [level0]
    while levels[-1].shape[0] > 1:
        a = levels[-1]
        levels.append((a[0::2, 0::2] + a[1::2, 0::2] + a[0::2, 1::2] + a[1::2, 1::2]) / 4)
    return levels


def write_dds_a8(path, alpha):
    levels = mip_chain(alpha)
    caps, height, width, pixel_format, pitch, mip_count = 0x1, 0x2, 0x4, 0x1000, 0x8, 0x20000
    flags = caps | height | width | pixel_format | pitch | mip_count
    alpha_only = 0x2
    texture, complex_surface, mipmap = 0x1000, 0x8, 0x400000
    header = struct.pack("<4s7I44x", b"DDS ", 124, flags, SIZE, SIZE, SIZE, 0, len(levels))
    header += struct.pack("<8I", 32, alpha_only, 0, 8, 0, 0, 0, 0xFF)
    header += struct.pack("<4I4x", texture | complex_surface | mipmap, 0, 0, 0)
    assert len(header) == 128
    with open(path, "wb") as f:
        f.write(header)
        for level in levels:
            f.write(np.clip(np.rint(level * 255), 0, 255).astype(np.uint8).tobytes())


# (row, left, right, half height, strength) per stroke.
BRUSHES = {
    # Strong waves (amplitude 100): the near water only, where the picture's own ripples are big.
    "wave_brush_1.dds": paint(1, [(0.90, 0.05, 0.60, 0.06, 1.0), (0.95, 0.40, 0.98, 0.05, 0.9),
                                  (0.84, 0.55, 0.90, 0.04, 0.7)], top=0.76, grain=0.35),
    # Gentle waves (amplitude 20) over most of the lake, thinning out toward the horizon.
    "wave_brush_2.dds": paint(2, [(0.70, 0.00, 1.00, 0.05, 0.6), (0.80, 0.00, 1.00, 0.07, 0.9),
                                  (0.93, 0.00, 1.00, 0.08, 1.0)], top=HORIZON + 0.03, grain=0.3),
    # Quicker waves (amplitude 25, speed 15) in patches across the middle of the lake.
    "wave_brush_3.dds": paint(3, [(0.72, 0.10, 0.35, 0.03, 0.9), (0.78, 0.45, 0.80, 0.035, 1.0),
                                  (0.86, 0.20, 0.50, 0.04, 0.8), (0.74, 0.75, 0.95, 0.03, 0.7)],
                              top=HORIZON + 0.05, grain=0.45),
}

if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, alpha in BRUSHES.items():
        write_dds_a8(os.path.join(out, name), alpha)
