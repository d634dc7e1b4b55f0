"""Building blocks of scene sources for the scene generators: the scene.json that
`scenetool pack` reads (items as class levels, file links, resource records) and the
files.cmake that tells the build which repository file each packed file comes from."""
import json
import os

ASSETS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULE = os.path.join(ASSETS, "modules", "common_res.dll")
LIB = "common_res.dll"


def link(name, number):
    return {"name": name, "id": number}


def item(levels):
    return {"levels": levels}


def view_level(name, spare=False, region=(0.0, 1.0, 0.0, 1.0), size=(800, 600), speed=50):
    """The placement level (region as fractions x0, x1, y0, y1 of a picture of the given size)
    and the name level every object ends with."""
    x0, x1, y0, y1 = region
    w, h = size
    placement = {"left": int(x0 * w), "right": int(x1 * w), "top": int(y0 * h), "bottom": int(y1 * h),
                 "offsetX": 0, "offsetY": 0}
    return [{"class": "DS_ViewObjCtrl", "version": 2, "placement": placement,
             "x0": x0, "x1": x1, "y0": y0, "y1": y1, "spareFlag": spare, "speed": speed},
            {"class": "DS_ABObj_Constructor", "version": 1, "name": name}]


def sprite_level(count, size, image, transparency=0, blend=0, colour=0x00FFFFFF, alpha_speed=0.0,
                 alpha=(0.0, 1.0), scale=(1.0, 1.0), strip=(1, 0.0, False)):
    """The sprite settings level; colour is 0x00BBGGRR."""
    return {"class": "DS_BaseSpriteProp", "version": 6, "spriteCount": count, "spriteSize": size,
            "transparency": transparency, "blend": blend, "spriteColour": colour,
            "alphaSpeed": alpha_speed, "alphaMin": alpha[0], "alphaMax": alpha[1],
            "scaleMin": scale[0], "scaleMax": scale[1], "image": image,
            "overlayImage": link("", 0), "spareCount": 1, "spareRate": 0.0,
            "stripFrames": strip[0], "stripRate": strip[1], "stripAnimated": strip[2],
            "textureSource": 0, "flipVertical": 0, "mirror": 0, "stepOnFrameChange": 0}


def slide(name, light, objects):
    return item([{"class": "DS_SlideContainer", "version": 1, "fadeIn": 1, "fadeOut": 1, "showTime": 10,
                  "option": 4, "name": name, "light": light, "objects": objects}])


class SceneSource:
    """Collects the files a document carries (by their name in the packing folder) and writes
    scene.json and files.cmake into a folder."""

    def __init__(self, folder):
        self.folder = folder
        self.files = {}

    def add(self, name, path):
        self.files[name] = path
        return name

    def module_file(self, kind, number):
        """A module resource (kind "DDS" or "RCDATA"), by its number."""
        folder = os.path.join(MODULE, kind)
        name = next(f for f in sorted(os.listdir(folder)) if os.path.splitext(f)[0] == str(number))
        return self.add(name, os.path.join(folder, name))

    def size(self, name):
        return os.path.getsize(self.files[name])

    def record(self, name, number=0, library="", record_name=""):
        return {"id": number, "library": library, "name": record_name, "size": self.size(name), "file": name}

    def module_record(self, kind, number):
        return self.record(self.module_file(kind, number), number, LIB)

    def write(self, document):
        with open(os.path.join(self.folder, "scene.json"), "w") as f:
            json.dump(document, f, indent=2)
            f.write("\n")
        with open(os.path.join(self.folder, "files.cmake"), "w") as f:
            f.write("# Written by the scene's generator: the files the document carries, by packing name.\n")
            f.write("set(SP_SCENE_FILES\n")
            for name, path in self.files.items():
                f.write(f"  {name} {os.path.relpath(path, ASSETS)}\n")
            f.write(")\n")


def document(slides, images, models, brushes, audio=()):
    return {
        "banner": "VOV v 4.0.0",
        "root": item([{"class": "DS_SlideShow_Light", "version": 1, "slides": slides, "audio": list(audio)}]),
        "resources": item([{"class": "DS_DocResManager", "version": 3, "embeddedImages": images,
                            "frameDurations": [], "embeddedModels": models,
                            "embeddedBrushImages": brushes}]),
    }
