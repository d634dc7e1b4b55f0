#pragma once
// The root of every scene document: the slide show with its slides and background audio items.
#include <memory>
#include <vector>

#include "constructors/view_obj_ctrl.h"
#include "document/item.h"
#include "params/param_io.h"

class DS_2D_Light;

// One background audio item: a display name and the complete bytes of a sound file, named by
// the path the file had when it was embedded.
class DS_AudioFile : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_AudioFile, 1)
  ds_string title;
  DataBlock sound;
};

class DS_SlideContainer : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_SlideContainer, 1)
  DS_SlideContainer();
  ~DS_SlideContainer() override;

  MediaParamT<uint32_t> fadeIn{1};
  MediaParamT<uint32_t> fadeOut{1};
  MediaParamT<uint32_t> showTime{10};
  MediaParamT<int32_t> option{0};  // kept with the slide, unused by the player
  MediaParamTB<ds_string> name;
  CountedRef<DS_2D_Light> light;
  // Filled by reading, handed over to render objects when the slide is prepared.
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> constructors;
};

doc::Registry<DS_SlideContainer>& SlideRegistry();
std::unique_ptr<DS_SlideContainer> ReadSlideItem(doc::Archive& ar, const char* field);

class DS_SlideShow_Light : public DS_IOF_Item {
 public:
  DS_SCENE_LEVEL(DS_SlideShow_Light, 1)

  std::vector<CountedRef<DS_SlideContainer>> slides;
  std::vector<CountedRef<DS_AudioFile>> audioItems;
};
