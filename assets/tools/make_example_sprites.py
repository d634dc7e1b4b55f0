#!/usr/bin/env python3
"""Writes the sprites, meshes, brushes and bump maps of the example scenes into
assets/examples/<scene>/ (RGBA PNG unless said otherwise; white sprites take the object's colour):

   sky_effects/god_ray.png     64x256   a soft light shaft, brightest at the top
   sky_effects/fog.png         256x256  a frayed patch of mist
   sky_effects/lightning.png   256x512  a forked bolt from the top edge to the bottom edge, with its glow
   sky_effects/sparkle.png     64x64    a four-pointed glint
   glass_ball/snowflake.png    32x32    a soft flake
   flame/ember.png             32x32    a glowing spark: a hot core in a soft halo
   flame/fire_glow.png         128x128  the fire's light: a wide soft disc, brightest in the middle
   garden/tulip_red.png, garden/tulip_yellow.png, garden/daisy.png
                               160x400  a flower on its stem; the stem's foot is the bottom edge
   garden/birdhouse.png        200x440  a birdhouse on its post
   garden/monarch_wings.png, garden/sulphur_wings.png
                               256x256  the module's butterfly wings at the size they are seen,
                                        with smooth edges
   garden/watering_can.png     256x192
   clock/plant.png             320x320  a potted plant's arching leaves, rising from the middle of the bottom edge
   clock/mote.png              16x16    a speck of dust: a soft dot
   falling_leaves/leaf.x                a leaf surface (6 x 6 vertices), cupped along its midrib
   falling_leaves/maple_leaf.png, falling_leaves/birch_leaf.png   256x256
   fake_lake/lake_ripples.dds  512x256  V8U8 bump map of wind ripples in perspective (tiled once)
   brush_effects/*.dds         256x256  A8 brushes: lamp_glow, screen_flicker, neon_sign (the sign
                                        and its mirror image in the water), canal_water (where the
                                        reflection and the waves act)

usage: make_example_sprites.py     Deterministic: fixed seeds, numpy and PIL only.
"""
import os

import numpy as np

import paint
from make_example_art import LAMPS, NEON_HALF, WATERLINE, canal_layout, H as PICTURE_H, W as PICTURE_W
from paint import blur, lerp, rgb, smoothstep
from xmesh import x_file

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")


def path(scene, name):
    folder = os.path.join(EXAMPLES, scene)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


def save_premultiplied(p, scene, name, ss=1):
    if ss > 1:
        p = paint.downsample(p, ss)
    paint.save_png(paint.unpremultiply(p), path(scene, name))


# ---------------------------------------------------------------- sky effects
def god_ray():
    h, w = 256, 64
    yy, xx = paint.grid(h, w)
    across = np.exp(-((xx / w - 0.5) / 0.2) ** 2) * (1 - smoothstep(0.35, 0.5, np.abs(xx / w - 0.5)))
    along = smoothstep(0, 0.08, yy / h) * (1 - smoothstep(0.2, 1.0, yy / h)) ** 1.3
    img = np.concatenate([np.ones((h, w, 3)), (across * along * 0.8)[..., None]], -1)
    paint.save_png(img, path("sky_effects", "god_ray.png"))


def fog():
    rng = np.random.default_rng(301)
    n = 256
    yy, xx = paint.grid(n, n)
    r = np.hypot(xx / n - 0.5, (yy / n - 0.5) * 1.4) * 2
    detail = paint.fbm(rng, n, n, 4, 4, 5, 0.55, tile=True)
    alpha = np.clip((1 - smoothstep(0.2, 1.0, r + 0.35 * detail)) * (0.75 + 0.25 * detail), 0, 1)
    colour = lerp(rgb("#d8dce8"), rgb("#ffffff"), (0.5 + 0.5 * detail)[..., None])
    paint.save_png(np.concatenate([colour, alpha[..., None]], -1), path("sky_effects", "fog.png"))


def lightning():
    """A forked bolt from the top edge (inside the cloud) down to the bottom edge (where it
    strikes), with its glow; the top fades into the cloud."""
    rng = np.random.default_rng(302)
    h, w = 512, 256

    def branch(d, s, x, y, length, width, depth):
        pts = [(x, y)]
        end = min(h + 4.0, y + length)
        while y < end:
            x = float(np.clip(x + rng.normal(0, 8), 16, w - 16))
            y += rng.uniform(10, 22)
            pts.append((x, min(y, end)))
            if depth < 2 and y < end - 60 and rng.random() < 0.1:
                branch(d, s, x, y, length * rng.uniform(0.15, 0.35), width * 0.5, depth + 1)
        taper = max(1, int(width * s))
        d.line([(px * s, py * s) for px, py in pts], fill=255, width=taper, joint="curve")

    core = paint.shape_mask(h, w, lambda d, s: branch(d, s, w / 2, -4.0, h + 8, 5.0, 0), 4)
    halo = np.clip(blur(core, 4) * 3 + blur(core, 16) * 2.5, 0, 1)
    yy, _ = paint.grid(h, w)
    alpha = np.clip(core + halo * 0.6, 0, 1) * smoothstep(0, 0.12 * h, yy)
    colour = lerp(rgb("#8aa8ff"), rgb("#ffffff"), np.clip(core + 0.3 * halo, 0, 1)[..., None])
    paint.save_png(np.concatenate([colour, alpha[..., None]], -1), path("sky_effects", "lightning.png"))


def sparkle():
    n = 64
    yy, xx = paint.grid(n, n)
    x, y = xx / n - 0.5, yy / n - 0.5
    r = np.hypot(x, y)
    rays = (np.exp(-np.abs(x) / 0.012) * np.exp(-np.abs(y) / 0.16)
            + np.exp(-np.abs(y) / 0.012) * np.exp(-np.abs(x) / 0.16))
    alpha = np.clip(rays + np.exp(-r / 0.05), 0, 1) * (1 - smoothstep(0.4, 0.5, r))
    paint.save_png(np.concatenate([np.ones((n, n, 3)), alpha[..., None]], -1), path("sky_effects", "sparkle.png"))


# ---------------------------------------------------------------- flame
def radial_sprite(scene, name, n, falloff):
    """A white sprite whose alpha is falloff(r), r = distance from the centre in half-widths."""
    yy, xx = paint.grid(n, n)
    r = np.hypot(xx - n / 2, yy - n / 2) / (n / 2)
    alpha = np.clip(falloff(r), 0, 1) * (1 - smoothstep(0.9, 1.0, r))
    paint.save_png(np.concatenate([np.ones((n, n, 3)), alpha[..., None]], -1), path(scene, name))


def ember():
    radial_sprite("flame", "ember.png", 32, lambda r: np.exp(-(r / 0.28) ** 2) + 0.3 * np.exp(-(r / 0.6) ** 2))


def fire_glow():
    # Round, since the patches that carry it turn slowly; light falls off softly with distance.
    radial_sprite("flame", "fire_glow.png", 128, lambda r: 1 / (1 + (r / 0.3) ** 2) - 0.09)


# ---------------------------------------------------------------- glass ball
def snowflake():
    n = 32
    yy, xx = paint.grid(n, n)
    r = np.hypot(xx - n / 2, yy - n / 2) / (n / 2)
    alpha = np.clip(np.exp(-(r / 0.45) ** 2) * 1.2, 0, 1) * (1 - smoothstep(0.85, 1.0, r))
    paint.save_png(np.concatenate([np.ones((n, n, 3)), alpha[..., None]], -1), path("glass_ball", "snowflake.png"))


# ---------------------------------------------------------------- garden
FW, FH, SS = 160, 400, 4        # flower sprites, supersampled


def shape(draw, h=FH, w=FW):
    """Supersampled coverage at the sprite's supersampled size; draw gets sprite pixels x scale."""
    return paint.shape_mask(h * SS, w * SS, lambda d, s: draw(d, s * SS), 1)


def ellipse_points(cx, cy, rx, ry, angle, k, n=24):
    t = np.linspace(0, 2 * np.pi, n, endpoint=False)
    x, y = rx * np.cos(t), ry * np.sin(t)
    c, s = np.cos(angle), np.sin(angle)
    return [((cx + x_ * c - y_ * s) * k, (cy + x_ * s + y_ * c) * k) for x_, y_ in zip(x, y)]


def stem_with_leaves(rng, p, top):
    """A green stem from the bottom centre up to row top, with two long leaves at its foot."""
    p = paint.over(p, rgb("#3f7a2e"), shape(lambda d, k: d.line([(FW / 2 * k, FH * k), (FW / 2 * k, top * k)], fill=255, width=int(7 * k))))

    def leaves(d, k):
        for side in (-1, 1):
            tip = (FW / 2 + side * rng.uniform(45, 65), FH * rng.uniform(0.45, 0.6))
            d.polygon([(FW / 2 * k, FH * k), ((FW / 2 + side * 26) * k, FH * 0.78 * k), (tip[0] * k, tip[1] * k),
                       ((FW / 2 + side * 6) * k, FH * 0.8 * k)], fill=255)
    yy, xx = paint.grid(FH * SS, FW * SS)
    green = lerp(rgb("#2f6a24"), rgb("#6aa84a"), (0.2 + 0.7 * smoothstep(0.5, 1.0, xx / (FW * SS)))[..., None])
    return paint.over(p, green, shape(leaves))


def tulip(name, dark, light):
    rng = np.random.default_rng(311)
    p = np.zeros((FH * SS, FW * SS, 4))
    p = stem_with_leaves(rng, p, FH * 0.2)
    yy, xx = paint.grid(FH * SS, FW * SS)
    cx, cy = FW / 2, FH * 0.16
    shade = lerp(dark, light, smoothstep(cy + 40, cy - 50, yy / SS)[..., None])
    for dx, angle, rx in ((-20, -0.25, 22), (20, 0.25, 22), (0, 0, 26)):     # back petals, then the front one
        petal = shape(lambda d, k: d.polygon(ellipse_points(cx + dx, cy, rx, 46, angle, k), fill=255))
        tip = shape(lambda d, k: d.polygon([((cx + dx - rx * 0.8) * k, (cy - 20) * k), ((cx + dx + angle * 40) * k, (cy - 62) * k),
                                            ((cx + dx + rx * 0.8) * k, (cy - 20) * k)], fill=255))
        edge = np.clip(blur(petal, 6) - 0.5, 0, 0.5) * 0.3
        p = paint.over(p, shade * (0.85 + 0.3 * (dx == 0)) + edge[..., None], np.maximum(petal, tip))
    save_premultiplied(p, "garden", name, SS)


def daisy():
    rng = np.random.default_rng(312)
    p = np.zeros((FH * SS, FW * SS, 4))
    p = stem_with_leaves(rng, p, FH * 0.17)
    cx, cy = FW / 2, FH * 0.15

    def petals(d, k):
        for a in np.linspace(0, 2 * np.pi, 18, endpoint=False):
            r = 34
            px, py = cx + r * np.cos(a), cy + r * np.sin(a) * 0.75
            d.polygon(ellipse_points(px, py, 26, 7, np.arctan2(np.sin(a) * 0.75, np.cos(a)), k, 16), fill=255)
    ring = shape(petals)
    yy, xx = paint.grid(FH * SS, FW * SS)
    white = lerp(rgb("#e8e4f0"), rgb("#ffffff"), smoothstep(cy * SS + 40 * SS, cy * SS - 40 * SS, yy)[..., None])
    p = paint.over(p, white, ring)
    disc = shape(lambda d, k: d.ellipse([(cx - 16) * k, (cy - 13) * k, (cx + 16) * k, (cy + 13) * k], fill=255))
    p = paint.over(p, lerp(rgb("#e89a10"), rgb("#ffd040"), smoothstep(cy * SS + 10 * SS, cy * SS - 12 * SS, yy)[..., None]), disc)
    save_premultiplied(p, "garden", "daisy.png", SS)


def birdhouse():
    w, h = 200, 440
    p = np.zeros((h * SS, w * SS, 4))
    yy, xx = paint.grid(h * SS, w * SS)
    lit = lambda base: lerp(base * 1.15, base * 0.7, smoothstep(0, w * SS, xx)[..., None])
    post = shape(lambda d, k: d.rectangle([(w / 2 - 10) * k, 180 * k, (w / 2 + 10) * k, h * k], fill=255), h, w)
    p = paint.over(p, lit(rgb("#6a4a30")), post)
    body = shape(lambda d, k: d.rectangle([30 * k, 80 * k, 170 * k, 200 * k], fill=255), h, w)
    p = paint.over(p, lit(rgb("#c89a5a")), body)
    roof = shape(lambda d, k: d.polygon([(12 * k, 92 * k), (100 * k, 10 * k), (188 * k, 92 * k), (176 * k, 100 * k),
                                         (100 * k, 28 * k), (24 * k, 100 * k)], fill=255), h, w)
    p = paint.over(p, lit(rgb("#8a2a22")), roof)
    gable = shape(lambda d, k: d.polygon([(30 * k, 80 * k), (100 * k, 28 * k), (170 * k, 80 * k)], fill=255), h, w)
    p = paint.over(p, lit(rgb("#b88a4a")), gable)
    hole = shape(lambda d, k: d.ellipse([82 * k, 100 * k, 118 * k, 136 * k], fill=255), h, w)
    p = paint.over(p, rgb("#1a120c"), hole)
    perch = shape(lambda d, k: d.rectangle([96 * k, 150 * k, 104 * k, 172 * k], fill=255), h, w)
    p = paint.over(p, rgb("#4a3020"), perch)
    save_premultiplied(p, "garden", "birdhouse.png", SS)


def watering_can():
    w, h = 256, 192
    p = np.zeros((h * SS, w * SS, 4))
    yy, xx = paint.grid(h * SS, w * SS)
    metal = lerp(rgb("#4aa07a"), rgb("#1e5a44"), smoothstep(0.2, 0.9, xx / (w * SS))[..., None])
    metal = metal + np.exp(-((xx / (w * SS) - 0.3) / 0.05) ** 2)[..., None] * 0.25
    handle = shape(lambda d, k: d.arc([50 * k, 20 * k, 150 * k, 120 * k], 180, 360, fill=255, width=int(12 * k)), h, w)
    p = paint.over(p, rgb("#2a6a50"), handle)
    spout = shape(lambda d, k: d.line([(140 * k, 150 * k), (232 * k, 64 * k)], fill=255, width=int(14 * k)), h, w)
    p = paint.over(p, metal, spout)
    rose = shape(lambda d, k: d.ellipse([220 * k, 46 * k, 252 * k, 78 * k], fill=255), h, w)
    p = paint.over(p, rgb("#2a7a5a"), rose)
    body = shape(lambda d, k: d.rounded_rectangle([40 * k, 70 * k, 160 * k, 188 * k], radius=18 * k, fill=255), h, w)
    p = paint.over(p, metal, body)
    save_premultiplied(p, "garden", "watering_can.png", SS)


def garden_wings():
    """The resource module's wing pictures (512x512, alpha in a few steps) halved with a softened
    edge: a butterfly is seen a couple of hundred pixels wide, where the full-size picture's
    stepped outline flickers as the wings beat."""
    from PIL import Image
    module = os.path.join(HERE, "..", "modules", "common_res.dll", "DDS")
    for number, name in ((64, "monarch_wings.png"), (67, "sulphur_wings.png")):
        src = np.asarray(Image.open(os.path.join(module, f"{number}.png")).convert("RGBA"), np.float64) / 255
        a = blur(src[..., 3], 1.2)
        p = np.concatenate([src[..., :3] * a[..., None], a[..., None]], -1)
        p = paint.downsample(p, 2)
        # Colour for the see-through texels from their neighbours, so filtering shows no dark rim.
        spread = blur(p, 3)
        straight = paint.unpremultiply(p)
        filled = np.where(p[..., 3:] > 1e-3, straight[..., :3], spread[..., :3] / np.maximum(spread[..., 3:], 1e-4))
        paint.save_png(np.concatenate([np.clip(filled, 0, 1), p[..., 3:]], -1), path("garden", name))


# ---------------------------------------------------------------- clock
def plant():
    """Long leaves arching out of the pot: each a curved blade, darker underneath, lighter along
    its top edge and at its tip, with a pale midrib; the ones behind are darker."""
    rng = np.random.default_rng(341)
    n = 320
    p = np.zeros((n * SS, n * SS, 4))
    yy, xx = paint.grid(n * SS, n * SS)
    foot = (n / 2, n - 2.0)
    leaves = sorted(((rng.uniform(-1.25, 1.25), rng.uniform(150, 250), rng.uniform(0.6, 1.0)) for _ in range(13)),
                    key=lambda leaf: leaf[2])
    for lean, length, near in leaves:
        t = np.linspace(0, 1, 40)
        angle = -np.pi / 2 + lean * (0.25 + 0.75 * t) + 0.9 * lean * t ** 2   # arching outwards, tips bowing
        step = length / len(t)
        xs = foot[0] + np.cumsum(np.cos(angle) * step) + lean * 6
        ys = foot[1] + np.cumsum(np.sin(angle) * step)
        half = 11 * np.sin(np.pi * np.clip(t * 0.95 + 0.05, 0, 1)) ** 0.7 * (0.8 + 0.3 * near)
        nx, ny = -np.sin(angle), np.cos(angle)
        upper = [((x + w * a) * SS, (y + w * b) * SS) for x, y, w, a, b in zip(xs, ys, half, nx, ny)]
        lower = [((x - w * a) * SS, (y - w * b) * SS) for x, y, w, a, b in zip(xs[::-1], ys[::-1], half[::-1], nx[::-1], ny[::-1])]
        blade = paint.shape_mask(n * SS, n * SS, lambda d, k: d.polygon(upper + lower, fill=255), 1)
        rib = paint.shape_mask(n * SS, n * SS, lambda d, k: d.line([(x * SS, y * SS) for x, y in zip(xs, ys)], fill=255, width=SS), 1)
        side = paint.shape_mask(n * SS, n * SS, lambda d, k: d.polygon(upper + [(x * SS, y * SS) for x, y in zip(xs[::-1], ys[::-1])], fill=255), 1)
        reach = np.clip(np.hypot(xx / SS - foot[0], yy / SS - foot[1]) / length, 0, 1)
        colour = lerp(rgb("#1c3a18"), rgb("#4c8a34"), (0.3 + 0.5 * reach)[..., None]) * (0.65 + 0.35 * near)
        colour = colour + side[..., None] * rgb("#2a4a14") * 0.6 + rib[..., None] * rgb("#8ab860") * 0.35
        p = paint.over(p, colour, blade)
    save_premultiplied(p, "clock", "plant.png", SS)


def mote():
    radial_sprite("clock", "mote.png", 16, lambda r: np.exp(-(r / 0.4) ** 2))


# ---------------------------------------------------------------- falling leaves
def leaf_mesh():
    n = 6
    positions, uvs, faces = [], [], []
    for j in range(n):
        for i in range(n):
            x, y = i / (n - 1) * 2 - 1, j / (n - 1) * 2 - 1
            positions.append((x, y, 0.2 * x * x - 0.12 * y))     # cupped along the midrib, tip curling
            uvs.append(((x + 1) / 2, (y + 1) / 2))
    for j in range(n - 1):
        for i in range(n - 1):
            a = j * n + i
            faces += [(a, a + 1, a + n + 1), (a, a + n + 1, a + n)]
    with open(path("falling_leaves", "leaf.x"), "w") as f:
        f.write(x_file(positions, [(0, 0, -1)] * len(positions), uvs, faces))


def leaf_picture(name, outline, colours, seed):
    rng = np.random.default_rng(seed)
    n = 256
    p = np.zeros((n * SS, n * SS, 4))
    yy, xx = paint.grid(n * SS, n * SS)
    blade = paint.shape_mask(n * SS, n * SS, lambda d, s: d.polygon([(x * s * SS, y * s * SS) for x, y in outline], fill=255), 1)
    cx, cy = n / 2 * SS, n * 0.62 * SS
    ang = np.arctan2(yy - cy, xx - cx)
    veins = sum(np.exp(-((np.angle(np.exp(1j * (ang - a))) * np.hypot(yy - cy, xx - cx)) / (1.2 * SS)) ** 2)
                for a in np.linspace(-np.pi / 2 - 1.3, -np.pi / 2 + 1.3, 5))
    mottle = paint.fbm(rng, n * SS, n * SS, 6, 6, 4) * 0.5 + 0.5
    colour = lerp(colours[0], colours[1], (0.3 + 0.6 * mottle)[..., None])
    colour = lerp(colour, colours[2], smoothstep(0.6, 0.9, mottle)[..., None] * 0.6)
    colour = colour * (1 - 0.3 * np.clip(veins, 0, 1))[..., None]
    p = paint.over(p, colour, blade)
    stem = paint.shape_mask(n * SS, n * SS, lambda d, s: d.line([(n / 2 * s * SS, n * 0.62 * s * SS), (n / 2 * s * SS, (n - 4) * s * SS)],
                                                                fill=255, width=int(5 * s * SS)), 1)
    p = paint.over(p, colours[0] * 0.6, stem)
    save_premultiplied(p, "falling_leaves", name, SS)


def maple_outline():
    """Five pointed lobes with a few teeth each, around a centre low in the picture, and a notch
    at the stem."""
    cx, cy = 128, 150
    lobes = [(-190, 72), (-140, 100), (-90, 120), (-40, 100), (10, 72), (90, 22)]
    pts = []
    for k, (deg, r) in enumerate(lobes):
        a = np.radians(deg)
        if k:
            mid = (a + np.radians(lobes[k - 1][0])) / 2
            pts.append((cx + 38 * np.cos(mid), cy + 38 * np.sin(mid)))           # the notch
        teeth = ((0.0, 1.0),) if r < 30 else ((-0.3, 0.62), (-0.2, 0.75), (-0.08, 0.8), (0.0, 1.0), (0.08, 0.8), (0.2, 0.75), (0.3, 0.62))
        for t, rr in teeth:
            pts.append((cx + r * rr * np.cos(a + t), cy + r * rr * np.sin(a + t)))
    return pts


def birch_outline():
    pts = []
    for t in np.linspace(0, 2 * np.pi, 72, endpoint=False):
        x = np.sin(t) * 72 * (1 - 0.25 * np.cos(t))
        y = -np.cos(t) * 100
        tooth = 4 * (1 + np.sin(t * 24)) * (abs(np.sin(t)) > 0.2)
        r = np.hypot(x, y)
        pts.append((128 + x * (1 + tooth / max(r, 1)), 130 + y * (1 + tooth / max(r, 1))))
    return pts


# ---------------------------------------------------------------- fake lake
def lake_ripples():
    """Wind ripples on the lake seen in perspective, for a bump tiling of one: row 0 lies on the
    horizon, the last row at the lake's near edge. Each texel holds the water's slope across and
    along the view, which tilts the mirror image by about twice as much wherever the wave is: so
    the near water breaks the reflection into ripples and the far water, whose short waves are
    too fine to see, only stirs it in long calm streaks."""
    rng = np.random.default_rng(321)
    w, h = 512, 256
    lake_px = PICTURE_H * 0.375                     # the lake's height on the picture
    yy, xx = paint.grid(h, w)
    r = yy / h                                      # 0 on the horizon, 1 at the near edge
    z = 1 / (r + 0.025)                             # distance, 1 at the near edge
    x_across = (xx / w - 0.5) * (PICTURE_W / lake_px)
    gx, gz = x_across * z, z                        # the water's own plane
    gusts = paint.lattice(rng)
    wind = 0.45 + 0.55 * smoothstep(-0.4, 0.5, paint.fbm_at(gusts, gx * 0.35, gz * 0.12, 3))
    du, dv = np.zeros((h, w)), np.zeros((h, w))
    texel_x, texel_y = PICTURE_W / w, lake_px / h
    for length in np.exp(rng.uniform(np.log(0.02), np.log(0.5), 96)):
        angle = rng.normal(0, 0.3)                  # mostly running towards the shore
        k = 2 * np.pi / length
        kx, kz = k * np.sin(angle), k * np.cos(angle)
        phase = kx * gx + kz * gz + rng.uniform(0, 2 * np.pi)
        # How many texels one wave spans here; waves finer than a few texels are left out.
        fx = kx * z / lake_px * texel_x
        fy = (kx * x_across + kz) * z * z / lake_px * texel_y
        seen = smoothstep(4.0, 10.0, 2 * np.pi / np.maximum(np.hypot(fx, fy), 1e-6))
        slope = np.cos(phase) * seen * (length / 0.5) ** 0.15
        du += slope * np.sin(angle)
        dv += slope * np.cos(angle)
    du, dv = du * wind, dv * wind
    near = np.sqrt(np.mean(du[-32:] ** 2 + dv[-32:] ** 2))
    scale = 13 / near                               # at the near edge about 13 of 127
    texels = np.stack([np.clip(np.round(c * scale), -127, 127).astype(np.int8) for c in (du, dv)], -1)
    paint.write_dds(path("fake_lake", "lake_ripples.dds"), w, h, paint.DDS_V8U8, texels.tobytes())


# ---------------------------------------------------------------- brush effects
def brush(name, alpha):
    """A 256 x 256 brush over the whole picture: alpha as a function of picture pixels (y, x)."""
    n = 256
    yy, xx = paint.grid(n, n)
    a = alpha(yy / n * PICTURE_H, xx / n * PICTURE_W)
    values = np.clip(np.round(np.clip(a, 0, 1) * 255), 0, 255).astype(np.uint8)
    paint.write_dds(path("brush_effects", name), n, n, paint.DDS_A8, values.tobytes())


def soft_box(y, x, cy, cx, half_h, half_w, feather):
    dx = np.clip(np.abs(x - cx) - half_w, 0, None)
    dy = np.clip(np.abs(y - cy) - half_h, 0, None)
    return 1 - smoothstep(0, feather, np.hypot(dx, dy))


def brushes():
    _, _, screens, (nx, ny) = canal_layout()
    water = WATERLINE * PICTURE_H
    sign = lambda y, x: soft_box(y, x, ny, nx, NEON_HALF[1], NEON_HALF[0], 40)
    brush("lamp_glow.dds", lambda y, x: sum(np.exp(-((np.hypot(y - ly, x - lx)) / 70) ** 2) for lx, ly in LAMPS))
    brush("screen_flicker.dds", lambda y, x: sum(soft_box(y, x, sy, sx, 24, 16, 30) for sx, sy in screens))
    # The sign and, a little weaker, its mirror image in the water: the reflection blinks with it.
    brush("neon_sign.dds", lambda y, x: np.clip(sign(y, x) + 0.8 * sign(2 * water - y, x), 0, 1))
    brush("canal_water.dds", lambda y, x: smoothstep(water - 2, water + 14, y) * lerp(0.45, 0.25, smoothstep(water, PICTURE_H, y)))


if __name__ == "__main__":
    god_ray()
    fog()
    lightning()
    sparkle()
    ember()
    fire_glow()
    snowflake()
    tulip("tulip_red.png", rgb("#a8101a"), rgb("#ff5a4a"))
    tulip("tulip_yellow.png", rgb("#d08a10"), rgb("#ffe46a"))
    daisy()
    birdhouse()
    watering_can()
    garden_wings()
    plant()
    mote()
    leaf_mesh()
    leaf_picture("maple_leaf.png", maple_outline(), (rgb("#9a1a0a"), rgb("#e8501a"), rgb("#ffb030")), 331)
    leaf_picture("birch_leaf.png", birch_outline(), (rgb("#a87a10"), rgb("#f0c030"), rgb("#fff080")), 332)
    lake_ripples()
    brushes()
    print("example sprites written to", EXAMPLES)
