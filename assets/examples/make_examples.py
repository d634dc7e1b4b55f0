#!/usr/bin/env python3
"""Writes the readable sources of the example scenes: <scene>/scene.json and <scene>/files.cmake
for every scene below, one slide each. The build packs them into build/examples/<scene>.scene
(see CMakeLists.txt here). The pictures come from tools/make_example_art.py, the sprites, meshes,
brushes and bump maps from tools/make_example_sprites.py, the module items from the other
generators in tools/.

  make_examples.py   (run after regenerating any of the files the scenes carry)

Colours follow the document's conventions: lights store red in the low byte, sprite colours are
0x00BBGGRR as well.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from scene_json import (LIB, SceneSource, document, item, link, slide, sprite_level,  # noqa: E402
                        view_level)
from make_example_art import (BIRDHOUSE_FOOT, CLOCK_CENTRE, CLOCK_SIZE, LAMP_LIGHT, WATERING_CAN_FOOT,  # noqa: E402
                              WATERLINE, H as PICTURE_H)

PICTURE = (1920, 1080)
FILE_ID = 1735689600             # the id of every example file link (the files' "modification time")


def colour(r, g, b):
    return r | g << 8 | b << 16


class Scene:
    """One example: its source folder, the pictures, models and brushes its document carries."""

    def __init__(self, name):
        self.name = name
        self.source = SceneSource(os.path.join(HERE, name))
        self.images, self.models, self.brushes = {}, {}, []

    def own(self, file, folder=None):
        """A file of the example's own folder (or of another example's)."""
        return self.source.add(file, os.path.join(HERE, folder or self.name, file))

    def picture(self, file, folder=None):
        """Link to a picture of the example's folder (or another's), carried by the document."""
        key = f"examples/{folder or self.name}/{file}"
        self.images[(key, FILE_ID)] = [self.source.record(self.own(file, folder), record_name=key)]
        return link(key, FILE_ID)

    def module_picture(self, number):
        self.images[(LIB, number)] = [self.source.module_record("DDS", number)]
        return link(LIB, number)

    def module_model(self, kind, number):
        """A module mesh ("DDS") or effect ("RCDATA")."""
        self.models[(LIB, number)] = [self.source.module_record(kind, number)]
        return link(LIB, number)

    def own_record(self, file):
        """A resource record holding a file of the example's folder (objects that keep records)."""
        return self.source.record(self.own(file), record_name=f"examples/{self.name}/{file}")

    def brush(self, guid, file):
        name = self.own(file)
        self.brushes.append({"guid": guid, "name": "", "flag": True,
                             "image": {"name": "", "size": self.source.size(name), "file": name}})
        return guid

    def write(self, light, objects):
        def entries(table):
            return [{"name": k[0], "id": k[1], "records": v} for k, v in sorted(table.items())]
        self.source.write(document([slide(self.name.replace("_", " ").capitalize(), light, objects)],
                                   entries(self.images), entries(self.models), self.brushes))


def base_light(picture, *levels):
    return item(list(levels) + [{"class": "DS_2D_Light", "version": 2, "picture": picture}])


def view(name, region=(0.0, 1.0, 0.0, 1.0), spare=False, speed=50):
    return view_level(name, spare, region, PICTURE, speed)


def screen_effect(levels, name, speed, guid, effect, use_scene=0):
    return item(levels + [{"class": "DS_FX_Constructor", "version": 1, "speed": speed, "useScene": use_scene,
                           "brushGuid": guid, "brushName": "", "brushFlag": True, "effectLink": effect},
                          {"class": "DS_ABObj_Constructor", "version": 1, "name": name}])


def flow_level(angle, speed, sway=0, sway_rate=0, orientation=0):
    return {"class": "DS_FlowConstructor", "version": 3, "flowAngle": angle, "swayAmount": sway,
            "swayRate": sway_rate, "flowSpeed": speed, "orientation": orientation}


def fake_lake():
    s = Scene("fake_lake")
    guid = s.brush("{7D2E4C10-3A5B-4E61-8F20-6B1C9D0E5A01}", "lake_ripples.dds")
    light = base_light(s.picture("mountain_lake.jpg"),
                       {"class": "FakeLake2D", "version": 2, "bumpTiling": 100, "lakeSpeed": 40,
                        "lakeHeight": 25, "bumpFade": 100, "tintOpacity": 40, "tintFade": 70,
                        "bumpAmplitude": 25, "bandHeight": 7, "reflectionSize": 3,
                        "tintColour": colour(0x10, 0x40, 0x60),
                        "bumpMapRef": {"guid": guid, "moduleName": "", "flag": True}})
    s.write(light, [])


def underwater():
    s = Scene("underwater")
    light = base_light(s.picture("seabed.jpg"), {"class": "FakeUndervater", "version": 1, "underwaterSpeed": 40})
    fish = item([{"class": "DS_FishConstructor", "version": 1, "maxSpeedX": 80.0, "maxSpeedY": 30.0},
                 sprite_level(4, 120, s.module_picture(39), strip=(20, 15.0, True))]
                + view("Gold fish", (0.0, 1.0, 0.15, 0.7)))
    bubbles = item([flow_level(90, 120.0, sway=5, sway_rate=4),
                    sprite_level(16, 18, s.module_picture(19), scale=(0.5, 1.0))] + view("Bubbles"))
    rays = item([{"class": "DS_GodRayConstructor", "version": 1, "rayAngle": 100},
                 sprite_level(6, 160, s.picture("god_ray.png", "sky_effects"), transparency=70, blend=1,
                              colour=colour(0xC0, 0xF0, 0xFF), alpha_speed=0.12, alpha=(0.0, 0.7))]
                + view("Light from the surface", (0.1, 0.9, 0.0, 1.0)))
    s.write(light, [fish, bubbles, rays])


def flame():
    s = Scene("flame")
    light = base_light(s.picture("campfire_night.jpg"),
                       {"class": "DS_FlameLight", "version": 1, "flameOn": 1, "hazeOn": 1, "flameBase": 0,
                        "flameSpeed": 50, "distortionMap": s.module_picture(62),
                        "hazeEffect": s.module_model("RCDATA", 63), "hazeSpeed": 50, "hazeStrength": 50,
                        "hazeScale": 88, "flameTexture": s.module_picture(7), "noiseTexture": s.module_picture(8)})
    # Sparks rise from the fire, drift on the hot air and die out on the way up (rain's fading
    # streaks, turned upwards and left upright).
    embers = item([{"class": "DS_RainConstructor", "version": 1},
                   flow_level(90, 110.0, sway=10, sway_rate=6),
                   sprite_level(40, 26, s.picture("ember.png"), blend=1, colour=colour(0xFF, 0x9A, 0x40),
                                alpha_speed=1.2, scale=(0.35, 1.0))]
                  + view("Embers", (0.42, 0.58, 0.38, 0.9)))
    # The firelight breathes on the ground and the stones: one broad glow brightening and dimming.
    glow = item([{"class": "DS_FogConstructor", "version": 1, "driftX": 6.0, "driftY": 2.0},
                 sprite_level(1, 560, s.picture("fire_glow.png"), transparency=62, blend=1,
                              colour=colour(0xFF, 0x80, 0x30), alpha_speed=1.6, alpha=(0.35, 1.0))]
                + view("Firelight", (0.48, 0.52, 0.86, 0.9)))
    s.write(light, [glow, embers])


def glass_ball():
    s = Scene("glass_ball")
    light = base_light(s.picture("winter_village.jpg"),
                       {"class": "DS_GlassBallLight", "version": 1, "highlightPicture": s.module_picture(58),
                        "rimPicture": s.module_picture(59), "shadowPicture": s.module_picture(60),
                        "backdropPicture": s.module_picture(5), "ballSpeed": 0, "ballPosition": [0, 0],
                        "ballSize": 55, "ballZoom": 0, "highlightOn": 1, "rimOn": 1, "shadowOn": 1,
                        "backdropMode": 1, "ballMotion": 3, "topColour": colour(0x1A, 0x20, 0x40),
                        "bottomColour": colour(0x60, 0x40, 0x30)})
    # The ball shows the middle of the picture (wider while it sways): the snow falls there.
    snow = item([flow_level(270, 50.0, sway=12, sway_rate=4),
                 sprite_level(140, 24, s.picture("snowflake.png"), transparency=5, scale=(0.4, 1.0))]
                + view("Snow", (0.15, 0.85, 0.0, 1.0)))
    s.write(light, [snow])


def falling_code():
    s = Scene("falling_code")
    s.module_picture(40)          # the glyph strip the light always uses
    light = base_light(s.picture("night_city.jpg"),
                       {"class": "DS_MatrixCodeLight", "version": 1, "cellSize": 18, "codeDensity": 30,
                        "flickerCount": 60, "sparkleOn": 1, "backgroundMode": 0, "streamMode": 2,
                        "codeColour": colour(0x33, 0xFF, 0x55), "brightColour": colour(0xD8, 0xFF, 0xE0),
                        "codeFade": 10})
    s.write(light, [])


def sky_effects():
    s = Scene("sky_effects")
    light = base_light(s.picture("evening_sky.jpg"))
    glints = item([{"class": "DS_SparkleConstructor", "version": 1},
                   sprite_level(30, 22, s.picture("sparkle.png"), blend=1, colour=colour(0xFF, 0xE8, 0xC0),
                                alpha_speed=1.2, scale=(0.5, 1.0))]
                  + view("Glints on the sea", (0.12, 0.45, 0.72, 0.98), spare=True))
    fog = item([{"class": "DS_FogConstructor", "version": 1, "driftX": 12.0, "driftY": 2.0},
                sprite_level(6, 640, s.picture("fog.png"), transparency=55, colour=colour(0xF0, 0xD0, 0xD8),
                             alpha_speed=0.05, alpha=(0.2, 0.8))]
               + view("Mist", (0.0, 1.0, 0.6, 0.78)))
    # The sun is behind the big cloud: the rays start at its base (a ray is as tall as the picture
    # and centred at half the region's height, so a region 1.6 pictures tall puts its top there).
    rays = item([{"class": "DS_GodRayConstructor", "version": 1, "rayAngle": 100},
                 sprite_level(6, 200, s.picture("god_ray.png"), transparency=50, blend=1,
                              colour=colour(0xFF, 0xD0, 0x90), alpha_speed=0.1, alpha=(0.0, 0.6))]
                + view("Sun rays", (0.1, 0.48, 0.0, 1.6)))
    # Bolts run from the storm's base to the horizon: the region is exactly one bolt tall.
    lightning = item([{"class": "DS_LightingConstructor", "version": 1},
                      sprite_level(2, 330, s.picture("lightning.png"), blend=1)]
                     + view("Lightning", (0.62, 0.97, 0.39, 0.7), spare=True))
    # Flashes inside the storm cloud light it up from within.
    sheet = item([{"class": "DS_LightingConstructor", "version": 1},
                  sprite_level(1, 640, s.picture("fire_glow.png", "flame"), transparency=45, blend=1,
                               colour=colour(0xB0, 0xC0, 0xFF))]
                 + view("Sheet lightning", (0.62, 0.98, 0.1, 0.4), spare=True))
    s.write(light, [glints, fog, rays, sheet, lightning])


def placed(image, x, bottom, size, aspect):
    """A static object's levels: a picture (height / width = aspect, longer side size pixels)
    standing on its bottom edge at (x, bottom)."""
    w, h = (size / aspect, size) if aspect >= 1 else (size, size * aspect)
    rect = {"left": int(x - w / 2), "right": int(x + w / 2), "top": int(bottom - h), "bottom": int(bottom),
            "offsetX": int(x), "offsetY": int(bottom - h / 2)}
    return [{"class": "DS_StatObjConstructor", "version": 2, "objectRect": rect, "rotationAngle": 0},
            sprite_level(1, size, image)]


def garden():
    s = Scene("garden")
    light = base_light(s.picture("garden.jpg"))

    # Every flower starts upright and sways on its own clock: the speeds differ a little, so the
    # bed soon moves like a breeze passing through rather than in step. They grow in loose drifts
    # of one kind, the ones further back smaller and standing higher; nearer ones are drawn later.
    rng = random.Random(7)
    kinds = ("tulip_red.png", "tulip_yellow.png", "daisy.png")
    plants = []
    for drift, (x0, x1, count) in enumerate(((20, 300, 4), (280, 560, 3), (540, 820, 4), (790, 1040, 3))):
        kind = kinds[drift % 3]
        for _ in range(count):
            back = rng.random()
            x = rng.uniform(x0, x1)
            bottom = 930 + (1 - back) * 140 + rng.uniform(-10, 10)
            size = (210 + 110 * (1 - back)) * rng.uniform(0.9, 1.1)
            plants.append((bottom, x, size, kind))
    flowers = []
    for i, (bottom, x, size, file) in enumerate(sorted(plants)):
        flowers.append(item([{"class": "DS_FlowerConstructor", "version": 1, "swayAngle": round(rng.uniform(3.0, 5.0), 1)}]
                            + placed(s.picture(file), round(x), round(bottom), round(size), 2.5)
                            + view(f"Flower {i + 1}", speed=rng.randint(42, 64))))
    birdhouse = item(placed(s.picture("birdhouse.png"), *BIRDHOUSE_FOOT, 420, 2.2) + view("Birdhouse"))
    can = item(placed(s.picture("watering_can.png"), *WATERING_CAN_FOOT, 150, 0.75) + view("Watering can"))

    def butterfly(name, wing):
        return item([{"class": "DS_ButterflyConstructor", "version": 1, "bodyTexture": s.module_picture(6),
                      "bodyMesh": s.module_model("DDS", 68), "reservedA": 50, "reservedB": 50},
                     {"class": "DS_3D_Obj_Ctrl", "version": 1, "count": 1, "size": 150,
                      "texture": s.picture(wing), "mesh": s.module_model("DDS", 69)}]
                    + view(name, (0.0, 0.7, 0.5, 0.9), spare=True))
    s.write(light, [butterfly("Monarch butterfly", "monarch_wings.png"), butterfly("Orange sulphur", "sulphur_wings.png")]
            + flowers + [can, birdhouse])


def falling_leaves():
    s = Scene("falling_leaves")
    light = base_light(s.picture("autumn_park.jpg"))

    def leaves(name, texture, count, size, speed, wobble, wobble_rate, spin, angle):
        return item([{"class": "DS_3D_in_2D_array_Constructor", "version": 1, "name": name, "objectCount": count,
                      "meshRecord": s.own_record("leaf.x"), "textureRecord": s.own_record(texture),
                      "objectSize": size, "driftSpeed": speed, "wobbleAmount": wobble,
                      "wobbleChangeRate": wobble_rate, "spinRate": spin, "driftAngle": angle},
                     {"class": "DS_ABObj_Constructor", "version": 1, "name": name}])
    s.write(light, [leaves("Maple leaves", "maple_leaf.png", 14, 110, 18, 40, 30, 35, 285),
                    leaves("Birch leaves", "birch_leaf.png", 12, 84, 14, 50, 25, 30, 265)])


def clock():
    s = Scene("clock")
    light = base_light(s.picture("study_wall.jpg"))
    (cx, cy), half = CLOCK_CENTRE, CLOCK_SIZE // 2
    area = {"left": cx - half, "right": cx + half, "top": cy - half, "bottom": cy + half, "offsetX": cx, "offsetY": cy}
    wall_clock = item([{"class": "DS_ClockConstructor", "version": 1, "area": area,
                        "handsTexture": s.module_picture(72)},
                       {"class": "DS_3D_Obj_Ctrl", "version": 1, "count": 1, "size": CLOCK_SIZE,
                        "texture": s.module_picture(71), "mesh": s.module_model("DDS", 70)}] + view("Clock"))
    # Dust drifts and glints in the lamp's light. (The plant swaying as a flower object cost a
    # tenth more per frame than the scene without it.)
    lx, ly = LAMP_LIGHT
    motes = item([{"class": "DS_SparkleConstructor", "version": 1},
                  sprite_level(30, 14, s.picture("mote.png"), blend=1, colour=colour(0xFF, 0xE0, 0xB0),
                               alpha_speed=0.35, scale=(0.5, 1.0))]
                 + view("Dust in the lamplight", ((lx - 180) / PICTURE[0], (lx + 180) / PICTURE[0],
                                                  (ly - 200) / PICTURE[1], (ly + 260) / PICTURE[1]), spare=True, speed=20))
    s.write(light, [motes, wall_clock])


def brush_effects():
    s = Scene("brush_effects")
    light = base_light(s.picture("canal_night.jpg"))
    water = s.brush("{7D2E4C10-3A5B-4E61-8F20-6B1C9D0E5B01}", "canal_water.dds")
    lamps = s.brush("{7D2E4C10-3A5B-4E61-8F20-6B1C9D0E5B02}", "lamp_glow.dds")
    screens = s.brush("{7D2E4C10-3A5B-4E61-8F20-6B1C9D0E5B03}", "screen_flicker.dds")
    neon = s.brush("{7D2E4C10-3A5B-4E61-8F20-6B1C9D0E5B04}", "neon_sign.dds")
    light_fx = s.module_model("RCDATA", 76)

    def pulse(name, amount, mode, speed, guid):
        return screen_effect([{"class": "DS_LightFX", "version": 1, "amount": amount, "mode": mode}],
                             name, speed, guid, light_fx)
    # The reflection: the houses mirrored about the waterline (a whole vertical shift turns the
    # copy over, the pixel offset moves the mirror line to the water's edge).
    mirror_shift = round((1 - 2 * WATERLINE) * PICTURE_H)
    reflection = screen_effect([{"class": "DS_BackgroundCopy", "version": 1,
                                 "area": {"left": 0, "right": 0, "top": 0, "bottom": 0, "offsetX": 0,
                                          "offsetY": mirror_shift}, "shiftY": 1, "shiftX": 0}],
                               "Reflection", 0, water, s.module_model("RCDATA", 75))
    ripples = screen_effect([{"class": "DS_WavesFX", "version": 1, "amplitude": 40, "wavelength": 8,
                              "angle": 90, "flip": 0}], "Ripples", 12, water, s.module_model("RCDATA", 77), use_scene=1)
    # The ripples stir the water first (one copy of the scene), then the mirror image lies over it
    # (the picture's lit windows, lamps and sign turned over) and the lights change last; the sign's
    # brush covers its image in the water too, so both blink. Rippling the mirror image as well,
    # with the ripples last, cost a tenth more per frame.
    s.write(light, [ripples, reflection, pulse("Neon sign", 70, 1, 10, neon), pulse("Television", 50, 2, 30, screens),
                    pulse("Street lamps", 35, 0, 8, lamps)])


SCENES = [fake_lake, underwater, flame, glass_ball, falling_code, sky_effects, garden, falling_leaves,
          clock, brush_effects]

if __name__ == "__main__":
    for make in SCENES:
        make()
    print("wrote", ", ".join(make.__name__ for make in SCENES))
