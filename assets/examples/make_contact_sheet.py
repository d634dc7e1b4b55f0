#!/usr/bin/env python3
"""Writes contact_sheet.png beside this script: every example scene as the player shows it after
six seconds, 480 pixels wide with its name, two to a row (Debian's python3-pil).

  make_contact_sheet.py [BUILD_DIR]    (default: build/ at the top of the tree)

Needs a build: BUILD_DIR/src/sceneporter renders each of BUILD_DIR/examples/<name>.scene. The
clock shows 10:10 whatever the time of day.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ["fake_lake", "underwater", "flame", "glass_ball", "falling_code", "sky_effects", "garden",
         "falling_leaves", "clock", "brush_effects"]
THUMB = (480, 270)
LABEL = 20
COLUMNS = 2


def snapshot(build, name, out):
    subprocess.run([os.path.join(build, "src", "sceneporter"), "--snapshot", out,
                    "--scene", os.path.join(build, "examples", f"{name}.scene"),
                    "--size", f"{THUMB[0] * 2}x{THUMB[1] * 2}", "--at", "6", "--local-time", "10:10:00"],
                   check=True)
    # Rendered at twice the size and reduced, so thin lines and edges stay smooth.
    return Image.open(out).convert("RGB").resize(THUMB, Image.LANCZOS)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build"))
    rows = (len(NAMES) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * THUMB[0], rows * (THUMB[1] + LABEL)), (24, 24, 28))
    draw = ImageDraw.Draw(sheet)
    with tempfile.TemporaryDirectory() as work:
        for i, name in enumerate(NAMES):
            x, y = (i % COLUMNS) * THUMB[0], (i // COLUMNS) * (THUMB[1] + LABEL)
            sheet.paste(snapshot(build, name, os.path.join(work, f"{name}.png")), (x, y))
            draw.text((x + 8, y + THUMB[1] + 5), name, fill=(220, 220, 220))
    sheet.save(os.path.join(HERE, "contact_sheet.png"), optimize=True)
    print("wrote", os.path.join(HERE, "contact_sheet.png"))


if __name__ == "__main__":
    main()
