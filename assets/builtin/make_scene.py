#!/usr/bin/env python3
"""Writes scene.json, the readable source of the built-in document: one slide "Slide 0" with a
water ring light over the lake, three wave brushes, gold fish, grass, two kinds of butterflies,
rain, bubbles and one music track. The build packs it with `scenetool pack` from a folder
holding this file and the files it names (see src/builtin/CMakeLists.txt).

  make_scene.py   (run from this folder after regenerating any of the files it names)
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
MODULE = os.path.join(ASSETS, "modules", "common_res.dll")
LIB = "common_res.dll"
LAKE = "C:\\Scenes\\Lake\\lake.jpg"
LAKE_ID = 1322323587
TRACK = "C:\\Scenes\\Lake\\Track1.ogg"

# Where each file the document carries lives in the repository, by the name it has in the
# packing folder.
SOURCES = {
    "lake.jpg": os.path.join(HERE, "lake.jpg"),
    "Track1.ogg": os.path.join(HERE, "Track1.ogg"),
    "6.bmp": os.path.join(MODULE, "DDS", "6.bmp"),
    "17.tga": os.path.join(MODULE, "DDS", "17.tga"),
    "19.tga": os.path.join(MODULE, "DDS", "19.tga"),
    "25.dds": os.path.join(MODULE, "DDS", "25.dds"),
    "39.png": os.path.join(MODULE, "DDS", "39.png"),
    "64.png": os.path.join(MODULE, "DDS", "64.png"),
    "67.png": os.path.join(MODULE, "DDS", "67.png"),
    "68.x": os.path.join(MODULE, "DDS", "68.x"),
    "69.x": os.path.join(MODULE, "DDS", "69.x"),
    "77.fx": os.path.join(MODULE, "RCDATA", "77.fx"),
    "wave_brush_1.dds": os.path.join(ASSETS, "brushes", "wave_brush_1.dds"),
    "wave_brush_2.dds": os.path.join(ASSETS, "brushes", "wave_brush_2.dds"),
    "wave_brush_3.dds": os.path.join(ASSETS, "brushes", "wave_brush_3.dds"),
}
BRUSH_GUIDS = ["{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A01}",
               "{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A02}",
               "{5C1D9E2A-7B43-4F0E-9A61-3E8D2B7C4A03}"]


def size(name):
    return os.path.getsize(SOURCES[name])


def link(name, number):
    return {"name": name, "id": number}


def module_record(number, file):
    return {"id": number, "library": LIB, "name": "", "size": size(file), "file": file}


def view_level(name, spare=False):
    return [{"class": "DS_ViewObjCtrl", "version": 2,
             "placement": {"left": 0, "right": 800, "top": 0, "bottom": 600, "offsetX": 0, "offsetY": 0},
             "x0": 0.0, "x1": 1.0, "y0": 0.0, "y1": 1.0, "spareFlag": spare, "speed": 50},
            {"class": "DS_ABObj_Constructor", "version": 1, "name": name}]


def sprite_level(count, size_, image, transparency=0, alpha_speed=0.0, scale=(1.0, 1.0),
                 strip=(1, 0.0, False)):
    return {"class": "DS_BaseSpriteProp", "version": 6, "spriteCount": count, "spriteSize": size_,
            "transparency": transparency, "blend": 0, "spriteColour": 0x00FFFFFF,
            "alphaSpeed": alpha_speed, "alphaMin": 0.0, "alphaMax": 1.0,
            "scaleMin": scale[0], "scaleMax": scale[1], "image": link(LIB, image),
            "overlayImage": link("", 0), "spareCount": 1, "spareRate": 0.0,
            "stripFrames": strip[0], "stripRate": strip[1], "stripAnimated": strip[2],
            "textureSource": 0, "flipVertical": 0, "mirror": 0, "stepOnFrameChange": 0}


def item(levels):
    return {"levels": levels}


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
          sprite_level(3, 120, 39, strip=(20, 15.0, True))] + view_level("Gold fish (animated)")),
    item([{"class": "DS_GrassConstructor", "version": 1, "swayAngle": 3.0},
          sprite_level(5, 160, 25)] + view_level("Grass 2")),
    butterfly("Monarch butterfly", 1, 64),
    butterfly("Orange sulphur", 2, 67),
    item([{"class": "DS_RainConstructor", "version": 1}, flow(270, 2000.0, 1),
          sprite_level(50, 100, 17, transparency=68, alpha_speed=10.0, scale=(0.5, 1.0))]
         + view_level("Rain")),
    item([flow(90, 250.0, 0), sprite_level(10, 15, 19, scale=(0.6, 1.0))] + view_level("Bubbles")),
]

light = item([{"class": "DS_WaterRingLight", "version": 2, "waterSpeed": 0, "rowDensity": 0,
               "columnDensity": 0, "dropStrength": 50, "persistence": 50, "refractionDepth": 20,
               "dropsPerMinute": 30, "highlight": 90, "highlightPower": 50, "waterMode": 0},
              {"class": "DS_2D_Light", "version": 2, "picture": link(LAKE, LAKE_ID)}])

slide = item([{"class": "DS_SlideContainer", "version": 1, "fadeIn": 1, "fadeOut": 1, "showTime": 10,
               "option": 4, "name": "Slide 0", "light": light, "objects": objects}])

audio = item([{"class": "DS_AudioFile", "version": 1, "title": "Track1.ogg",
               "sound": {"name": TRACK, "size": size("Track1.ogg"), "file": "Track1.ogg"}}])

images = [{"name": LAKE, "id": LAKE_ID,
           "records": [{"id": 0, "library": "", "name": LAKE, "size": size("lake.jpg"), "file": "lake.jpg"}]}]
for number, file in ((6, "6.bmp"), (17, "17.tga"), (19, "19.tga"), (25, "25.dds"), (39, "39.png"),
                     (64, "64.png"), (67, "67.png")):
    images.append({"name": LIB, "id": number, "records": [module_record(number, file)]})
models = [{"name": LIB, "id": number, "records": [module_record(number, file)]}
          for number, file in ((68, "68.x"), (69, "69.x"), (77, "77.fx"))]
brushes = [{"guid": guid, "name": "", "flag": True,
            "image": {"name": "", "size": size(f"wave_brush_{i + 1}.dds"), "file": f"wave_brush_{i + 1}.dds"}}
           for i, guid in enumerate(BRUSH_GUIDS)]

document = {
    "banner": "VOV v 4.0.0",
    "root": item([{"class": "DS_SlideShow_Light", "version": 1, "slides": [slide], "audio": [audio]}]),
    "resources": item([{"class": "DS_DocResManager", "version": 3, "embeddedImages": images,
                        "frameDurations": [], "embeddedModels": models,
                        "embeddedBrushImages": brushes}]),
}
with open(os.path.join(HERE, "scene.json"), "w") as f:
    json.dump(document, f, indent=2)
    f.write("\n")
with open(os.path.join(HERE, "files.cmake"), "w") as f:
    f.write("# Written by make_scene.py: the files the built-in document carries, by packing name.\n")
    f.write("set(SP_BUILTIN_FILES\n")
    for name, path in SOURCES.items():
        f.write(f"  {name} {os.path.relpath(path, ASSETS)}\n")
    f.write(")\n")
print("wrote scene.json and files.cmake")
