#!/usr/bin/env python3
"""Writes the program's own shared textures for placement markers into
modules/sceneporter/DDS/ (the program reads them by number):

   54.png  top-left corner      an L bracket whose corner is the sprite's centre, arms right and down
   55.png  top-right corner     arms left and down
   56.png  bottom-right corner  arms left and up
   57.png  bottom-left corner   arms right and up
   61.png  any corner           a round handle: a ring around a dot

All 64x64 RGBA: a white mark with a dark outline so it reads on any picture; the 2D light draws
them as 60-pixel point sprites centred on the corners of an object's rectangle.

  make_markers.py [MODULE_DIR]   (default: ../modules/sceneporter beside this folder)
Deterministic: numpy and PIL only.
"""
import os
import sys

import numpy as np

import paint
from paint import blur, rgb

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "modules", "sceneporter", "DDS")
N = 64


def save(name, draw):
    mark = paint.shape_mask(N, N, draw, 8)
    outline = np.clip(blur(mark, 1.2) * 4, 0, 1)
    colour = rgb("#1b2026") * (1 - mark[..., None]) + rgb("#f4f8ff") * mark[..., None]
    alpha = np.maximum(mark, outline * 0.85)
    paint.save_png(np.concatenate([colour, alpha[..., None]], -1), os.path.join(OUT, name))


def bracket(dx, dy):
    """Corner at the centre, arms towards (dx, dy)."""
    def draw(d, s):
        c, arm, w = N / 2, 22, 4.5
        d.line([((c + dx * arm) * s, c * s), (c * s, c * s), (c * s, (c + dy * arm) * s)],
               fill=255, width=int(w * s), joint="curve")
        r = 5.5 * s
        d.ellipse([c * s - r, c * s - r, c * s + r, c * s + r], fill=255)
    return draw


def handle(d, s):
    c = N / 2
    d.ellipse([(c - 17) * s, (c - 17) * s, (c + 17) * s, (c + 17) * s], outline=255, width=int(4 * s))
    r = 6 * s
    d.ellipse([c * s - r, c * s - r, c * s + r, c * s + r], fill=255)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        OUT = os.path.join(sys.argv[1], "DDS")
    os.makedirs(OUT, exist_ok=True)
    for name, (dx, dy) in (("54.png", (1, 1)), ("55.png", (-1, 1)), ("56.png", (-1, -1)), ("57.png", (1, -1))):
        save(name, bracket(dx, dy))
    save("61.png", handle)
    print("markers written to", OUT)
