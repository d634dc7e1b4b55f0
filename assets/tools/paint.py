"""Small procedural-painting kit shared by the artwork generators (numpy and PIL only).

Everything works on float arrays: pictures are (h, w, 3) or (h, w, 4) in 0..1, masks (h, w).
Randomness always comes from a numpy Generator the caller seeds, so outputs are reproducible.
"""
import struct

import numpy as np
from PIL import Image, ImageDraw


def smoothstep(a, b, x):
    t = np.clip((np.asarray(x, dtype=np.float64) - a) / (b - a), 0, 1)
    return t * t * (3 - 2 * t)


def lerp(a, b, t):
    return a + (b - a) * t


def rgb(hex_or_tuple):
    """Colour as a float triple from '#rrggbb' or 0..255 components."""
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        return np.array([int(h[i:i + 2], 16) for i in (0, 2, 4)], np.float64) / 255.0
    return np.asarray(hex_or_tuple, np.float64) / 255.0


def grid(h, w):
    """Pixel-centre coordinates (y, x)."""
    return np.mgrid[0:h, 0:w].astype(np.float64) + 0.5


def _fade(t):
    return t * t * t * (t * (t * 6 - 15) + 10)


def value_noise(rng, h, w, cells_y, cells_x, tile=False):
    """Smooth value noise in -1..1 on an h x w raster with cells_y x cells_x lattice cells.
    With tile the lattice wraps, so the raster repeats seamlessly."""
    g = rng.uniform(-1, 1, (cells_y + 1, cells_x + 1))
    if tile:
        g[-1, :] = g[0, :]
        g[:, -1] = g[:, 0]
    fy = (np.arange(h) + 0.5) * cells_y / h
    fx = (np.arange(w) + 0.5) * cells_x / w
    iy, ix = np.floor(fy).astype(int), np.floor(fx).astype(int)
    ty, tx = _fade(fy - iy)[:, None], _fade(fx - ix)[None, :]
    iy1, ix1 = np.minimum(iy + 1, cells_y), np.minimum(ix + 1, cells_x)
    a = g[iy][:, ix] * (1 - tx) + g[iy][:, ix1] * tx
    b = g[iy1][:, ix] * (1 - tx) + g[iy1][:, ix1] * tx
    return a * (1 - ty) + b * ty


def fbm(rng, h, w, cells_y, cells_x, octaves=5, persistence=0.5, tile=False):
    """Fractal sum of value noise, roughly in -1..1."""
    out = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for _ in range(octaves):
        out += amp * value_noise(rng, h, w, cells_y, cells_x, tile)
        total += amp
        amp *= persistence
        cells_y, cells_x = cells_y * 2, cells_x * 2
    return out / total


def lattice(rng, size=256):
    """Random lattice values for noise_at and fbm_at (the lattice wraps, so any coordinate works)."""
    return rng.uniform(-1, 1, (size, size))


def noise_at(grid_values, u, v):
    """Smooth value noise in -1..1 at lattice coordinates (u, v): arrays of any shape and any
    values, so the noise can follow warped or perspective coordinates."""
    n = grid_values.shape[0]
    fu, fv = np.floor(u), np.floor(v)
    tu, tv = _fade(u - fu), _fade(v - fv)
    iu, iv = fu.astype(np.int64) % n, fv.astype(np.int64) % n
    iu1, iv1 = (iu + 1) % n, (iv + 1) % n
    a = grid_values[iv, iu] * (1 - tu) + grid_values[iv, iu1] * tu
    b = grid_values[iv1, iu] * (1 - tu) + grid_values[iv1, iu1] * tu
    return a * (1 - tv) + b * tv


def fbm_at(grid_values, u, v, octaves=5, persistence=0.5):
    """Fractal sum of noise_at, roughly in -1..1; each octave doubles the frequency and starts
    elsewhere on the lattice."""
    out, amp, total = 0.0, 1.0, 0.0
    for k in range(octaves):
        out = out + amp * noise_at(grid_values, u * 2 ** k + 37.1 * k, v * 2 ** k + 91.7 * k)
        total += amp
        amp *= persistence
    return out / total


def noise1d(rng, n, cells, octaves=4, persistence=0.5):
    """Fractal 1-D noise in about -1..1 of length n."""
    return fbm(rng, 1, n, 1, cells, octaves, persistence)[0]


def blur(a, sigma):
    """Gaussian blur over the first two axes (edges mirrored), through the FFT."""
    if sigma <= 0:
        return a
    pad = int(3 * sigma) + 1
    widths = [(pad, pad), (pad, pad)] + [(0, 0)] * (a.ndim - 2)
    p = np.pad(a, widths, mode="reflect")
    for axis in (0, 1):
        n = p.shape[axis]
        f = np.fft.rfftfreq(n)
        kernel = np.exp(-2 * (np.pi * f * sigma) ** 2)
        shape = [1] * p.ndim
        shape[axis] = len(f)
        p = np.fft.irfft(np.fft.rfft(p, axis=axis) * kernel.reshape(shape), n=n, axis=axis)
    return p[pad:-pad, pad:-pad]


def shape_mask(h, w, draw, ss=4):
    """Antialiased coverage mask: draw(ImageDraw, scale) paints white shapes in pixel units
    multiplied by scale on a supersampled canvas."""
    canvas = Image.new("L", (w * ss, h * ss), 0)
    draw(ImageDraw.Draw(canvas), ss)
    small = canvas.resize((w, h), Image.BOX)
    return np.asarray(small, np.float64) / 255.0


def over(img, colour, alpha):
    """Paint colour (triple or (h, w, 3)) over img with coverage alpha (h, w), in place."""
    a = np.clip(alpha, 0, 1)[..., None]
    img[..., :3] = img[..., :3] * (1 - a) + np.asarray(colour) * a
    if img.shape[-1] == 4:
        img[..., 3:] = img[..., 3:] * (1 - a) + a
    return img


def glow(yy, xx, cy, cx, radius, squash=1.0):
    """Soft exponential glow around (cy, cx); squash > 1 flattens it vertically."""
    d = np.sqrt((xx - cx) ** 2 + ((yy - cy) * squash) ** 2)
    return np.exp(-d / radius)


def stars(rng, h, w, count, top_fraction=1.0, size=1.0):
    """A sprinkle of small soft stars, brighter ones rarer; mask in 0..1."""
    out = np.zeros((h, w))
    ys = rng.uniform(0, h * top_fraction, count)
    xs = rng.uniform(0, w, count)
    bright = rng.uniform(0, 1, count) ** 3
    for y, x, b in zip(ys, xs, bright):
        r = size * (0.6 + 1.4 * b)
        y0, y1 = int(max(0, y - 4 * r)), int(min(h, y + 4 * r + 1))
        x0, x1 = int(max(0, x - 4 * r)), int(min(w, x + 4 * r + 1))
        sy, sx = np.mgrid[y0:y1, x0:x1] + 0.5
        out[y0:y1, x0:x1] += (0.35 + 0.65 * b) * np.exp(-((sy - y) ** 2 + (sx - x) ** 2) / (2 * r * r))
    return np.clip(out, 0, 1)


def to_bytes(img, rng=None, grain=0.0):
    """Float picture to 8-bit, with optional grain against banding."""
    v = np.clip(img, 0, 1) * 255
    if grain and rng is not None:
        v = v + rng.normal(0, grain, v.shape[:2] + (1,))
    return np.clip(v + 0.5, 0, 255).astype(np.uint8)


def save_jpeg(img, path, rng, quality=86, grain=1.0):
    Image.fromarray(to_bytes(img, rng, grain), "RGB").save(path, quality=quality, optimize=True,
                                                           subsampling=0)


def save_png(img, path):
    """RGB or straight-alpha RGBA float picture as PNG."""
    mode = "RGBA" if img.shape[-1] == 4 else "RGB"
    Image.fromarray(to_bytes(img), mode).save(path, optimize=True)


def unpremultiply(p):
    """Premultiplied RGBA to straight alpha (colour kept where alpha is 0 for clean filtering)."""
    a = p[..., 3:]
    out = p.copy()
    out[..., :3] = np.where(a > 1e-4, p[..., :3] / np.maximum(a, 1e-4), p[..., :3])
    return np.clip(out, 0, 1)


def downsample(img, factor):
    h, w = img.shape[0] // factor, img.shape[1] // factor
    return img[:h * factor, :w * factor].reshape(h, factor, w, factor, *img.shape[2:]).mean(axis=(1, 3))


def write_dds(path, width, height, pixel_format, payload):
    """Uncompressed one-level DDS: pixel_format = (flags, fourcc, bits, r, g, b, a masks)."""
    flags, fourcc, bits, rm, gm, bm, am = pixel_format
    pitch = width * bits // 8
    header = struct.pack("<4sIIIIIII44s", b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000, height, width,
                         pitch, 0, 1, b"\0" * 44)
    pf = struct.pack("<II4sIIIII", 32, flags, fourcc, bits, rm, gm, bm, am)
    caps = struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + pf + caps + payload)


DDS_A8 = (0x2, b"\0\0\0\0", 8, 0, 0, 0, 0xFF)          # alpha only
DDS_V8U8 = (0x80000, b"\0\0\0\0", 16, 0xFF, 0xFF00, 0, 0)  # signed du, dv


# ---------------------------------------------------------------- landscape pieces
def vertical_gradient(h, w, stops):
    """Rows coloured by (fraction of height, colour) stops, smoothly blended."""
    t = (np.arange(h) + 0.5) / h
    fr = np.array([s[0] for s in stops])
    cols = np.array([s[1] for s in stops])
    k = smoothstep(0, 1, np.interp(t, fr, np.arange(len(fr))) % 1)
    i = np.clip(np.floor(np.interp(t, fr, np.arange(len(fr)))).astype(int), 0, len(fr) - 1)
    j = np.minimum(i + 1, len(fr) - 1)
    rows = cols[i] * (1 - k[:, None]) + cols[j] * k[:, None]
    return np.repeat(rows[:, None, :], w, axis=1)


def ridge_line(rng, w, base, amp, cells, octaves=6, sharp=True):
    """Row of a mountain or hill crest per column: base minus a noisy height of up to amp."""
    n = noise1d(rng, w, cells, octaves)
    if sharp:
        n = 0.7 * (1 - np.abs(noise1d(rng, w, cells, octaves)) * 2) + 0.3 * n
    return base - amp * (0.5 + 0.5 * n)


def below(h, w, top, soft=0.8):
    """Antialiased mask of everything under a per-column top row."""
    yy = np.arange(h)[:, None] + 0.5
    return smoothstep(-soft, soft, yy - top[None, :])


def tree_line(rng, h, w, base, low, high, spacing=(0.5, 1.0), conifer_share=0.8, ss=3):
    """Silhouette mask of a row of trees standing on row base (a number or per-column array)."""
    base_at = (lambda x: float(base[int(min(w - 1, max(0, x)))])) if np.ndim(base) else (lambda x: float(base))

    def draw(d, s):
        x = -10.0
        while x < w + 10:
            by = base_at(x) + 2
            th = rng.uniform(low, high)
            if rng.random() < conifer_share:
                half = th * rng.uniform(0.22, 0.32)
                tiers = 5
                for k in range(tiers):
                    y0 = by - th * k / tiers * 0.92
                    y1 = by - th * (k + 1.35) / tiers
                    wk = half * (1 - k / (tiers + 0.6))
                    d.polygon([((x - wk) * s, y0 * s), (x * s, y1 * s), ((x + wk) * s, y0 * s)], fill=255)
                x += half * rng.uniform(*spacing) * 1.6
            else:
                r = th * rng.uniform(0.3, 0.42)
                cy = by - th + r
                for _ in range(4):
                    ox, oy, rr = rng.uniform(-0.4, 0.4) * r, rng.uniform(-0.3, 0.3) * r, r * rng.uniform(0.6, 0.9)
                    d.ellipse([(x + ox - rr) * s, (cy + oy - rr) * s, (x + ox + rr) * s, (cy + oy + rr) * s], fill=255)
                d.rectangle([(x - r * 0.08) * s, cy * s, (x + r * 0.08) * s, by * s], fill=255)
                x += r * rng.uniform(*spacing) * 2.2
    return shape_mask(h, w, draw, ss)


def clouds(rng, h, w, cells_y, cells_x, cover=0.5, softness=0.35, octaves=6):
    """Cloud density 0..1: fractal noise cut at a coverage level."""
    n = fbm(rng, h, w, cells_y, cells_x, octaves, 0.55)
    n = n / (2.5 * n.std())
    return smoothstep(0.5 - cover, 0.5 - cover + softness, n * 0.5 + 0.5)


def billow_heap(rng, billows, box, fray_px, fray_cell):
    """A heap of round billows (x, y, r) inside box (x0, y0, x1, y1): every pixel takes the surface
    of the billow standing nearest the viewer (bigger ones stand nearer), tested at a position
    wandering by up to fray_px over fray_cell-pixel noise so the outline frays. Returns the box's
    pixel grid (yy, xx), the coverage and the surface normal (nx across, ny up, nz to the viewer)."""
    x0, y0, x1, y1 = box
    yy, xx = np.mgrid[y0:y1, x0:x1] + 0.5
    fray = lattice(rng)
    wx = xx + fray_px * fbm_at(fray, xx / fray_cell, yy / fray_cell, 4)
    wy = yy + fray_px * fbm_at(fray, xx / fray_cell + 50, yy / fray_cell + 50, 4)
    front = np.full(yy.shape, -1e9)
    nx, ny, nz = np.zeros(yy.shape), np.zeros(yy.shape), np.zeros(yy.shape)
    pad = fray_px + 2
    for bx, by, r in sorted(billows, key=lambda b: b[2]):
        i0, i1 = int(max(y0, by - r - pad)) - y0, int(min(y1, by + r + pad)) - y0
        j0, j1 = int(max(x0, bx - r - pad)) - x0, int(min(x1, bx + r + pad)) - x0
        if i1 <= i0 or j1 <= j0:
            continue
        cell = (slice(i0, i1), slice(j0, j1))
        d2 = ((wx[cell] - bx) ** 2 + (wy[cell] - by) ** 2) / (r * r)
        z = np.sqrt(np.clip(1 - d2, 0, 1)) * r + r * 0.5
        take = (d2 < 1) & (z > front[cell])
        front[cell] = np.where(take, z, front[cell])
        nx[cell] = np.where(take, (wx[cell] - bx) / r, nx[cell])
        ny[cell] = np.where(take, (by - wy[cell]) / r, ny[cell])
        nz[cell] = np.where(take, np.sqrt(np.clip(1 - d2, 0, 1)), nz[cell])
    return yy, xx, (front > -1e9).astype(float), nx, ny, nz


def clumps(rng, yy, xx, cell):
    """Rounded bumps of about cell pixels round scattered points (leaf clusters, pebbles, fallen
    leaves): the surface normal (nx across, ny up) and the height 0..1 of each pixel, with soft
    hollows between the bumps. yy, xx: a pixel grid (rows and columns evenly spaced)."""
    pts = lattice(rng, 64)
    cell = np.broadcast_to(np.asarray(cell, np.float64), np.shape(xx))
    u, v = xx / cell, yy / cell
    best = np.full(u.shape, 9.0)
    cu, cv = np.floor(u), np.floor(v)
    for di in (-1, 0, 1):
        for dj in (-1, 0, 1):
            gu, gv = cu + dj, cv + di
            iu, iv = gu.astype(np.int64) % 64, gv.astype(np.int64) % 64
            px = gu + 0.5 + 0.45 * pts[iv, iu]
            py = gv + 0.5 + 0.45 * pts[(iv + 32) % 64, (iu + 17) % 64]
            best = np.minimum(best, (u - px) ** 2 + (v - py) ** 2)
    height = blur(np.clip(1 - np.sqrt(best) / 0.8, 0, 1) ** 0.6, max(0.6, float(np.mean(cell)) * 0.12))
    gy, gx = np.gradient(height)
    return -gx * cell * 0.9, gy * cell * 0.9, height


def water_reflection(rng, scene, horizon, ripple=1.0, blur_px=1.5):
    """The rows above horizon mirrored below it, broken up by horizontal ripples that grow towards
    the viewer; returns the rows from horizon down."""
    h, w = scene.shape[:2]
    rows = h - horizon
    t = (np.arange(rows) + 0.5) / rows
    wave = fbm(rng, rows, w, 40, 3, 4, 0.55) + 0.5 * fbm(rng, rows, w, 90, 8, 3, 0.5)
    src_y = horizon - 1 - np.arange(rows)[:, None] + wave * (1.0 + 18.0 * t[:, None] ** 1.5) * ripple
    src_x = np.arange(w)[None, :] + np.roll(wave, 11, axis=1) * (0.5 + 4.0 * t[:, None]) * ripple
    src_y = np.clip(np.round(src_y), 0, horizon - 1).astype(int)
    src_x = np.clip(np.round(src_x), 0, w - 1).astype(int)
    out = scene[src_y, src_x]
    return blur(out, blur_px)
