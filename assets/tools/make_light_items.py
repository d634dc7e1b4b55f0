#!/usr/bin/env python3
"""Writes the resource-module pictures the 2D lights fall back to, into
modules/common_res.dll/DDS/ (numbers as the lights name them):

   5.jpg   1920x1080  default picture of a 2D light and backdrop of the glass ball: a softly lit
                      wooden table top in front of a dim room full of out-of-focus lights
   7.png   1024x512   flame picture: a bonfire of tongues rising from a base line at 86 % of the
                      height, narrow in width (the light stretches it over the picture's width),
                      colour in RGB, coverage in alpha (drawn blended, clamped)
   8.png   256x256    noise picture: three independent seamless noises in R, G, B around mid-grey,
                      gentle in R (the flame shader reads them as signed offsets, wrapped)
   40.png  32x1984    glyph strip: 64 slices of 32x31 pixels, one white glyph each, alpha = ink
                      (height div width + 2 = 64 slices)
   58.png  512x512    glass-ball highlight: white reflections, alpha = strength
   59.png  512x512    glass-ball rim: darkened edge and a thin bright outline, alpha = strength
   60.png  512x256    glass-ball shadow: a soft contact shadow under the ball, black, alpha = density
   62.dds  256x256    heat-haze distortion map, V8U8: a seamless field of signed (du, dv) offsets

The ball textures cover the ball's square: the ball's edge is the circle of radius 508/1024 of
the square (the light's mask). The shadow's square spans x -230.4..232.9, y -185.61..-372.19 in
the ball's units where the ball has radius 254 about the origin.

  make_light_items.py [MODULE_DIR]   (default: ../modules/common_res.dll beside this folder)
Deterministic: fixed seeds, numpy and PIL only.
"""
import os
import sys

import numpy as np
from PIL import Image

import paint
from paint import blur, lerp, rgb, smoothstep

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "modules", "common_res.dll", "DDS")


def out(name):
    return os.path.join(OUT, name)


# ------------------------------------------------------------------ 5: table and room backdrop
def backdrop():
    rng = np.random.default_rng(5)
    W, H = 1920, 1080
    yy, xx = paint.grid(H, W)
    edge = 0.56 * H            # back edge of the table
    vanish = 0.30 * H          # where the table's lines meet
    # The room: a deep blue-violet wall warming towards a lamp on the left.
    wall = lerp(rgb("#141a33"), rgb("#2a2140"), smoothstep(0, W, xx)[..., None])
    wall *= (0.65 + 0.35 * smoothstep(0, edge * 0.9, yy))[..., None]    # darker towards the ceiling
    lamp = paint.glow(yy, xx, 0.33 * H, 0.22 * W, 420, 1.2)
    wall += lamp[..., None] * rgb("#ffb870") * 0.55
    wall += paint.glow(yy, xx, 0.40 * H, 0.80 * W, 520, 1.3)[..., None] * rgb("#6d7cff") * 0.18
    # Out-of-focus lights: discs with a brighter rim, in warm and cool hues, bigger nearer.
    bokeh = np.zeros((H, W, 3))
    palette = [rgb("#ffcf7a"), rgb("#ff9f5a"), rgb("#ffe3b0"), rgb("#8fb4ff"), rgb("#ff8fb0")]
    for _ in range(110):
        cx, cy = rng.uniform(0, W), edge * (1.02 - 0.95 * rng.uniform(0, 1) ** 1.5)
        size = rng.uniform(0, 1) ** 2
        r = (10 + 60 * size) * (0.6 + 0.8 * cy / edge)
        col = palette[rng.integers(len(palette))] * rng.uniform(0.2, 0.6) * (0.5 + 0.5 * size)
        y0, y1 = int(max(0, cy - r - 3)), int(min(H, cy + r + 3))
        x0, x1 = int(max(0, cx - r - 3)), int(min(W, cx + r + 3))
        d = np.hypot(yy[y0:y1, x0:x1] - cy, xx[y0:y1, x0:x1] - cx) / r
        disc = 1 - smoothstep(0.84, 1.0, d)
        ring = 0.7 + 0.3 * smoothstep(0.5, 0.95, d)
        bokeh[y0:y1, x0:x1] += (disc * ring)[..., None] * col
    wall = 1 - (1 - wall) * (1 - bokeh * 0.9)     # screen blend keeps the lights soft
    wall = blur(wall, 2.5)
    img = wall.copy()

    # The table: planks running away from the viewer, seen in perspective.
    ty = np.maximum(yy - vanish, 1.0)
    depth = (edge - vanish) / ty                     # 1 at the back edge, smaller nearer
    wx = (xx - W / 2) / ty * 300                     # table x in plank units
    plank = np.floor(wx / 60)
    tone = (plank * 0.618) % 1.0
    streaks = paint.fbm(rng, H, W, 8, 60, 4)
    fibres = np.sin(wx * 0.9 + 6 * streaks + 3 * np.sin(depth * 4 + plank)) * 0.5 + 0.5
    wood = lerp(rgb("#4a2a17"), rgb("#8a5530"), (0.35 + 0.4 * tone + 0.15 * streaks)[..., None])
    wood *= (0.93 + 0.07 * fibres)[..., None]
    seam = 1 - 0.5 * np.exp(-((wx / 60 - np.round(wx / 60)) * 60 / (1.2 * depth + 0.4)) ** 2)
    wood *= seam[..., None]
    # The varnish reflects the room, mirrored at the back edge and blurred with distance.
    mirror_y = np.clip(2 * edge - yy, 0, H - 1).astype(int)
    reflection = blur(wall, 8)[mirror_y, xx.astype(int)]
    fresnel = (0.18 + 0.45 * np.exp(-(yy - edge) / (0.12 * H)))[..., None]
    table = wood * (1 - fresnel) + reflection * fresnel
    table += (paint.glow(yy, xx, edge + 40, 0.22 * W, 300, 2.5) * 0.25)[..., None] * rgb("#ffb870")
    table *= (0.75 + 0.25 * smoothstep(H, edge, yy))[..., None]
    on_table = smoothstep(edge - 1, edge + 1, yy)[..., None]
    img = img * (1 - on_table) + table * on_table
    # A thin lit lip along the back edge.
    img += (np.exp(-((yy - edge - 1.5) / 1.5) ** 2) * 0.18)[..., None] * rgb("#ffd9a8")
    vignette = 1 - 0.35 * (((xx - W / 2) / (W / 2)) ** 2 * 0.7 + ((yy - H * 0.5) / (H * 0.6)) ** 2 * 0.5)
    img *= np.clip(vignette, 0.5, 1)[..., None]
    paint.save_jpeg(img, out("5.jpg"), rng, quality=84)


# ------------------------------------------------------------------ 7: flame picture
# The flame light stretches this picture over the picture's whole width and its lower 65 %, with
# v running 0..0.95: one unit of u is about 2.6 times as long on screen as one unit of v (1920 x
# 740 pixels on a 1920 x 1080 picture). The fire is therefore narrow in u, and the texels are
# twice as wide as high so they land about square.
FLAME_W, FLAME_H = 1024, 512
FLAME_BASE = 0.86        # v of the base line: 93 % down the picture, where a fire place sits


def flame():
    rng = np.random.default_rng(7)
    ss = 2
    w, h = FLAME_W * ss, FLAME_H * ss
    yy, xx = paint.grid(h, w)
    u, v = xx / w, yy / h
    base = FLAME_BASE

    def envelope(x):   # a tall central blaze with lower fires on both sides, about 0.25 wide
        e = 0.42 * np.exp(-((x - 0.5) / 0.045) ** 2) + 0.22 * np.exp(-((x - 0.5) / 0.10) ** 2)
        return e * (1 - smoothstep(0.12, 0.17, np.abs(x - 0.5)))

    # Tongues: teardrops rising from the base, widest low down, leaning a little, tapering to a tip.
    cold = np.ones((h, w))
    for _ in range(60):
        cx = float(np.clip(rng.normal(0.5, 0.045), 0.37, 0.63))
        height = max(envelope(cx) * rng.uniform(0.5, 1.0), 0.04)
        half_width = rng.uniform(0.007, 0.014) * (0.7 + 1.6 * height)
        lean = rng.normal(0, 0.008)
        s = (base - v) / height                               # 0 at the base, 1 at the tip
        centre = cx + lean * np.clip(s, 0, 1) ** 2
        half = half_width * np.clip(1 - s, 0, 1) ** 0.7 * (0.55 + 0.45 * smoothstep(-0.25, 0.15, s))
        across = np.abs(u - centre) / np.maximum(half, 1e-4)
        heat = np.clip(1 - across ** 2, 0, 1) * np.clip(1 - s, 0, 1) ** 0.5
        heat *= np.exp(-np.clip(-s * height / 0.02, 0, None) ** 2)  # below the base it fades into the logs
        cold *= 1 - 0.55 * heat
    heat = 1 - cold
    # A bed of embers along the base.
    bed = np.exp(-((v - base + 0.01) / 0.016) ** 2) * smoothstep(0.02, 0.2, envelope(u))
    heat = np.maximum(heat, 0.55 * bed)
    # Even the thin edges of a tongue glow: a dark red there would draw a brown fringe round the
    # flames wherever they are blended over a dark picture.
    stops = [(0.0, rgb("#f0460c")), (0.25, rgb("#ff6414")), (0.5, rgb("#ff8c1c")),
             (0.75, rgb("#ffc848")), (1.0, rgb("#fff5d8"))]
    colour = np.zeros(heat.shape + (3,))
    glow_heat = heat ** 1.5          # keeps the white-hot core small
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        k = np.clip((glow_heat - t0) / (t1 - t0), 0, 1)[..., None]
        colour = np.where((glow_heat >= t0)[..., None], lerp(c0, c1, k), colour)
    alpha = smoothstep(0.03, 0.5, heat)
    # A faint glow close around the fire.
    alpha = np.maximum(alpha, blur(alpha, 6 * ss) * 0.3)
    colour = np.where((heat < 0.05)[..., None], rgb("#ff6a10"), colour)
    picture = paint.downsample(np.concatenate([colour, alpha[..., None]], -1), ss)
    picture[0, :, 3] = 0           # clamped look-ups beyond the edges see nothing
    picture[:, [0, -1], 3] = 0
    paint.save_png(picture, out("7.png"))


# ------------------------------------------------------------------ 8: noise picture
# The flame shader adds three layers of this picture, each read as a signed offset (2x - 1):
# red moves the flames sideways, green up and down. Sideways is stretched most on screen, so red
# stays gentle; green lets the tips lick. More cells across than down, for the same reason.
NOISE_AMPLITUDE = (0.22, 0.45, 0.45)


def noise():
    rng = np.random.default_rng(8)
    channels = [paint.fbm(rng, 256, 256, 4, 8, 4, 0.55, tile=True) for _ in range(3)]
    img = np.stack([0.5 + 0.5 * a * np.clip(c / (3 * c.std()), -1, 1)
                    for a, c in zip(NOISE_AMPLITUDE, channels)], -1)
    paint.save_png(img, out("8.png"))


# ------------------------------------------------------------------ 40: glyph strip
# Each glyph is a set of strokes on a 4 x 6 design grid (x to the right, y down); the strip shows
# them mirrored, as the falling code is usually drawn.
GLYPHS = [
    "0,0.5 4,0.5 3,2.5/2,1.8 2,3.5 0.5,6", "4,0 1.5,3 0,4/2,2.2 2,6", "2,0 2,1/0,2.5 0,1 4,1 4,3 1.5,6",
    "0.5,0.5 3.5,0.5/2,0.5 2,5.5/0,5.5 4,5.5", "0,1.5 4,1.5/2.5,0 2.5,6 1.8,5.5/2.5,2 0,5",
    "0,1.5 3.5,1.5 3.5,6 2.5,5.5/1.8,0 1.8,3 0,6", "0,1.5 4,1.5/0,3.5 4,3.5/1.5,0 2.5,6",
    "1.5,0 0,2.5/1.2,1 4,1 3.5,3.5 1,6", "1.2,0 0,3/0.8,1.8 4,1.8/2.6,1.8 2.3,4 1,6",
    "0,0.8 4,0.8 4,5.5 0,5.5", "0,2 4,2/1,0 1,4/3,0 3,4 1.5,6", "0,0.5 1,1.2/0,2.2 1.2,3/0,6 4,1.5",
    "0,0.8 3.5,0.8 0,6/2,3.5 4,6", "0,2 4,1 3,3/1.5,0 1.5,5.5 4,5.5", "0,1 1,3/4,0.5 1,6",
    "1.5,0 0,2.5/1.2,1 4,1 3.4,3.2 0.8,6/1,2.8 3.2,4", "3.5,0 0.5,1/0,2.5 4,2.5/2,1 2,4 0.8,6",
    "0,1 0.8,2.5/1.6,0.6 2.2,2.2/4,0.6 1.2,6", "0.5,0.5 3.5,0.5/0,2.2 4,2.2/2,2.2 2,4 0.8,6",
    "1.5,0 1.5,6/1.5,2.5 4,3.8", "0,2 4,2/2.2,0 2.2,3.5 0.8,6", "0.6,1.2 3.4,1.2/0,5 4,5",
    "0,0.8 3.6,0.8 0.2,6/1,2.8 4,5.8", "2,0 2,1/0,1.2 3.6,1.2 0,4.5/2,2.8 2,6/2.4,3.2 4,4.5",
    "4,0 3,3 0,6", "1.2,1.5 0,5.5/2.8,1.5 4,5.5", "0.5,0 0.5,5.5 4,5.5/0.5,2.8 3.5,1.8",
    "0,1 4,1 3,4 0.8,6", "0,3.8 1.4,1.8 4,5", "0,1.8 4,1.8/2,0 2,6 1.4,5.6/0.8,3.2 0,4.6/3.2,3.2 4,4.6",
    "0,1 4,1 2.5,3.5/1.2,2.8 2.5,5.5", "0.5,0.6 3.5,1.4/0.8,2.6 3.2,3.4/0.3,4.6 3.8,5.6",
    "2,0 0,5.2 4,4.8/3,3.4 4,5.6", "3.6,0 0.4,6/0.8,2 4,5", "0.5,0.6 3.5,0.6/0,2.6 4,2.6/1.8,0.6 1.8,5.6 4,5.6",
    "0,2 4,1.4 3,3.2/1.2,0 2.6,6", "0.8,1.5 3.2,1.5 3.2,5.2/0,5.2 4,5.2",
    "0.5,0.6 3.6,0.6 3.6,5.6 0.5,5.6/0.8,3 3.6,3", "0.5,0.4 3.5,0.4/0,2 4,2 3,4.5 1,6",
    "1,0.5 1,4/3.4,0 3.4,3.5 1.5,6", "1.2,0.5 1.2,3.5 0,6/2.6,0 2.6,5.8 4,4.4", "1,0 1,5.8 4,3.6",
    "0.3,1 3.7,1 3.7,5.4 0.3,5.4 0.3,1", "0.3,2.6 0.3,0.8 3.8,0.8 3.2,4 1.2,6", "0,0.8 1,1.8/0,6 4,1.5",
    "0.3,0.6 3.7,0.6 3.3,2.8 1,6/0.5,2.4 3.4,2.4", "0,0.6 4,0.6 0,5.6 4,5.6",
    "0,2.2 4,2.2/0,4 4,4", "2,0.5 2,5.5/0,3 4,3", "0.5,1 3.5,5/3.5,1 0.5,5/2,0.5 2,5.5",
    "0,0.6 4,0.6/2,0.6 2,6", "0.5,0.4 3.5,0.4 3.5,5.6 0.5,5.6 0.5,0.4/0.5,3 3.5,3",
    "2,0 2,5.4/0,5.4 4,5.4", "0,0.6 4,0.6/0.8,3 3.2,3/0,5.4 4,5.4",
    # digits
    "1,0.3 3,0.3 3.8,1.2 3.8,4.8 3,5.7 1,5.7 0.2,4.8 0.2,1.2 1,0.3", "1,1.2 2.2,0.3 2.2,5.7/1,5.7 3.4,5.7",
    "0.3,1.2 1,0.3 3,0.3 3.7,1.2 3.7,2.4 0.3,5.7 3.8,5.7",
    "0.3,0.4 3.6,0.4 1.8,2.6 3,2.6 3.8,3.6 3.8,4.8 3,5.7 0.3,5.7", "2.8,5.8 2.8,0.3 0.2,4.2 3.9,4.2",
    "3.6,0.4 0.6,0.4 0.4,2.8 2.8,2.6 3.8,3.4 3.8,4.9 3,5.7 0.3,5.7",
    "3.2,0.3 1.6,0.3 0.3,2 0.3,4.8 1,5.7 3,5.7 3.8,4.8 3.8,3.4 3,2.6 0.4,2.8", "0.3,0.4 3.8,0.4 1.5,5.8",
    "1,0.3 3,0.3 3.6,1 3.6,2 3,2.8 1,2.8 0.4,3.5 0.4,5 1,5.7 3,5.7 3.6,5 3.6,3.5 3,2.8/1,2.8 0.4,2 0.4,1 1,0.3",
    "3.7,3 1,3.2 0.2,2.4 0.2,1.1 1,0.3 3,0.3 3.8,1.2 3.8,3.8 2.2,5.8",
]


def glyph_strip():
    W, SLICE = 32, 31
    assert len(GLYPHS) == 64
    H = SLICE * len(GLYPHS)
    assert H // W + 2 == len(GLYPHS)
    ss = 8
    x0, sx = 6.5, 19.0 / 4      # design grid to pixels inside a slice
    y0, sy = 3.5, 23.0 / 6

    def draw(d, s):
        for k, strokes in enumerate(GLYPHS):
            for stroke in strokes.split("/"):
                pts = [tuple(map(float, p.split(","))) for p in stroke.split()]
                px = [((x0 + (4 - x) * sx) * s, (k * SLICE + y0 + y * sy) * s) for x, y in pts]
                width = int(2.4 * s)
                d.line(px, fill=255, width=width, joint="curve")
                for p in (px[0], px[-1]):
                    r = width / 2
                    d.ellipse([p[0] - r, p[1] - r, p[0] + r, p[1] + r], fill=255)

    ink = paint.shape_mask(H, W, draw, ss)
    halo = np.zeros_like(ink)
    for k in range(len(GLYPHS)):     # glow per slice, so no slice bleeds into its neighbours
        rows = slice(k * SLICE, (k + 1) * SLICE)
        halo[rows] = blur(ink[rows], 1.6)
    alpha = np.clip(np.maximum(ink, halo * 0.55), 0, 1)
    # Nothing may touch a slice's first or last row, where filtering mixes in the neighbour.
    row = np.arange(H) % SLICE + 0.5
    alpha *= smoothstep(0.5, 2.0, np.minimum(row, SLICE - row))[:, None]
    img = np.concatenate([np.ones((H, W, 3)), alpha[..., None]], -1)
    paint.save_png(img, out("40.png"))


# ------------------------------------------------------------------ 58, 59, 60: glass ball
BALL_R = 508 / 1024      # the ball's radius as a fraction of its square


def ball_coords(n):
    yy, xx = paint.grid(n, n)
    x, y = xx / n - 0.5, yy / n - 0.5
    return x, y, np.hypot(x, y) / BALL_R


def highlight():
    n = 512
    x, y, r = ball_coords(n)
    inside = 1 - smoothstep(0.985, 1.0, r)
    # A curved window reflection high on the left, following the ball's curvature.
    ang = np.arctan2(y, x)
    window = smoothstep(0.58, 0.68, r) * (1 - smoothstep(0.86, 0.93, r))
    window *= np.exp(-((ang + 2.25) / 0.42) ** 2)
    window *= 0.55 + 0.45 * np.cos(np.clip((ang + 2.25) * 9, -np.pi, np.pi)) ** 2   # mullions
    # A hot specular spot with its bloom.
    d_spot = np.hypot(x + 0.16, y + 0.20)
    spot = np.exp(-(d_spot / 0.018) ** 2) + 0.35 * np.exp(-d_spot / 0.05)
    # A broad sheen over the upper half and a faint caustic crescent low on the right.
    sheen = 0.10 * smoothstep(0.1, -0.35, y) * (1 - r ** 2)
    crescent = smoothstep(0.80, 0.90, r) * (1 - smoothstep(0.93, 0.985, r))
    crescent *= np.exp(-((ang - 0.9) / 0.55) ** 2) * 0.35
    alpha = np.clip(window * 0.6 + spot + sheen + crescent, 0, 1) * inside
    colour = np.ones((n, n, 3))
    colour = lerp(colour, rgb("#fff1d8"), (crescent > 0.02)[..., None] * 0.8)
    paint.save_png(np.concatenate([colour, alpha[..., None]], -1), out("58.png"))


def rim():
    n = 512
    x, y, r = ball_coords(n)
    inside = 1 - smoothstep(0.99, 1.0, r)
    # Fresnel: the glass darkens and takes a cool tint towards its edge, more at the bottom.
    dark = smoothstep(0.72, 1.0, r) ** 1.6 * (0.55 + 0.25 * smoothstep(-0.3, 0.4, y))
    outline = np.exp(-((r - 0.975) / 0.012) ** 2)
    lit = 0.35 + 0.65 * smoothstep(0.3, -0.45, x + y)          # brighter towards the light
    premul = np.zeros((n, n, 4))
    premul[..., :3] = rgb("#0a1220") * dark[..., None]
    premul[..., 3] = dark
    bright = outline * lit * 0.85
    premul[..., :3] = premul[..., :3] * (1 - bright[..., None]) + rgb("#eaf4ff") * bright[..., None]
    premul[..., 3] = premul[..., 3] * (1 - bright) + bright
    premul *= inside[..., None]
    paint.save_png(paint.unpremultiply(premul), out("59.png"))


def shadow():
    w, h = 512, 256
    yy, xx = paint.grid(h, w)
    bx = -230.4 + xx / w * (232.9 + 230.4)           # ball units
    by = -185.61 - yy / h * (372.19 - 185.61)
    contact = np.exp(-((bx / 150) ** 2 + ((by + 258) / 16) ** 2))
    ambient = np.exp(-((bx / 215) ** 2 + ((by + 262) / 42) ** 2) * 1.5)
    density = np.clip(0.75 * contact + 0.45 * ambient, 0, 0.85)
    density *= smoothstep(251, 256, np.hypot(bx, by))  # the ball covers the rest
    density *= 1 - smoothstep(0.9, 1.0, np.abs(xx / w - 0.5) * 2)
    density *= 1 - smoothstep(0.85, 1.0, yy / h)
    img = np.concatenate([np.zeros((h, w, 3)), density[..., None]], -1)
    paint.save_png(img, out("60.png"))


# ------------------------------------------------------------------ 62: distortion map
def distortion():
    rng = np.random.default_rng(62)
    n = 256
    fields = [paint.fbm(rng, n, n, 32, 32, 3, 0.6, tile=True) for _ in range(2)]
    du, dv = (np.clip(np.round(f / (2.5 * f.std()) * 127), -127, 127).astype(np.int8) for f in fields)
    texels = np.stack([du, dv], -1)          # V8U8: du in the low byte, dv in the high byte
    paint.write_dds(out("62.dds"), n, n, paint.DDS_V8U8, texels.tobytes())


if __name__ == "__main__":
    if len(sys.argv) > 1:
        OUT = os.path.join(sys.argv[1], "DDS")
    os.makedirs(OUT, exist_ok=True)
    for make in (backdrop, flame, noise, glyph_strip, highlight, rim, shadow, distortion):
        make()
    print("light items written to", OUT)
