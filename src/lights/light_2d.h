#pragma once
// The 2D light family: each slide's background layer and render service. A plain DS_2D_Light
// shows the background picture; the derived lights replace it with an animated effect. Every
// light's data is its own level followed by the DS_2D_Light level.
#include <memory>

#include "document/file_link.h"
#include "document/item.h"
#include "params/bindings.h"
#include "params/param_io.h"

class DS_2D_Light : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_2D_Light, 2)
  DS_2D_Light();
  // Lights are shared through CountedRef, never copied.
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;

  // Runs when program code changes `picture` and notifies; reading a link tells nobody. The
  // device work (fetching the picture's texture and laying it out again) belongs to the
  // renderer, which overrides this.
  virtual void RebindPicture() {}

  DS_ImageFileLink picture{5, u"common_res.dll"};

 protected:
  // The DS_2D_Light level that ends the data of every derived light.
  void SerializeLightLevel(doc::Archive& ar);

 private:
  BindingSet pictureBindings;  // after `picture`: the binding leaves the link's list first
};

doc::Registry<DS_2D_Light>& LightRegistry();
std::unique_ptr<DS_2D_Light> ReadLightItem(doc::Archive& ar, const char* field);

#define DS_REGISTER_LIGHT(Class) DS_REGISTER_ITEM(LightRegistry, DS_2D_Light, Class)

// Light colours (red in the low byte) travel as unsigned longs.
void LightColourField(doc::Archive& ar, const char* field, MediaColor& colour);
