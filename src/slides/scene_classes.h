#pragma once
// The lights and object constructors a slide may name, made by class name within their family.
// One function lists them all (scene_classes.cpp); the slide class has its own registry beside
// it (slide_show.h).
#include <memory>

#include "constructors/view_obj_ctrl.h"
#include "document/item.h"
#include "lights/light_2d.h"

const doc::Registry<DS_2D_Light>& LightRegistry();
const doc::Registry<DS_ABObj_Constructor>& ConstructorRegistry();

std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field);
std::unique_ptr<DS_ABObj_Constructor> ReadConstructorItem(doc::Archive& ar, const char* field);
