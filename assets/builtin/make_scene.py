#!/usr/bin/env python3
"""Writes scene.json, the readable source of the built-in document: one slide "Slide 0" with a
water ring light over the lake, three wave brushes, gold fish, grass, two kinds of butterflies,
rain, bubbles and one music track. The build packs it with `scenetool pack` from a folder
holding this file and the files files.cmake names (see cmake/pack_scene.cmake).

  make_scene.py   (run from this folder after regenerating any of the files it names)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from scene_json import (LIB, SceneSource, document, item, link, slide, sprite_level,  # noqa: E402
                        view_level)

LAKE = "C:\\Scenes\\Lake\\lake.jpg"
LAKE_ID = 1322323587
TRACK = "C:\\Scenes\\Lake\\Track1.ogg"
BRUSH_GUIDS = ["{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A01}",
               "{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A02}",
               "{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A03}"]

source = SceneSource(HERE)
source.add("lake.jpg", os.path.join(HERE, "lake.jpg"))
source.add("Track1.ogg", os.path.join(HERE, "Track1.ogg"))
images = [{"name": LAKE, "id": LAKE_ID, "records": [source.record("lake.jpg", record_name=LAKE)]}]
for number in (6, 17, 19, 25, 39, 64, 67):
    images.append({"name": LIB, "id": number, "records": [source.module_record("DDS", number)]})
models = [{"name": LIB, "id": number, "records": [source.module_record(kind, number)]}
          for kind, number in (("DDS", 68), ("DDS", 69), ("RCDATA", 77))]
brushes = []
for i, guid in enumerate(BRUSH_GUIDS):
    name = source.add(f"wave_brush_{i + 1}.dds", os.path.join(HERE, "..", "brushes", f"wave_brush_{i + 1}.dds"))
    brushes.append({"guid": guid, "name": "", "flag": True, "image": {"name": "", "size": source.size(name), "file": name}})


def sprites(count, size, image, **settings):
    return sprite_level(count, size, link(LIB, image), **settings)


def waves(amplitude, speed, guid):
    return item([{"class": "DS_WavesFX", "version": 1, "amplitude": amplitude, "wavelength": 50,
                  "angle": 0, "flip": 0},
                 {"class": "DS_FX_Constructor", "version": 1, "speed": speed, "useScene": 1,
                  "brushGuid": guid, "brushName": "", "brushFlag": True,
                  "effectLink": link(LIB, 77)},
                 {"class": "DS_ABObj_Constructor", "version": 1, "name": "Wave brush"}])


def butterfly(name, count, wing):
    return item([{"class": "DS_ButterflyConstructor", "version": 1, "bodyTexture": link(LIB, 6),
                  "bodyMesh": link(LIB, 68), "reservedA": 50, "reservedB": 50},
                 {"class": "DS_3D_Obj_Ctrl", "version": 1, "count": count, "size": 100,
                  "texture": link(LIB, wing), "mesh": link(LIB, 69)}] + view_level(name, spare=True))


def flow(angle, speed, orientation):
    return {"class": "DS_FlowConstructor", "version": 3, "flowAngle": angle, "swayAmount": 0,
            "swayRate": 0, "flowSpeed": speed, "orientation": orientation}


objects = [
    waves(100, 10, BRUSH_GUIDS[0]),
    waves(20, 10, BRUSH_GUIDS[1]),
    waves(25, 15, BRUSH_GUIDS[2]),
    item([{"class": "DS_FishConstructor", "version": 1, "maxSpeedX": 80.0, "maxSpeedY": 50.0},
          sprites(3, 120, 39, strip=(20, 15.0, True))] + view_level("Gold fish (animated)")),
    item([{"class": "DS_GrassConstructor", "version": 1, "swayAngle": 3.0},
          sprites(5, 160, 25)] + view_level("Grass 2")),
    butterfly("Monarch butterfly", 1, 64),
    butterfly("Orange sulphur", 2, 67),
    item([{"class": "DS_RainConstructor", "version": 1}, flow(270, 2000.0, 1),
          sprites(50, 100, 17, transparency=68, alpha_speed=10.0, scale=(0.5, 1.0))]
         + view_level("Rain")),
    item([flow(90, 250.0, 0), sprites(10, 15, 19, scale=(0.6, 1.0))] + view_level("Bubbles")),
]

light = item([{"class": "DS_WaterRingLight", "version": 2, "waterSpeed": 0, "rowDensity": 0,
               "columnDensity": 0, "dropStrength": 50, "persistence": 50, "refractionDepth": 20,
               "dropsPerMinute": 30, "highlight": 90, "highlightPower": 50, "waterMode": 0},
              {"class": "DS_2D_Light", "version": 2, "picture": link(LAKE, LAKE_ID)}])

audio = item([{"class": "DS_AudioFile", "version": 1, "title": "Track1.ogg",
               "sound": {"name": TRACK, "size": source.size("Track1.ogg"), "file": "Track1.ogg"}}])

source.write(document([slide("Slide 0", light, objects)], images, models, brushes, [audio]))
print("wrote scene.json and files.cmake")
