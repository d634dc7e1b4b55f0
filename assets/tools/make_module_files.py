#!/usr/bin/env python3
"""Builds the resource module files the built-in scene links (pictures, meshes) from the
generated artwork. Needs Debian's python3-numpy and python3-pil.

  make_module_files.py ARTWORK_DIR MODULE_DIR

ARTWORK_DIR holds lake.jpg, goldfish_strip_20.png (make_fish.py --frames 20 --fw 143 --fh 84)
and sprites/ from make_sprites.py; MODULE_DIR is modules/common_res.dll.
"""
import os
import shutil
import struct
import sys

import numpy as np
from PIL import Image

from xmesh import x_file

art, module = sys.argv[1], sys.argv[2]
dds_dir = os.path.join(module, "DDS")
os.makedirs(dds_dir, exist_ok=True)


def out(name):
    return os.path.join(dds_dir, name)


# 6: butterfly body texture, a dark banded body as a small BMP.
y, x = np.mgrid[0:64, 0:64]
body = np.zeros((64, 64, 3), np.uint8)
band = ((y // 6) % 2).astype(np.uint8)
body[..., 0] = 40 + 30 * band
body[..., 1] = 28 + 18 * band
body[..., 2] = 20 + 10 * band
Image.fromarray(body, "RGB").save(out("6.bmp"))

# 17 and 19: rain streak and bubble as TGA with alpha. Rows are written bottom-up with the
# origin flag clear, the layout every TGA reader agrees on.
def write_tga(path, rgba):
    h, w, _ = rgba.shape
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 8)
    bgra = rgba[::-1, :, [2, 1, 0, 3]]
    with open(path, "wb") as f:
        f.write(header)
        f.write(bgra.tobytes())


write_tga(out("17.tga"), np.array(Image.open(os.path.join(art, "sprites", "raindrop.png")).convert("RGBA")))
write_tga(out("19.tga"), np.array(Image.open(os.path.join(art, "sprites", "bubble.png")).convert("RGBA")))


# 25: grass blades as a 512 x 512 DXT3 DDS (explicit 4-bit alpha, 565 colour endpoints).
def to565(c):
    return ((int(c[0]) >> 3) << 11) | ((int(c[1]) >> 2) << 5) | (int(c[2]) >> 3)


def from565(v):
    return np.array([((v >> 11) & 31) * 255 // 31, ((v >> 5) & 63) * 255 // 63, (v & 31) * 255 // 31], float)


def dxt3_block(block):
    px = block.reshape(16, 4).astype(float)
    alpha = 0
    for i in range(16):
        alpha |= (int(px[i, 3]) >> 4) << (4 * i)
    colours = px[:, :3]
    weight = px[:, 3] > 8
    pts = colours[weight] if weight.any() else colours
    lum = pts @ np.array([0.299, 0.587, 0.114])
    c0, c1 = to565(pts[np.argmax(lum)]), to565(pts[np.argmin(lum)])
    if c0 < c1:
        c0, c1 = c1, c0
    e0, e1 = from565(c0), from565(c1)
    palette = np.array([e0, e1, (2 * e0 + e1) / 3, (e0 + 2 * e1) / 3])
    idx = np.argmin(((colours[:, None, :] - palette[None, :, :]) ** 2).sum(-1), axis=1)
    bits = 0
    for i in range(16):
        bits |= int(idx[i]) << (2 * i)
    return struct.pack("<QHHI", alpha, c0, c1, bits)


grass = np.array(Image.open(os.path.join(art, "sprites", "grass_blades.png")).convert("RGBA").resize((512, 512), Image.LANCZOS))
blocks = bytearray()
for by in range(0, 512, 4):
    for bx in range(0, 512, 4):
        blocks += dxt3_block(grass[by:by + 4, bx:bx + 4])
dds_header = struct.pack("<4sIIIIIII44s", b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, 512, 512,
                         len(blocks), 0, 1, b"\0" * 44)
pixel_format = struct.pack("<II4sIIIII", 32, 0x4, b"DXT3", 0, 0, 0, 0, 0)
caps = struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
with open(out("25.dds"), "wb") as f:
    f.write(dds_header + pixel_format + caps + bytes(blocks))

# 39: the gold fish strip (20 frames of 143 x 84); 64 and 67: the two kinds of wings.
shutil.copyfile(os.path.join(art, "goldfish_strip_20.png"), out("39.png"))
shutil.copyfile(os.path.join(art, "sprites", "butterfly_monarch.png"), out("64.png"))
shutil.copyfile(os.path.join(art, "sprites", "butterfly_sulphur.png"), out("67.png"))

# 68: butterfly body, a slim box along z (head at +z); 69: one wing, spanning +x from the body
# axis, textured from the right half of the wing picture (the other wing is its mirror image).
def box(hx, hy, hz):
    positions, normals, uvs, faces = [], [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            n = [0, 0, 0]
            n[axis] = sign
            u_axis, v_axis = [(1, 2), (0, 2), (0, 1)][axis]
            base = len(positions)
            for (a, b) in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0.0, 0.0, 0.0]
                p[axis] = sign * [hx, hy, hz][axis]
                p[u_axis] = a * [hx, hy, hz][u_axis]
                p[v_axis] = b * [hx, hy, hz][v_axis]
                positions.append(p)
                normals.append(n)
                uvs.append(((a + 1) / 2, (1 - b) / 2))
            if sign > 0:
                faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
            else:
                faces += [(base, base + 2, base + 1), (base, base + 3, base + 2)]
    return positions, normals, uvs, faces


with open(out("68.x"), "w") as f:
    f.write(x_file(*box(4.0, 4.0, 38.0)))
wing_positions = [(0, 0, 100), (100, 0, 100), (100, 0, -100), (0, 0, -100)]
wing_uvs = [(0.5, 0.0), (1.0, 0.0), (1.0, 1.0), (0.5, 1.0)]
with open(out("69.x"), "w") as f:
    f.write(x_file(wing_positions, [(0, 1, 0)] * 4, wing_uvs, [(0, 1, 2), (0, 2, 3)]))
print("module files written to", dds_dir)
