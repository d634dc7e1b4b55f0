#!/usr/bin/env python3
"""Paints the background pictures of the example scenes into assets/examples/<scene>/.

   fake_lake/mountain_lake.jpg     dawn over snowy mountains; the horizon sits at 62.5 % of the
                                   height, where the fake lake's default lake height puts it
   underwater/seabed.jpg           a sunlit seabed: sand ripples, rocks, kelp, light from above
   flame/campfire_night.jpg        a starry night by a lake shore; a ring of stones and logs at the
                                   bottom centre, where the flame light's fire stands, and the
                                   meadow and stones lit by it
   glass_ball/winter_village.jpg   a snowy village at dusk with lit windows (seen inside the ball)
   falling_code/night_city.jpg     a dark green-tinted skyline at night
   sky_effects/evening_sky.jpg     an evening sea under towering clouds: sun behind clouds on the
                                   left, a storm on the right, mist over the headlands
   garden/garden.jpg               a summer garden: lawn, hedge, trees, a path, a flower bed under
                                   low foliage, shadows where the birdhouse and watering can stand
   falling_leaves/autumn_park.jpg  an autumn avenue of orange trees in warm light
   clock/study_wall.jpg            a calm sage wall above a desk, with the clock's shadow at the
                                   place the clock hangs, a glowing lamp, books and a potted
                                   plant (its leaves from clock/plant.png of make_example_sprites.py)
   brush_effects/canal_night.jpg   houses along a canal at night: lit windows, street lamps, a
                                   neon sign and dark water

All 1920x1080 JPEG. usage: make_example_art.py [SCENE...]   (default: all)
Deterministic: each picture has its own seed; numpy and PIL only.
"""
import os
import sys

import numpy as np
from PIL import Image

import paint
from paint import blur, glow, lerp, rgb, smoothstep

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")
W, H = 1920, 1080


def save(img, scene, name, rng, quality=85):
    folder = os.path.join(EXAMPLES, scene)
    os.makedirs(folder, exist_ok=True)
    paint.save_jpeg(img, os.path.join(folder, name), rng, quality=quality)


def vignette(img, strength=0.3, cy=0.5):
    yy, xx = paint.grid(H, W)
    v = 1 - strength * (((xx - W / 2) / (W / 2)) ** 2 * 0.8 + ((yy - H * cy) / (H * 0.7)) ** 2)
    return img * np.clip(v, 0.4, 1)[..., None]


def shade_ridge(rng, img, top, colour, haze_colour, haze, light_side=1.0, snow=0.0, lit_colour=None):
    """Paints a mountain range under the crest row top. A flank faces the way the crest falls
    above it, judged over a width that grows with the distance below the crest (a peak's flanks
    spread as they descend), so the light changes smoothly across and down each flank. Spurs and
    gullies run down the fall line; flanks turned to the light (light_side +1: light from the
    right) are brighter, snow lies on the upper slopes, haze thickens towards the foot."""
    yy, xx = paint.grid(H, W)
    mask = paint.below(H, W, top)
    drop = np.clip(yy - top[None, :], 0, None)
    slope = np.gradient(top)
    widths = 2.0 ** np.arange(1, 10)
    smoothed = np.stack([blur(slope[None, :], w)[0] for w in widths])
    level = np.clip(np.log2(2 + 0.8 * drop) - 1, 0, len(widths) - 1.001)
    k = np.floor(level).astype(int)
    f = level - k
    cols = np.broadcast_to(np.arange(W), (H, W))
    fall = np.tanh((smoothed[k, cols] * (1 - f) + smoothed[k + 1, cols] * f) * 4.0)
    # Spurs and gullies: ridged noise stretched along the fall line and carried sideways with it.
    rock = paint.lattice(rng)
    along = drop / 120
    across = (xx - 0.9 * fall * drop) / 26
    ridged = 1 - np.abs(paint.fbm_at(rock, across, along, 4, 0.55))
    ridged = blur(ridged, 1.2)
    facing = np.clip(fall * light_side + 0.5 * (ridged - 0.55) * (0.4 + 0.6 * np.abs(fall)), -1, 1)
    depth = np.clip(drop / max(1.0, float(np.mean(img.shape[0] - top))), 0, 1)
    shade = np.clip(1 + 0.55 * facing - 0.15 * (1 - ridged), 0.4, 1.6)
    body = colour * shade[..., None]
    if lit_colour is not None:
        body = lerp(body, lit_colour, np.clip(facing, 0, 1)[..., None] * 0.55)
    if snow:
        patches = paint.fbm_at(rock, xx / 90, yy / 60, 4)
        line = 70 + 50 * patches + 90 * (ridged - 0.5) + 40 * facing    # snow lies longest on spurs and sunny faces
        cover = smoothstep(line + 12, line - 12, drop) * snow
        snow_colour = lerp(rgb("#7f8cc0"), rgb("#fff2e6"), smoothstep(-0.7, 0.6, facing)[..., None])
        body = lerp(body, snow_colour, cover[..., None])
    body = lerp(body, haze_colour, np.clip(haze + 0.45 * smoothstep(0.15, 1, depth), 0, 1)[..., None])
    return img * (1 - mask[..., None]) + body * mask[..., None]


# ---------------------------------------------------------------- fake lake
def fake_lake():
    rng = np.random.default_rng(101)
    yy, xx = paint.grid(H, W)
    horizon = int(0.625 * H)
    sky = paint.vertical_gradient(H, W, [(0, rgb("#1b2a57")), (0.28, rgb("#4f6aa8")),
                                         (0.5, rgb("#d9a7a0")), (0.625, rgb("#ffd6a6")), (1, rgb("#ffd6a6"))])
    sun_x, sun_y = 0.70 * W, horizon - 120
    sky += glow(yy, xx, sun_y, sun_x, 380, 1.4)[..., None] * rgb("#ffb27a") * 0.45
    sky += glow(yy, xx, sun_y, sun_x, 90)[..., None] * rgb("#fff0d0") * 0.5
    streaks = paint.clouds(rng, H, W, 14, 3, cover=0.35) * smoothstep(0.05, 0.2, yy / H) * (1 - smoothstep(0.35, 0.52, yy / H))
    lit = np.clip(0.4 + glow(yy, xx, sun_y, sun_x, 700), 0, 1)[..., None]
    sky = lerp(sky, lerp(rgb("#8a6f9a"), rgb("#ffc2a0"), lit), streaks[..., None] * 0.6)
    img = sky
    air = rgb("#d9b4a8")
    far = paint.ridge_line(rng, W, horizon - 60, 300, 4)
    far -= 60 * np.exp(-((np.arange(W) - 0.3 * W) / 260) ** 2)
    far += 110 * np.exp(-((np.arange(W) - sun_x) / 180) ** 2)          # a pass for the sun
    img = shade_ridge(rng, img, far, rgb("#555b8e"), air, 0.2, 1, snow=0.85, lit_colour=rgb("#d89a8a"))
    mid = paint.ridge_line(rng, W, horizon - 15, 170, 7)
    img = shade_ridge(rng, img, mid, rgb("#28335a"), air, 0.1, 1, snow=0.12, lit_colour=rgb("#7a5a6e"))
    near = paint.ridge_line(rng, W, horizon + 2, 70, 10, sharp=False)
    img = shade_ridge(rng, img, near, rgb("#1f3338"), air, 0.08, 1)
    trees = paint.tree_line(rng, H, W, horizon + 2, 18, 55)
    img = lerp(img, rgb("#142624"), trees[..., None] * 0.95)
    rim = np.clip(trees - np.roll(trees, 2, axis=0), 0, 1) * glow(yy, xx, sun_y, sun_x, 420)
    img += rim[..., None] * rgb("#ffc890") * 0.5
    # The lake, for the still picture: the light replaces it with its own reflection.
    lake = paint.water_reflection(rng, img, horizon, ripple=0.6)
    t = ((np.arange(H - horizon) + 0.5) / (H - horizon))[:, None, None]
    lake = lake * (0.85 - 0.3 * t) + rgb("#15303c") * (0.15 + 0.3 * t)
    img = np.concatenate([img[:horizon], lake])
    img[horizon:horizon + 2] *= 0.8
    save(vignette(img, 0.25), "fake_lake", "mountain_lake.jpg", rng)


# ---------------------------------------------------------------- underwater
def kelp(rng, count, x_range, base_y, heights, width):
    """Mask of wavy kelp fronds rising from base_y."""
    def draw(d, s):
        for _ in range(count):
            x0 = rng.uniform(*x_range)
            h = rng.uniform(*heights)
            phase, sway = rng.uniform(0, 6.3), rng.uniform(15, 45)
            n = 40
            t = np.linspace(0, 1, n)
            xs = x0 + sway * np.sin(t * 5 + phase) * t
            ys = base_y - h * t
            half = width * (0.35 + 0.65 * np.sin(np.pi * np.clip(t * 1.1, 0, 1)) ** 0.6) * rng.uniform(0.7, 1.2)
            left = [((x - w) * s, y * s) for x, y, w in zip(xs, ys, half)]
            right = [((x + w) * s, y * s) for x, y, w in zip(xs[::-1], ys[::-1], half[::-1])]
            d.polygon(left + right, fill=255)
    return paint.shape_mask(H, W, draw, 3)


def underwater():
    rng = np.random.default_rng(102)
    yy, xx = paint.grid(H, W)
    img = paint.vertical_gradient(H, W, [(0, rgb("#3fb6c9")), (0.25, rgb("#1786a3")),
                                         (0.6, rgb("#0b5674")), (1, rgb("#06304a"))])
    # Light from the surface: a bright rippled ceiling and broad shafts fanning down.
    ceiling = (1 - smoothstep(0, 0.07 * H, yy)) * (0.6 + 0.4 * paint.fbm(rng, H, W, 6, 30, 3))
    img += ceiling[..., None] * rgb("#bff4ff") * 0.5
    angle = np.arctan2(xx - 0.42 * W, yy + 0.6 * H)
    shafts = np.clip(paint.noise1d(rng, 2000, 60, 3)[np.clip(((angle + 1.2) / 2.4 * 1999).astype(int), 0, 1999)], 0, 1)
    shafts *= (1 - smoothstep(0.1 * H, 0.85 * H, yy)) * 0.5
    img += blur(shafts, 6)[..., None] * rgb("#a8f0ff") * 0.45
    # Distant rocks in the blue haze.
    far = paint.ridge_line(rng, W, 0.70 * H, 160, 5, sharp=False)
    img = lerp(img, rgb("#0f5a72"), paint.below(H, W, far)[..., None] * 0.55)
    # Sand: rippled, lit by caustics, fading into the blue with distance.
    floor = 0.74 * H + 30 * paint.noise1d(rng, W, 3, 3)
    sand_mask = paint.below(H, W, floor, 3)
    depth = np.clip((yy - floor[None, :]) / (H - floor[None, :]), 0, 1)
    ripples = np.sin(xx * 0.045 + 8 * paint.fbm(rng, H, W, 8, 10, 3) + yy * 0.02) * 0.5 + 0.5
    caustic = 1 - np.abs(paint.fbm(rng, H, W, 14, 24, 3))
    caustic = smoothstep(0.9, 0.985, caustic) * 0.6
    sand = lerp(rgb("#6f8c80"), rgb("#d6c7a0"), (0.35 + 0.45 * depth + 0.12 * ripples)[..., None])
    sand += caustic[..., None] * rgb("#e8fff8") * (0.15 + 0.25 * depth)[..., None]
    sand = lerp(sand, rgb("#1a6a80"), (0.7 * (1 - depth) ** 1.5)[..., None])
    img = lerp(img, sand, sand_mask[..., None])
    # Rocks on the sand, lit from above.
    def rocks(d, s):
        for cx, cy, rx, ry in ((260, 880, 230, 120), (430, 930, 150, 90), (1560, 900, 260, 140),
                               (1760, 960, 170, 95), (1100, 960, 90, 45)):
            pts = []
            phases = rng.uniform(0, 6.3, 3)
            for a in np.linspace(0, 2 * np.pi, 60, endpoint=False):
                r = 1 + 0.09 * np.sin(2 * a + phases[0]) + 0.06 * np.sin(3 * a + phases[1]) + 0.03 * np.sin(5 * a + phases[2])
                pts.append(((cx + rx * r * np.cos(a)) * s, (cy + ry * r * np.sin(a) * (0.8 if np.sin(a) > 0 else 1.1)) * s))
            d.polygon(pts, fill=255)
    rock = paint.shape_mask(H, W, rocks, 3)
    top_light = np.clip(rock - np.roll(blur(rock, 10), 14, axis=0), 0, 1)
    rock_colour = lerp(rgb("#163c4c"), rgb("#4e7a7c"), (0.3 + 0.5 * paint.fbm(rng, H, W, 30, 50, 3) * 0.5 + 0.5 * top_light)[..., None])
    img = lerp(img, rock_colour, rock[..., None])
    # Kelp: far fronds hazy, near fronds dark green with light on one edge.
    img = lerp(img, rgb("#1d6a5a"), kelp(rng, 10, (0, W), 0.80 * H, (250, 520), 10)[..., None] * 0.5)
    near = kelp(rng, 7, (0, 0.22 * W), H + 20, (500, 900), 22) + kelp(rng, 6, (0.8 * W, W), H + 20, (450, 850), 22)
    near = np.clip(near, 0, 1)
    edge = np.clip(near - np.roll(near, 4, axis=1), 0, 1)
    img = lerp(img, rgb("#1f4a2a"), near[..., None] * 0.95)
    img += edge[..., None] * rgb("#8fd08a") * 0.35
    # Drifting specks.
    img += paint.stars(rng, H, W, 500, 1.0, 1.1)[..., None] * rgb("#cff6ff") * 0.35
    save(vignette(img, 0.35), "underwater", "seabed.jpg", rng)


# ---------------------------------------------------------------- flame
FIRE = (960, 1008)       # the foot of the flame light's fire on the picture (its flames stand there)


def firelight(yy, xx, reach, height=90.0):
    """Light of the fire on the ground: falls off with the distance on the ground, which the view
    foreshortens about four times in depth, softened by the flames' height above it."""
    fx, fy = FIRE
    d2 = (xx - fx) ** 2 + ((yy - fy) * 4.0) ** 2 + height ** 2
    return np.clip(reach ** 2 / d2, 0, 1.6)


def campfire():
    rng = np.random.default_rng(103)
    yy, xx = paint.grid(H, W)
    horizon = int(0.62 * H)
    fx, fy = FIRE
    img = paint.vertical_gradient(H, W, [(0, rgb("#03060f")), (0.35, rgb("#0a1226")),
                                         (0.62, rgb("#1a2340")), (1, rgb("#1a2340"))])
    band = np.exp(-(((yy - 0.9 * xx * 0.35) - 0.1 * H) / (0.12 * H)) ** 2) * paint.clouds(rng, H, W, 10, 20, 0.7)
    img += band[..., None] * rgb("#3a4470") * 0.25                     # the milky way
    img += paint.stars(rng, H, W, 900, 0.62, 1.0)[..., None] * rgb("#dfe8ff") * 0.9
    moon_x, moon_y = 0.80 * W, 0.16 * H
    img += glow(yy, xx, moon_y, moon_x, 160)[..., None] * rgb("#8fa0d0") * 0.35
    img = paint.over(img, rgb("#f2f0e0"), 1 - smoothstep(34, 37, np.hypot(yy - moon_y, xx - moon_x)))
    hills = paint.ridge_line(rng, W, horizon - 10, 110, 4, sharp=False)
    img = lerp(img, rgb("#0b1322"), paint.below(H, W, hills)[..., None])
    trees = paint.tree_line(rng, H, W, horizon + 4, 30, 90)
    img = lerp(img, rgb("#05080d"), trees[..., None])
    # A strip of lake with the moon's path on it.
    shore = horizon + 60.0
    lake = paint.below(H, W, np.full(W, horizon + 4.0)) * (1 - paint.below(H, W, np.full(W, shore), 2))
    glitter = smoothstep(0.55, 0.85, paint.fbm(rng, H, W, 200, 60, 2)) * np.exp(-((xx - moon_x) / 90) ** 2)
    img = lerp(img, rgb("#0c1630"), lake[..., None])
    img += (lake * glitter)[..., None] * rgb("#d0d8ff") * 0.8
    # The meadow: blades of grass (noise stretched upwards, finer with distance) in moonlight,
    # warmed by the fire; the far bank catches a little of its light too.
    ground = paint.below(H, W, np.full(W, shore), 2)
    depth = np.clip((yy - shore) / (H - shore), 0, 1)
    turf = paint.lattice(rng)
    blades = paint.fbm_at(turf, xx / 5, (yy - shore) / (10 + 30 * depth), 2) * 0.5 + 0.5
    tufts = paint.fbm(rng, H, W, 12, 40, 3) * 0.5 + 0.5
    grass = lerp(rgb("#06090a"), rgb("#182216"), (0.6 * tufts + (0.1 + 0.35 * depth) * (blades - 0.5) + 0.2)[..., None])
    lit = firelight(yy, xx, 260)
    grass += (lit * (0.7 + 0.5 * (blades - 0.5) + 0.3 * tufts))[..., None] * lerp(rgb("#c8501c"), rgb("#ffb060"), np.clip(lit - 0.3, 0, 1)[..., None]) * 0.8
    img = lerp(img, grass, ground[..., None])
    img += (glow(yy, xx, fy - 120, fx, 520, 1.4) * (1 - ground))[..., None] * rgb("#ff7a30") * 0.07
    # A ring of stones round the fire. Each is a lumpy dome lit from the fire at its centre: the
    # stones behind show their glowing inner faces, the ones in front only a rim of light on top,
    # and each throws a shadow away from the fire.
    stones = []
    for a in np.linspace(0, 2 * np.pi, 13, endpoint=False) + 0.2:
        cx, cy = fx + 255 * np.cos(a), fy + 46 * np.sin(a)
        near = 0.5 + 0.5 * np.sin(a)
        stones.append((a, cx, cy, rng.uniform(40, 56) * (0.9 + 0.25 * near), rng.uniform(26, 34) * (0.9 + 0.3 * near)))
    shadow = np.zeros((H, W))
    for a, cx, cy, rx, ry in stones:
        sx, sy = cx + 0.9 * rx * np.cos(a), cy + 0.5 * ry * np.sin(a) + 0.3 * ry
        shadow = np.maximum(shadow, 1 - smoothstep(0.5, 1.3, np.hypot((xx - sx) / (rx * 1.3), (yy - sy) / (ry * 0.7))))
    img = img * (1 - 0.75 * blur(shadow, 3))[..., None]
    grain = paint.fbm(rng, H, W, 120, 200, 4)
    for a, cx, cy, rx, ry in sorted(stones, key=lambda s: s[2]):          # far ones first
        phases = rng.uniform(0, 2 * np.pi, 3)
        ang = np.arctan2(yy - cy, xx - cx)
        bump = 1 + 0.1 * np.sin(2 * ang + phases[0]) + 0.06 * np.sin(3 * ang + phases[1]) + 0.03 * np.sin(5 * ang + phases[2])
        nx, ny = (xx - cx) / (rx * bump), (yy - cy) / (ry * bump)
        r2 = nx * nx + ny * ny
        inside = 1 - smoothstep(0.92, 1.0, np.sqrt(r2))
        if inside.max() <= 0:
            continue
        nz = np.sqrt(np.clip(1 - r2, 0, 1))
        up = -ny * 0.9 + 0.3 * nz                      # the dome is flatter than a ball
        to_fire = np.array([fx - cx, 110.0, -255 * np.sin(a)])      # (across, up, towards the viewer)
        to_fire /= np.linalg.norm(to_fire)
        lambert = np.clip(nx * to_fire[0] + up * to_fire[1] + nz * to_fire[2], 0, 1)
        moon = np.clip(0.5 * up + 0.4 * nz - 0.2 * nx, 0, 1)
        rough = 0.8 + 0.2 * grain
        colour = rgb("#26221f") * ((0.25 + 0.35 * moon) * rough)[..., None]
        colour = colour + (lambert ** 1.3 * rough)[..., None] * rgb("#ff9a50") * 0.85
        colour *= (0.55 + 0.45 * smoothstep(0.0, 0.5, nz))[..., None]         # dark crevice at the foot
        img = lerp(img, colour, inside[..., None])
    # Logs laid crosswise in the middle: charred bark, a glowing bed of embers where they meet.
    def logs(d, s):
        for x0, y0, x1, y1, width in ((fx - 190, fy + 26, fx + 110, fy - 22, 34), (fx + 200, fy + 22, fx - 100, fy - 26, 34),
                                      (fx - 70, fy + 40, fx + 60, fy - 34, 30)):
            d.line([(x0 * s, y0 * s), (x1 * s, y1 * s)], fill=255, width=int(width * s))
            for x, y in ((x0, y0), (x1, y1)):
                d.ellipse([(x - width / 2) * s, (y - width / 2) * s, (x + width / 2) * s, (y + width / 2) * s], fill=255)
    wood = paint.shape_mask(H, W, logs, 3)
    top_edge = np.clip(wood - np.roll(wood, 6, axis=0), 0, 1)
    bark = lerp(rgb("#0c0806"), rgb("#2a1a10"), (paint.fbm(rng, H, W, 90, 40, 3) * 0.5 + 0.5)[..., None])
    img = lerp(img, bark + (top_edge * firelight(yy, xx, 200))[..., None] * rgb("#ff8a40") * 0.5, wood[..., None])
    heat = np.exp(-(((xx - fx) / 140) ** 2 + ((yy - fy + 6) / 30) ** 2))
    cracks = smoothstep(0.5, 0.8, paint.fbm(rng, H, W, 60, 100, 3) * 0.5 + 0.5)
    img += (wood * heat * cracks)[..., None] * rgb("#ff5a10") * 1.2
    img += (heat * (1 - wood) * ground)[..., None] * rgb("#ff6a20") * 0.5
    save(vignette(img, 0.3), "flame", "campfire_night.jpg", rng)


# ---------------------------------------------------------------- glass ball
def houses(rng, img, base_y, xs, roof_colour, wall_colours, window_light, window_share=0.6):
    """Little gabled houses standing on base_y, with snow on the roofs and lit windows."""
    masks = []
    for x in xs:
        w, h = rng.uniform(120, 190), rng.uniform(90, 140)
        roof_h = w * rng.uniform(0.45, 0.6)
        wall = paint.shape_mask(H, W, lambda d, s: d.rectangle([x * s, (base_y - h) * s, (x + w) * s, base_y * s], fill=255), 2)
        roof = paint.shape_mask(H, W, lambda d, s: d.polygon([((x - 12) * s, (base_y - h) * s), ((x + w / 2) * s, (base_y - h - roof_h) * s),
                                                              ((x + w + 12) * s, (base_y - h) * s)], fill=255), 3)
        img = lerp(img, wall_colours[rng.integers(len(wall_colours))], wall[..., None])
        img = lerp(img, roof_colour, roof[..., None])
        for wx in np.arange(x + 18, x + w - 30, 46):
            for wy in (base_y - h + 22, base_y - h / 2 + 8):
                lit = rng.random() < window_share
                col = window_light if lit else rgb("#1c2336")
                win = paint.shape_mask(H, W, lambda d, s: d.rectangle([wx * s, wy * s, (wx + 24) * s, (wy + 30) * s], fill=255), 2)
                img = lerp(img, col, win[..., None])
                if lit:
                    yy, xx = paint.grid(H, W)
                    img += glow(yy, xx, wy + 15, wx + 12, 30)[..., None] * window_light * 0.08
        masks.append(roof)
    return img, masks


def winter_village():
    rng = np.random.default_rng(104)
    yy, xx = paint.grid(H, W)
    img = paint.vertical_gradient(H, W, [(0, rgb("#0f1640")), (0.4, rgb("#3a3f7a")),
                                         (0.62, rgb("#9a7fa8")), (0.7, rgb("#e0a8a0")), (1, rgb("#e0a8a0"))])
    img += paint.stars(rng, H, W, 250, 0.4, 1.0)[..., None] * rgb("#ffffff") * 0.7
    hills = paint.ridge_line(rng, W, 0.66 * H, 120, 3, sharp=False)
    img = lerp(img, rgb("#8c93c0"), paint.below(H, W, hills)[..., None])
    forest = paint.tree_line(rng, H, W, hills + 30, 40, 100, conifer_share=1.0)
    img = lerp(img, rgb("#2a3358"), forest[..., None] * 0.9)
    snow_line = 0.74 * H + 25 * paint.noise1d(rng, W, 3, 3)
    snow = paint.below(H, W, snow_line, 2)
    snow_colour = lerp(rgb("#c9cfee"), rgb("#eef0ff"), smoothstep(0.74 * H, H, yy)[..., None])
    snow_colour += paint.fbm(rng, H, W, 20, 40, 3)[..., None] * 0.03
    img = lerp(img, snow_colour, snow[..., None])
    img, roofs = houses(rng, img, 0.80 * H, [180, 420, 760, 1180, 1460, 1700], rgb("#3a2a2e"),
                        [rgb("#7a4a3a"), rgb("#8a6a4a"), rgb("#5a4a6a")], rgb("#ffc860"))
    for roof in roofs:     # snow caps on the roofs
        cap = np.clip(roof - np.roll(roof, 16, axis=0), 0, 1)
        img = lerp(img, rgb("#f2f4ff"), cap[..., None])
    # Snowy pines in the foreground.
    pines = paint.tree_line(rng, H, W, 0.95 * H, 160, 260, spacing=(3.0, 6.0), conifer_share=1.0)
    img = lerp(img, rgb("#1c2a3a"), pines[..., None])
    img = lerp(img, rgb("#e6ecff"), (pines * smoothstep(0.45, 0.75, paint.fbm(rng, H, W, 60, 60, 3) * 0.5 + 0.5))[..., None] * 0.8)
    bank = 0.95 * H + 14 * paint.noise1d(rng, W, 6, 3)
    img = lerp(img, snow_colour, paint.below(H, W, bank, 3)[..., None])
    save(vignette(img, 0.2), "glass_ball", "winter_village.jpg", rng)


# ---------------------------------------------------------------- falling code
def night_city():
    rng = np.random.default_rng(105)
    yy, xx = paint.grid(H, W)
    img = paint.vertical_gradient(H, W, [(0, rgb("#010402")), (0.55, rgb("#04120a")), (0.8, rgb("#0a2214")), (1, rgb("#030805"))])
    img += glow(yy, xx, 0.78 * H, 0.5 * W, 600, 2.5)[..., None] * rgb("#1a6a3a") * 0.25
    for layer, (base, low, high, colour, lit) in enumerate(((0.86, 120, 420, "#06140c", 0.10), (0.95, 80, 330, "#030a06", 0.16))):
        x = -20.0
        while x < W:
            bw, bh = rng.uniform(60, 170), rng.uniform(low, high)
            top = base * H - bh
            img[int(top):, int(max(0, x)):int(min(W, x + bw))] = rgb(colour)
            for wy in np.arange(top + 12, base * H - 10, 16):
                for wx in np.arange(x + 8, x + bw - 8, 14):
                    if 0 <= wx < W - 6 and rng.random() < lit:
                        b = rng.uniform(0.15, 0.55)
                        img[int(wy):int(wy) + 6, int(wx):int(wx) + 5] = rgb("#3dff7a") * b * 0.5 + rgb(colour)
            if rng.random() < 0.2:
                img[int(top - 60):int(top), int(x + bw / 2):int(x + bw / 2) + 3] = rgb(colour)
            x += bw + rng.uniform(0, 20)
    img = blur(img, 0.6)
    save(vignette(img, 0.4), "falling_code", "night_city.jpg", rng, quality=88)


# ---------------------------------------------------------------- sky effects
def cumulus(rng, img, cx, base, width, height, body, lit, sun, shadow_depth=0.55, puffs=160):
    """Paints a heaped cloud: round billows piled into a dome over a flat base from cx - width/2
    to cx + width/2, up to height above base. Each pixel takes the nearest billow's surface:
    faces turned to the sun (unit vector: across, up, towards the viewer) take the lit colour,
    thin edges glow when the sun is behind, the underside sinks into shadow."""
    billows = []
    for _ in range(puffs):
        t = rng.uniform(-1, 1)
        dome = height * (1 - t * t) ** 0.6
        r = height * rng.uniform(0.07, 0.26) * (0.55 + 0.45 * (1 - t * t))
        billows.append((cx + t * width / 2, base - rng.uniform(0.1, 1.0) * max(dome - r, 0) - r * 0.6, r))
    x0, x1 = int(max(0, cx - width / 2 - height * 0.4)), int(min(W, cx + width / 2 + height * 0.4))
    y0, y1 = int(max(0, base - height * 1.3)), int(min(H, base + 12))
    yy, xx, cover, nx, ny, nz = paint.billow_heap(rng, billows, (x0, y0, x1, y1), 14, 40)
    cover = blur(cover, 4)
    cover *= smoothstep(base + 8, base - 14, yy)                      # the flat base
    detail = paint.fbm(rng, y1 - y0, x1 - x0, 10, 24, 4) * 0.5 + 0.5
    cover = np.clip(cover * (0.85 + 0.3 * detail), 0, 1)
    nx, ny, nz = blur(nx, 5), blur(ny, 5), blur(nz, 5)
    lambert = np.clip(nx * sun[0] + ny * sun[1] + nz * sun[2], 0, 1)
    rim = (1 - nz) ** 3 * max(0.0, -sun[2])                         # edges lit from behind
    under = smoothstep(base - height * 0.9, base, yy) * shadow_depth
    shade = np.clip(0.25 + 0.85 * lambert + 1.2 * rim - under + 0.12 * (detail - 0.5), 0, 1.3)
    colour = lerp(body, lit, np.clip(shade, 0, 1)[..., None]) + np.clip(shade - 1, 0, None)[..., None] * lit
    img[y0:y1, x0:x1] = lerp(img[y0:y1, x0:x1], colour, cover[..., None])
    return img


def evening_sky():
    rng = np.random.default_rng(106)
    yy, xx = paint.grid(H, W)
    horizon = int(0.70 * H)
    img = paint.vertical_gradient(H, W, [(0, rgb("#1c2252")), (0.3, rgb("#4a4a88")),
                                         (0.55, rgb("#b47a90")), (0.7, rgb("#f0a47c")), (1, rgb("#f0a47c"))])
    # The sun stands behind the big cloud on the left: a glow round it, a bright lining on the
    # cloud's edges, and (drawn by the scene) rays falling from its base to the sea.
    sun_x, sun_y = 0.28 * W, 0.24 * H
    img += glow(yy, xx, sun_y, sun_x, 420, 1.1)[..., None] * rgb("#ffb060") * 0.6
    img += glow(yy, xx, sun_y, sun_x, 90)[..., None] * rgb("#fff0c8") * 0.8
    # Thin high streaks of cloud, lit from below by the low light.
    streaks = paint.clouds(rng, H, W, 18, 3, cover=0.3) * smoothstep(0.42 * H, 0.55 * H, yy) * (1 - smoothstep(0.62 * H, horizon, yy))
    img = lerp(img, rgb("#e0907a"), streaks[..., None] * 0.45)
    img = cumulus(rng, img, 0.55 * W, 0.47 * H, 700, 190, rgb("#6a4c70"), rgb("#ffc89a"), (-0.7, 0.4, -0.6), 0.4, 90)
    img = cumulus(rng, img, sun_x + 40, 0.38 * H, 1000, 330, rgb("#4c3a60"), rgb("#ffe0b0"), (-0.15, 0.5, -0.85), 0.5)
    # The storm on the right: towering, dark, a curtain of rain below it to the horizon.
    img = cumulus(rng, img, 0.80 * W, 0.40 * H, 900, 400, rgb("#1e1e34"), rgb("#8a7aa0"), (-0.8, 0.5, -0.3), 0.65, 220)
    rain = (1 - smoothstep(0.55 * H, horizon, yy)) * smoothstep(0.38 * H, 0.44 * H, yy)
    rain *= np.exp(-((xx - 0.80 * W) / 300) ** 2) * (0.6 + 0.4 * paint.fbm(rng, H, W, 2, 50, 2))
    img = lerp(img, rgb("#3a3650"), np.clip(rain, 0, 1)[..., None] * 0.5)
    # Headlands with mist at their feet, then the sea with the sun's path.
    left = paint.ridge_line(rng, W, horizon, 90, 4, sharp=False) + 200 * smoothstep(0.15 * W, 0.35 * W, np.arange(W))
    right = paint.ridge_line(rng, W, horizon, 60, 5, sharp=False) + 200 * smoothstep(0.78 * W, 0.62 * W, np.arange(W))
    for top, colour in ((left, "#3a2c48"), (right, "#2a2438")):
        img = lerp(img, rgb(colour), paint.below(H, W, np.minimum(top, horizon + 1.0))[..., None])
    mist = np.exp(-((yy - horizon + 10) / 30) ** 2) * (0.6 + 0.4 * paint.fbm(rng, H, W, 3, 10, 3))
    img = lerp(img, rgb("#d8a8a8"), mist[..., None] * 0.45)
    sea = paint.water_reflection(rng, img, horizon, ripple=2.0, blur_px=2)
    t = ((np.arange(H - horizon) + 0.5) / (H - horizon))[:, None, None]
    sea = sea * (0.55 - 0.2 * t) + rgb("#1a2440") * (0.45 + 0.2 * t)
    path = np.exp(-((xx[horizon:] - sun_x) / (60 + 260 * t[..., 0])) ** 2)
    glints = smoothstep(0.5, 0.8, paint.fbm(rng, H - horizon, W, 120, 40, 2)) * path
    sea += glints[..., None] * rgb("#ffd8a0") * 0.6
    img = np.concatenate([img[:horizon], sea])
    save(vignette(img, 0.25), "sky_effects", "evening_sky.jpg", rng)


# ---------------------------------------------------------------- trees
def tree(rng, img, x, base, height, spread, leaf, light, haze=None, haze_amount=0.0, bark=rgb("#3a2a20"), crown=0.8):
    """Paints a broadleaf tree standing at (x, base), height pixels tall, its crown spread pixels
    wide: a tapering trunk forking into the crown, and the crown a heap of leafy billows lit from
    light (unit vector: across, up, towards the viewer). Leaf clusters catch the light on their
    own, the inside and underside of the crown sink into shadow, the outline frays into clusters.
    leaf = (shadow, middle, lit) colours; far trees fade into haze by haze_amount; the crown
    takes the top crown share of the height."""
    rx, ry = spread / 2, (height * crown) / 2
    cy = base - height + ry
    # Trunk and the main boughs, mostly hidden by the crown.
    trunk_w = max(2.0, spread * 0.06)
    fork = cy + ry * 0.35

    def wood(d, s):
        d.polygon([((x - trunk_w) * s, base * s), ((x - trunk_w * 0.55) * s, fork * s),
                   ((x + trunk_w * 0.55) * s, fork * s), ((x + trunk_w) * s, base * s)], fill=255)
        for k in range(3):
            tx, ty = x + rng.uniform(-0.6, 0.6) * rx, cy - rng.uniform(0.0, 0.6) * ry
            d.line([(x * s, fork * s), (tx * s, ty * s)], fill=255, width=max(1, int(trunk_w * 0.7 * s)))
    x0, x1 = int(max(0, x - rx * 1.25)), int(min(W, x + rx * 1.25))
    y0, y1 = int(max(0, cy - ry * 1.3)), int(min(H, base + 2))
    if x1 <= x0 or y1 <= y0:
        return img
    sub = img[y0:y1, x0:x1]
    trunk = paint.shape_mask(y1 - y0, x1 - x0, lambda d, s: wood(_Shifted(d, -x0 * s, -y0 * s), s), 3)
    tyy, txx = np.mgrid[y0:y1, x0:x1] + 0.5
    round_side = np.clip((txx - x) / trunk_w, -1, 1) * np.sign(light[0] or 1.0)
    bark_colour = bark * (0.55 + 0.5 * np.clip(round_side, 0, 1) + 0.1 * light[1])[..., None]
    sub = lerp(sub, bark_colour, trunk[..., None])
    # The crown.
    billows = []
    for _ in range(int(26 + spread / 12)):
        a, d = rng.uniform(0, 2 * np.pi), np.sqrt(rng.uniform(0, 1))
        r = rx * rng.uniform(0.22, 0.42)
        bx = x + (rx - r * 0.7) * d * np.cos(a)
        by = cy + (ry - r * 0.7) * d * np.sin(a)
        billows.append((bx, by, r))
    fray = max(2.0, spread * 0.025)
    yy, xx, cover, nx, ny, nz = paint.billow_heap(rng, billows, (x0, y0, x1, y1), fray, max(4.0, spread * 0.05))
    nx, ny, nz = blur(nx, 3), blur(ny, 3), blur(nz, 3)
    cell = max(4.0, spread * 0.06)
    ax, ay, ah = paint.clumps(rng, yy, xx, cell)
    bx_, by_, bh = paint.clumps(rng, yy, xx, cell * 0.45)
    cx_, cy_, height_ = 0.7 * ax + 0.3 * bx_, 0.7 * ay + 0.3 * by_, 0.7 * ah + 0.3 * bh
    edge = 1 - smoothstep(0.05, 0.45, nz)
    cover = cover * (1 - edge * (1 - smoothstep(0.15, 0.45, height_)))
    cover = blur(cover, 0.7)
    mx, my = nx + 0.8 * cx_, ny + 0.8 * cy_
    mz = np.sqrt(np.clip(1 - np.clip(mx * mx + my * my, 0, 0.95), 0.05, 1)) + 0.3
    norm = np.sqrt(mx * mx + my * my + mz * mz)
    lambert = np.clip((mx * light[0] + my * light[1] + mz * light[2]) / norm, 0, 1)
    lambert += 0.3 * np.clip((0.5 * my + 0.85 * mz) / norm, 0, 1)     # the sky's light from above and in front
    rim = (1 - nz) ** 2 * max(0.0, -light[2]) * height_
    depth = 0.5 + 0.5 * height_                                     # between clusters lies shadow
    low = smoothstep(cy - ry * 0.2, cy + ry, yy) * 0.35              # the underside
    shade = np.clip((0.15 + 0.85 * lambert) * depth - low + 0.9 * rim, 0, 1)
    colour = lerp(leaf[0], leaf[1], smoothstep(0.0, 0.55, shade)[..., None])
    colour = lerp(colour, leaf[2], smoothstep(0.5, 1.0, shade)[..., None])
    if haze is not None:
        colour = lerp(colour, haze, haze_amount)
        sub = lerp(sub, lerp(sub, haze, haze_amount), trunk[..., None])
    img[y0:y1, x0:x1] = lerp(sub, colour, cover[..., None])
    return img


class _Shifted:
    """An ImageDraw whose shapes are moved by (dx, dy) supersampled pixels (to draw in a box)."""

    def __init__(self, d, dx, dy):
        self.d, self.dx, self.dy = d, dx, dy

    def polygon(self, pts, **kw):
        self.d.polygon([(px + self.dx, py + self.dy) for px, py in pts], **kw)

    def line(self, pts, **kw):
        self.d.line([(px + self.dx, py + self.dy) for px, py in pts], **kw)

    def ellipse(self, box, **kw):
        x0, y0, x1, y1 = box
        self.d.ellipse([x0 + self.dx, y0 + self.dy, x1 + self.dx, y1 + self.dy], **kw)


def ground_shadow(img, x, y, rx, ry, strength, dx=0.0):
    """Darkens a soft ellipse of ground at (x + dx, y)."""
    yy, xx = paint.grid(H, W)
    shade = np.exp(-(((xx - x - dx) / rx) ** 2 + ((yy - y) / ry) ** 2) * 2)
    return img * (1 - strength * shade)[..., None]


# ---------------------------------------------------------------- garden
BED_TOP = 0.80               # fraction of the height where the flower bed starts
BIRDHOUSE_FOOT = (1650, 880)
WATERING_CAN_FOOT = (1120, 1010)


def garden():
    rng = np.random.default_rng(107)
    yy, xx = paint.grid(H, W)
    img = paint.vertical_gradient(H, W, [(0, rgb("#4f8ad0")), (0.45, rgb("#a8cdef")), (1, rgb("#c4dcf0"))])
    img = cumulus(rng, img, 0.25 * W, 0.2 * H, 600, 150, rgb("#b8c4dc"), rgb("#ffffff"), (-0.5, 0.7, 0.5), 0.3, 90)
    img = cumulus(rng, img, 0.78 * W, 0.14 * H, 420, 110, rgb("#b8c4dc"), rgb("#ffffff"), (-0.5, 0.7, 0.5), 0.3, 70)
    sun = (-0.55, 0.55, 0.63)                                         # from the upper left, in front
    # Trees behind the hedge: the far ones paler and bluer.
    haze = rgb("#a8c4d8")
    for k, (x, h, spread) in enumerate(((120, 430, 380), (420, 380, 330), (700, 470, 420), (1010, 400, 340),
                                         (1290, 450, 400), (1560, 390, 330), (1830, 460, 400))):
        tree(rng, img, x + rng.uniform(-30, 30), 0.52 * H, h, spread, (rgb("#1e3a1c"), rgb("#3e6a30"), rgb("#9ac060")),
             sun, haze, 0.35, rgb("#4a4038"))
    for x, h, spread in ((270, 360, 300), (860, 330, 280), (1440, 350, 300)):
        tree(rng, img, x, 0.55 * H, h, spread, (rgb("#1a341a"), rgb("#3a6a2c"), rgb("#a8c868")), sun, haze, 0.18)
    # The hedge: a wall of small leaf clusters, lit on top.
    hedge_top = 0.47 * H + 6 * paint.noise1d(rng, W, 30, 2)
    hedge = paint.below(H, W, hedge_top, 2) * (1 - paint.below(H, W, np.full(W, 0.585 * H), 1))
    lx, ly, lh = paint.clumps(rng, yy, xx, 7)
    mx, my, mh = paint.clumps(rng, yy, xx, 19)
    hedge_shade = np.clip(0.4 + 0.5 * ((lx + mx) * sun[0] + (ly + my) * sun[1]) + 0.15 * lh + 0.2 * mh, 0, 1)
    hedge_shade *= 1.05 - 0.4 * smoothstep(0.48 * H, 0.585 * H, yy)
    hedge_colour = lerp(rgb("#1c3a18"), rgb("#6a9a44"), hedge_shade[..., None])
    img = lerp(img, hedge_colour, hedge[..., None])
    # Lawn with mowing stripes and a gravel path curving away.
    lawn_top = 0.585 * H
    lawn = paint.below(H, W, np.full(W, lawn_top), 2)
    depth = np.clip((yy - lawn_top) / (H - lawn_top), 0, 1)
    stripes = smoothstep(0.3, 0.7, np.abs(((xx - W / 2) / (120 + 500 * depth)) % 2 - 1))
    turf = paint.fbm(rng, H, W, 40, 80, 3) * 0.5 + 0.5
    grass = lerp(rgb("#4f8a32"), rgb("#7ab44c"), (0.3 * stripes + 0.35 * turf + 0.2)[..., None])
    grass *= (0.9 + 0.15 * depth)[..., None]
    grass *= (1 - 0.25 * (1 - smoothstep(lawn_top, lawn_top + 40, yy)))[..., None]    # the hedge's shade
    img = lerp(img, grass, lawn[..., None])
    centre = 0.62 * W + 260 * np.sin(depth * 2.2) - 120 * depth
    path_half = 30 + 260 * depth ** 1.3
    path = (1 - smoothstep(path_half - 3, path_half + 3, np.abs(xx - centre))) * lawn
    px_, py_, ph = paint.clumps(rng, yy, xx, 3 + 6 * depth)
    gravel = lerp(rgb("#a89878"), rgb("#e8dcc0"), np.clip(0.5 + 0.5 * (px_ * sun[0] + py_ * sun[1]) * ph, 0, 1)[..., None])
    img = lerp(img, gravel, path[..., None])
    # The birdhouse's post stands in a tuft of grass and throws a shadow to the right.
    fx, fy = BIRDHOUSE_FOOT
    img = ground_shadow(img, fx, fy + 4, 70, 9, 0.45, dx=45)
    img = ground_shadow(img, fx, fy, 22, 6, 0.4)
    cx, cy = WATERING_CAN_FOOT
    img = ground_shadow(img, cx, cy + 2, 80, 10, 0.4, dx=30)
    # The flower bed: dark crumbly soil under a low carpet of leaves, edged with a stone kerb.
    bed_top = BED_TOP * H + 8 * paint.noise1d(rng, W, 4, 2)
    bed_end = 0.55 * W + 70 * np.sqrt(np.clip((yy - BED_TOP * H) / ((1 - BED_TOP) * H), 0, 1))
    bed = paint.below(H, W, bed_top, 2) * (1 - smoothstep(bed_end - 3, bed_end + 3, xx))
    sx, sy, sh = paint.clumps(rng, yy, xx, 5)
    soil = lerp(rgb("#2a1e14"), rgb("#5a4230"), np.clip(0.4 + 0.5 * (sx * sun[0] + sy * sun[1]) * sh, 0, 1)[..., None])
    gx, gy, gh = paint.clumps(rng, yy, xx, 11)
    foliage = smoothstep(0.02, 0.25, gh) * smoothstep(-0.75, -0.45, paint.fbm(rng, H, W, 6, 12, 3))
    leafy = lerp(rgb("#1e4018"), rgb("#6aa040"), np.clip(0.3 + 0.7 * (gx * sun[0] + gy * sun[1] + 0.4) * gh, 0, 1)[..., None])
    img = lerp(img, lerp(soil, leafy, foliage[..., None]), bed[..., None])
    kerb = np.clip(paint.below(H, W, bed_top - 6, 1) - paint.below(H, W, bed_top + 2, 1), 0, 1) * bed.max(axis=0)[None, :]
    img = lerp(img, rgb("#d8d0c0") * (0.8 + 0.2 * turf)[..., None], kerb[..., None] * 0.9)
    save(vignette(img, 0.2), "garden", "garden.jpg", rng)


# ---------------------------------------------------------------- falling leaves
def autumn_park():
    rng = np.random.default_rng(108)
    yy, xx = paint.grid(H, W)
    vx, vy = 0.5 * W, 0.52 * H                       # where the avenue meets the horizon
    img = paint.vertical_gradient(H, W, [(0, rgb("#d8b488")), (0.45, rgb("#fff0c8")), (1, rgb("#fff0c8"))])
    img += glow(yy, xx, vy - 40, vx, 260)[..., None] * rgb("#fff4d8") * 0.6
    haze = rgb("#f6e2bc")
    # Ground: a path running to the vanishing point between lawns strewn with fallen leaves, which
    # grow finer with distance.
    ground = paint.below(H, W, np.full(W, vy), 2)
    depth = np.clip((yy - vy) / (H - vy), 0, 1)
    path = 1 - smoothstep(0.9, 1.1, np.abs(xx - vx) / (12 + 300 * depth))
    # Leaves lie on the ground plane: their pattern is laid out in ground coordinates, so it shrinks
    # towards the horizon and fades to its average where it gets too fine to see.
    below_horizon = np.maximum(yy - vy, 4.0)
    gx_, gz_ = (xx - vx) * 500 / below_horizon, 1000 * 500 / below_horizon
    lx, ly, lh = paint.clumps(rng, gz_, gx_, 14)
    seen = smoothstep(0.05, 0.35, depth)
    lh = lerp(0.45, lh, seen)
    strewn = smoothstep(0.2, 0.5, lh) * smoothstep(-0.2, 0.4, paint.fbm(rng, H, W, 8, 14, 3))
    hue = paint.fbm(rng, H, W, 30, 50, 2) * 0.5 + 0.5
    fallen = lerp(rgb("#a83a18"), rgb("#f0a030"), hue[..., None]) * (0.75 + 0.35 * np.clip(0.5 - ly, 0, 1) * lh)[..., None]
    grass = lerp(rgb("#5a6a2a"), rgb("#8a7a34"), (paint.fbm(rng, H, W, 6, 10, 3) * 0.5 + 0.5)[..., None])
    lawn = lerp(grass, fallen, strewn[..., None] * 0.85)
    walk = lerp(rgb("#c8ac84"), fallen, (strewn * 0.35)[..., None])
    floor = lerp(lawn, walk, path[..., None]) * (0.8 + 0.25 * depth)[..., None]
    floor = lerp(floor, haze, ((1 - depth) ** 4 * 0.6)[..., None])
    img = lerp(img, floor, ground[..., None])
    # Two rows of trees receding, nearest last. The low sun at the avenue's end lights them from
    # behind: bright rims, and long shadows running from each trunk towards the viewer.
    rows = []
    for k in range(11, -1, -1):
        z = 1 / (1 + k * 0.5)                     # 1 nearest
        for side in (-1, 1):
            rows.append((z, side, vx + side * (70 + 700 * z), vy + 470 * z))
    for z, side, x, base in rows:
        spread = (230 + rng.uniform(-30, 40)) * 2 * z
        dirx = (x - vx) / max(1.0, base - vy)
        shadow_len = 600 * z
        shade = paint.shape_mask(H, W, lambda d, s: d.polygon([((x - 14 * z) * s, base * s), ((x + 14 * z) * s, base * s),
                                                               ((x + 14 * z + dirx * shadow_len * 1.6) * s, (base + shadow_len) * s),
                                                               ((x - 14 * z + dirx * shadow_len * 1.3) * s, (base + shadow_len) * s)], fill=255), 2)
        fade = np.clip(1 - (yy - base) / shadow_len, 0, 1)
        img = img * (1 - 0.35 * blur(shade, 3 * z) * fade)[..., None]
    for z, side, x, base in rows:
        spread = (230 + rng.uniform(-30, 40)) * 2 * z
        t = rng.uniform(0, 1)
        leaf = (lerp(rgb("#5a1a0a"), rgb("#7a3a08"), t), lerp(rgb("#b83a12"), rgb("#d8781a"), t),
                lerp(rgb("#ffa040"), rgb("#ffe070"), t))
        light = (-side * 0.35, 0.35, -0.85)
        tree(rng, img, x, base, 600 * z * rng.uniform(0.9, 1.1), spread, leaf, light, haze, (1 - z) * 0.6,
             rgb("#3a2418"), crown=0.6)
    img += glow(yy, xx, 0.2 * H, 0.35 * W, 700)[..., None] * rgb("#ffd890") * 0.1
    save(vignette(img, 0.3), "falling_leaves", "autumn_park.jpg", rng)


# ---------------------------------------------------------------- clock
CLOCK_CENTRE, CLOCK_SIZE = (1240, 380), 420
LAMP_LIGHT = (340, 0.80 * H - 330)          # the middle of the lamp's glow
PLANT_FOOT = (1790, int(0.80 * H) - 112)    # where the plant's leaves leave the pot
PLANT_SIZE = 280


def study_wall():
    rng = np.random.default_rng(109)
    yy, xx = paint.grid(H, W)
    desk = 0.80 * H
    plaster = paint.fbm(rng, H, W, 60, 100, 4) * 0.5 + 0.5
    wall = lerp(rgb("#7d8f78"), rgb("#9fb098"), plaster[..., None] * 0.3 + 0.5)
    light = glow(yy, xx, 0.30 * H, 0.16 * W, 700, 1.1)
    wall = wall * (0.72 + 0.45 * light)[..., None] + light[..., None] * rgb("#ffd8a0") * 0.12
    img = wall
    # The clock's soft shadow on the wall, down and right of where it hangs.
    cx, cy = CLOCK_CENTRE
    r = CLOCK_SIZE / 2
    shadow = 1 - smoothstep(r - 24, r + 30, np.hypot(xx - cx - 14, yy - cy - 18))
    img = img * (1 - 0.22 * shadow)[..., None]
    # A picture-rail moulding and the desk with a lamp, books and a plant.
    img = lerp(img, rgb("#e8e2d4"), (np.abs(yy - 0.1 * H) < 7)[..., None] * 0.9)
    top = paint.below(H, W, np.full(W, desk), 1)
    grain = paint.fbm(rng, H, W, 300, 8, 3) * 0.5 + 0.5
    wood = lerp(rgb("#5a3620"), rgb("#8a5a34"), grain[..., None]) * (1.15 - 0.3 * smoothstep(desk, H, yy))[..., None]
    img = lerp(img, wood, top[..., None])
    img = lerp(img, rgb("#2a1810"), (np.abs(yy - desk - 1) < 2)[..., None] * 0.8)

    def lamp(d, s):
        d.ellipse([260 * s, (desk - 16) * s, 420 * s, (desk + 10) * s], fill=255)
        d.line([(340 * s, (desk - 8) * s), (340 * s, (desk - 300) * s)], fill=255, width=int(10 * s))
        d.polygon([(250 * s, (desk - 270) * s), (430 * s, (desk - 270) * s), (390 * s, (desk - 400) * s), (290 * s, (desk - 400) * s)], fill=255)
    lamp_mask = paint.shape_mask(H, W, lamp, 3)
    img = lerp(img, rgb("#2a2a30"), lamp_mask[..., None])
    # The shade glows from within, brightest low down; its light spreads on the wall above and
    # below it and pools on the desk.
    shade = paint.shape_mask(H, W, lambda d, s: d.polygon([(250 * s, (desk - 270) * s), (430 * s, (desk - 270) * s),
                                                           (390 * s, (desk - 400) * s), (290 * s, (desk - 400) * s)], fill=255), 3)
    # Cones of light out of the shade's openings, widening away from them.
    up = smoothstep(desk - 380, desk - 440, yy) * np.exp(-((xx - 340) / (55 + 0.9 * np.abs(desk - 400 - yy))) ** 2)
    down = smoothstep(desk - 290, desk - 230, yy) * (yy < desk) * np.exp(-((xx - 340) / (95 + 0.9 * np.abs(yy - desk + 270))) ** 2)
    img += (glow(yy, xx, desk - 400, 340, 150, 0.7) * up)[..., None] * rgb("#ffd8a0") * 0.25
    img += (glow(yy, xx, desk - 270, 340, 200, 0.8) * down)[..., None] * rgb("#ffc880") * 0.3
    img += (glow(yy, xx, desk + 20, 340, 260, 3.0) * (yy > desk))[..., None] * rgb("#ffc070") * 0.35
    shade_colour = lerp(rgb("#f0d8b0"), rgb("#fff4dc"), smoothstep(desk - 400, desk - 270, yy)[..., None])
    img = lerp(img, shade_colour, shade[..., None])
    # Books: rounded spines, lit from the lamp's side, with bands near head and foot.
    x = 1440
    for w_, h_, col in ((70, 300, "#7a2a2a"), (55, 260, "#2a4a6a"), (80, 330, "#c8a060"), (60, 280, "#3a5a3a")):
        book = paint.shape_mask(H, W, lambda d, s: d.rectangle([x * s, (desk - h_) * s, (x + w_) * s, desk * s], fill=255), 2)
        across = np.clip((xx - x) / w_, 0, 1)
        spine = 0.6 + 0.5 * np.sin(np.pi * np.clip(across * 0.9 + 0.05, 0, 1)) - 0.15 * across
        bands = 1 - 0.25 * ((np.abs(yy - (desk - h_ + 30)) < 4) | (np.abs(yy - (desk - 30)) < 4))
        img = lerp(img, rgb(col) * (spine * bands * (0.92 + 0.08 * grain))[..., None], book[..., None])
        x += w_ + 2
    img = ground_shadow(img, 1580, desk + 4, 200, 8, 0.35)
    # The pot and its plant (the leaves make_example_sprites.py draws for clock/plant.png).
    fx, fy = PLANT_FOOT
    pot = paint.shape_mask(H, W, lambda d, s: d.polygon([((fx - 62) * s, (fy - 4) * s), ((fx + 62) * s, (fy - 4) * s),
                                                         ((fx + 42) * s, desk * s), ((fx - 42) * s, desk * s)], fill=255), 3)
    rim = paint.shape_mask(H, W, lambda d, s: d.rectangle([(fx - 66) * s, (fy - 8) * s, (fx + 66) * s, (fy + 14) * s], fill=255), 3)
    round_ = np.clip((xx - fx) / 62, -1, 1)
    clay = rgb("#b8643a") * (0.95 - 0.35 * round_ - 0.15 * round_ ** 2)[..., None]
    img = ground_shadow(img, fx, desk + 3, 70, 6, 0.4, dx=-10)
    img = lerp(img, clay, pot[..., None])
    img = lerp(img, clay * 1.08, rim[..., None])
    img = lerp(img, rgb("#2a1c12"), (np.abs(yy - fy + 6) < 2.5)[..., None] * (np.abs(xx - fx) < 60)[..., None] * 1.0)
    leaves = np.asarray(Image.open(os.path.join(EXAMPLES, "clock", "plant.png")).convert("RGBA")
                        .resize((PLANT_SIZE, PLANT_SIZE), Image.LANCZOS), np.float64) / 255
    x0, y0 = fx - PLANT_SIZE // 2, fy - PLANT_SIZE
    x1 = min(W, x0 + PLANT_SIZE)
    patch = leaves[:, :x1 - x0]
    img[y0:fy, x0:x1] = lerp(img[y0:fy, x0:x1], patch[..., :3], patch[..., 3:])
    save(vignette(img, 0.25, 0.4), "clock", "study_wall.jpg", rng)


# ---------------------------------------------------------------- brush effects
WATERLINE = 0.64               # fraction of the height where the canal's water starts
LAMPS = [(300, 452), (960, 452), (1600, 452)]     # lantern centres


def canal_layout():
    """Where the canal picture's houses and windows are: (houses, windows, screens, neon).
    houses: (x, width, top, gable); windows: (centre x, centre y, lit); screens: the two windows
    with a television behind them; neon: the centre of the sign. The brushes follow this too."""
    rng = np.random.default_rng(210)
    quay = int(WATERLINE * H) - 30
    houses, windows = [], []
    x = -30.0
    while x < W:
        w, h, gable = rng.uniform(150, 230), rng.uniform(300, 480), rng.uniform(60, 120)
        houses.append((x, w, quay - h, gable))
        for wy in np.arange(quay - h + 40, quay - 60, 78):
            for wx in np.arange(x + 24, x + w - 40, 58):
                if 0 < wx < W - 40:
                    windows.append((wx + 16, wy + 22, rng.random() < 0.45))
        x += w + 2
    dark = [(wx, wy) for wx, wy, lit in windows if not lit and wy < quay - 140]
    # Two televisions in neighbouring flats: one small brush covers both.
    screens = [dark[len(dark) // 2], dark[len(dark) // 2 + 1]]
    # The sign hangs out from the wall where two houses meet, clear of both rows of windows.
    (x, w, top, _), (_, _, next_top, _) = houses[-3], houses[-2]
    return houses, windows, screens, (x + w + 1, max(top, next_top) + 40 + NEON_HALF[1])


NEON_HALF = (26, 88)           # half width and half height of the sign's board


def neon_tubes(cx, cy):
    """Masks (board, tubes) of the sign centred at (cx, cy): a dark board framed by one tube,
    with the letters B, A, R stacked down it in another."""
    hw, hh = NEON_HALF

    def letters(d, s):
        def line(*pts):
            d.line([((cx + px) * s, (cy + py) * s) for px, py in pts], fill=255, width=int(4 * s), joint="curve")

        def arc(box, start, end):
            x0, y0, x1, y1 = box
            d.arc([(cx + x0) * s, (cy + y0) * s, (cx + x1) * s, (cy + y1) * s], start, end, fill=255, width=int(4 * s))
        top = -hh + 14
        line((-9, top), (-9, top + 44))                                   # B
        line((-9, top), (0, top))
        line((-9, top + 21), (2, top + 21))
        line((-9, top + 44), (2, top + 44))
        arc((-10, top, 12, top + 21), 270, 90)
        arc((-10, top + 21, 14, top + 44), 270, 90)
        top += 56
        line((-12, top + 44), (0, top), (12, top + 44))                   # A
        line((-7, top + 28), (7, top + 28))
        top += 56
        line((-9, top + 44), (-9, top), (0, top))                         # R
        line((-9, top + 22), (0, top + 22))
        arc((-10, top, 12, top + 22), 270, 90)
        line((0, top + 22), (12, top + 44))

    def frame(d, s):
        d.rounded_rectangle([(cx - hw + 4) * s, (cy - hh + 4) * s, (cx + hw - 4) * s, (cy + hh - 4) * s],
                            radius=8 * s, outline=255, width=int(3 * s))

    def board(d, s):
        d.rounded_rectangle([(cx - hw) * s, (cy - hh) * s, (cx + hw) * s, (cy + hh) * s], radius=10 * s, fill=255)
    return (paint.shape_mask(H, W, board, 3), paint.shape_mask(H, W, frame, 3), paint.shape_mask(H, W, letters, 4))


def canal_night():
    rng = np.random.default_rng(110)
    yy, xx = paint.grid(H, W)
    water = int(WATERLINE * H)
    quay = water - 30
    img = paint.vertical_gradient(H, W, [(0, rgb("#070a1e")), (0.4, rgb("#15204a")), (0.6, rgb("#2a2e5a")), (1, rgb("#2a2e5a"))])
    img += paint.stars(rng, H, W, 150, 0.3, 0.9)[..., None] * 0.5
    houses, windows, screens, (nx, ny) = canal_layout()
    texture = paint.fbm(rng, H, W, 80, 80, 2) * 0.5 + 0.5
    for x, w, top, gable in houses:
        house = paint.shape_mask(H, W, lambda d, s: d.polygon([(x * s, quay * s), (x * s, top * s), ((x + w / 2) * s, (top - gable) * s),
                                                               ((x + w) * s, top * s), ((x + w) * s, quay * s)], fill=255), 2)
        brick = rgb(["#3a2420", "#2c2a30", "#40302a", "#263040"][rng.integers(4)])
        img = lerp(img, brick * (0.85 + 0.2 * texture)[..., None], house[..., None])
    for wx, wy, lit in windows:
        col = lerp(rgb("#ffc66a"), rgb("#ffe0a0"), rng.uniform()) if lit else rgb("#141826")
        if (wx, wy) in screens:
            col, lit = rgb("#8ab0ff"), True            # a television's cold light
        win = (1 - smoothstep(15.0, 16.0, np.abs(xx - wx))) * (1 - smoothstep(23.0, 24.0, np.abs(yy - wy)))
        img = lerp(img, col * (0.9 - 0.25 * smoothstep(wy - 24, wy + 24, yy))[..., None] if lit else col, win[..., None])
        img = lerp(img, rgb("#6a625a") * 0.5, ((np.abs(xx - wx) < 19) & (np.abs(yy - wy - 26) < 2.5))[..., None] * 1.0)
        if lit:
            img += glow(yy, xx, wy, wx, 26)[..., None] * col * 0.06
    # The neon sign: glass tubes with white-hot cores in their own coloured haze, over a dark board.
    board, frame, letters = neon_tubes(nx, ny)
    bracket = paint.shape_mask(H, W, lambda d, s: d.line([(nx * s, (ny - NEON_HALF[1] - 14) * s), (nx * s, (ny - NEON_HALF[1]) * s)],
                                                         fill=255, width=int(4 * s)), 3)
    img = lerp(img, rgb("#0c0a10"), np.clip(board + bracket, 0, 1)[..., None])
    for tube, colour in ((frame, rgb("#38d8ff")), (letters, rgb("#ff4ab8"))):
        img += blur(tube, 14)[..., None] * colour * 1.4 + blur(tube, 4)[..., None] * colour * 0.8
        img = lerp(img, lerp(colour, rgb("#ffffff"), 0.55), tube[..., None])
    # Quay wall, lamp posts with lanterns.
    img = lerp(img, rgb("#1c1c24"), ((yy > quay) & (yy < water))[..., None] * 1.0)
    img = lerp(img, rgb("#3a3a44"), (np.abs(yy - quay - 2) < 3)[..., None] * 1.0)
    for lx, ly in LAMPS:
        post = (np.abs(xx - lx) < 5) & (yy > ly) & (yy < quay)
        img = np.where(post[..., None], rgb("#101014"), img)
        lantern = 1 - smoothstep(14, 17, np.hypot(xx - lx, (yy - ly) * 0.8))
        img = lerp(img, rgb("#fff0c0"), lantern[..., None])
        img += glow(yy, xx, ly, lx, 70)[..., None] * rgb("#ffb860") * 0.5
    # Dark water with faint broken reflections of the lights (the copy effect adds the real one).
    sea = paint.water_reflection(rng, img, water, ripple=3.0, blur_px=2.5)
    sea = sea * 0.22 + rgb("#080c1a") * 0.78
    img = np.concatenate([img[:water], sea])
    save(vignette(img, 0.3), "brush_effects", "canal_night.jpg", rng)


SCENES = {"fake_lake": fake_lake, "underwater": underwater, "flame": campfire,
          "glass_ball": winter_village, "falling_code": night_city, "sky_effects": evening_sky,
          "garden": garden, "falling_leaves": autumn_park, "clock": study_wall,
          "brush_effects": canal_night}


if __name__ == "__main__":
    for name in sys.argv[1:] or list(SCENES):
        SCENES[name]()
        print("painted", name)
