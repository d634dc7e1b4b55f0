#!/usr/bin/env python3
"""Writes the clock's resource-module files into modules/common_res.dll/DDS/:

   70.x    one flat square of 100 x 100 units in the x-z plane (y = 0), centred on the origin, as a
           text `.x` mesh with normals, texture coordinates and one material. u runs with x, v runs
           against z (v = 0 at z = +50). The clock draws it twice: uniformly scaled as the face,
           and squeezed to a thin strip along z (scale 0.01 x, 0.3 or 0.38 z, moved 10 or 13 units
           up z) as each hand, so a hand's pivot falls at v = 0.83 to 0.84 of the hands picture.
   71.png  512x512 face: a pale dial in a dark bezel, twelve hour bars and sixty minute ticks
           (12 o'clock at the top), transparent outside the circle. The minute hand reaches 0.64
           and the hour hand 0.5 of the radius, so the marks sit between 0.66 and 0.86.
   72.png  32x512 hands: one slim dark hand along v, tip at v = 0, pivot near v = 0.835, short
           counterweight tail to v = 1; u spans the hand's width.

  make_clock.py [MODULE_DIR]   (default: ../modules/common_res.dll beside this folder)
Deterministic: numpy and PIL only.
"""
import os
import sys

import numpy as np

import paint
from paint import lerp, rgb, smoothstep
from xmesh import x_file

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "modules", "common_res.dll", "DDS")


def x_mesh():
    corners = [(-50, 50), (50, 50), (50, -50), (-50, -50)]
    positions = [(x, 0, z) for x, z in corners]
    uvs = [((x + 50) / 100, (50 - z) / 100) for x, z in corners]
    with open(os.path.join(OUT, "70.x"), "w") as f:
        f.write(x_file(positions, [(0, 1, 0)] * 4, uvs, [(0, 1, 2), (0, 2, 3)], material=True))


def face():
    n, ss = 512, 4
    m = n * ss
    yy, xx = paint.grid(m, m)
    x, y = (xx / m - 0.5) * 2, (yy / m - 0.5) * 2      # -1..1, y down
    r = np.hypot(x, y)
    px = 2.0 / m                                       # one supersampled pixel in radius units
    ang = np.arctan2(x, -y)                            # 0 at 12 o'clock, clockwise
    # Dial: warm off-white, a touch darker towards the rim, lit from the upper left.
    dial = lerp(rgb("#f7f3ea"), rgb("#e4ddd0"), smoothstep(0.2, 0.93, r)[..., None])
    dial = dial * (1.0 + 0.04 * smoothstep(0.6, -0.6, x + y))[..., None]
    img = dial.copy()

    def marks(count, r0, r1, half_width):
        step = 2 * np.pi / count
        a = (ang + step / 2) % step - step / 2          # angle to the nearest mark
        across = np.abs(np.sin(a) * r)
        along = smoothstep(r0 - px, r0 + px, r) * (1 - smoothstep(r1 - px, r1 + px, r))
        return along * (1 - smoothstep(half_width - px, half_width + px, across)) * (np.cos(a) > 0)

    ink = rgb("#23262b")
    minute_ticks = marks(60, 0.78, 0.84, 0.006)
    hour_bars = marks(12, 0.66, 0.86, 0.022)
    twelve = marks(1, 0.60, 0.86, 0.05) * (1 - marks(1, 0.0, 2.0, 0.012))  # a split bar at 12
    shade = np.maximum(np.maximum(minute_ticks, hour_bars), twelve)
    img = paint.over(img, ink, shade)
    # Centre cap under the hands.
    cap = 1 - smoothstep(0.045 - px, 0.045 + px, r)
    img = paint.over(img, rgb("#2c3036"), cap)
    # The bezel and the soft shadow it throws onto the dial.
    bezel_in, bezel_out = 0.925, 0.995
    shadow = smoothstep(0.80, bezel_in, r) * 0.35 * (1 - smoothstep(bezel_in, bezel_in + px, r))
    img = paint.over(img, rgb("#5a5347"), shadow)
    ring = smoothstep(bezel_in - px, bezel_in + px, r)
    bezel = lerp(rgb("#1b1d21"), rgb("#4a4f57"), smoothstep(0.5, -0.8, (x + y) / np.maximum(r, 1e-3))[..., None])
    bezel = bezel * (1 + 0.25 * np.exp(-((r - 0.96) / 0.012) ** 2))[..., None]
    img = img * (1 - ring[..., None]) + bezel * ring[..., None]
    alpha = 1 - smoothstep(bezel_out - px, bezel_out + px, r)
    picture = paint.downsample(np.concatenate([img, alpha[..., None]], -1), ss)
    paint.save_png(picture, os.path.join(OUT, "71.png"))


def hands():
    w, h, ss = 32, 512, 4
    yy, xx = paint.grid(h * ss, w * ss)
    u, v = xx / (w * ss), yy / (h * ss)
    pivot = 0.835
    # Half width as a fraction of the strip: a needle tip, a long gently widening blade, a full
    # width hub at the pivot and a narrower tail with a rounded end.
    half = np.interp(v, [0.0, 0.01, 0.06, 0.78, pivot, 0.88, 0.975, 0.995, 1.0],
                     [0.0, 0.08, 0.26, 0.42, 0.47, 0.34, 0.34, 0.2, 0.0])
    across = np.abs(u - 0.5)
    edge = 0.5 / w                                      # half a texel of softness
    alpha = 1 - smoothstep(half - edge, half + edge, across)
    colour = lerp(rgb("#1c1f24"), rgb("#3a4048"), (1 - across / np.maximum(half, 1e-3)).clip(0, 1)[..., None] * 0.6)
    picture = paint.downsample(np.concatenate([colour, alpha[..., None]], -1), ss)
    paint.save_png(picture, os.path.join(OUT, "72.png"))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        OUT = os.path.join(sys.argv[1], "DDS")
    os.makedirs(OUT, exist_ok=True)
    for make in (x_mesh, face, hands):
        make()
    print("clock files written to", OUT)
