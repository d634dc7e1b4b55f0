#pragma once
// Screen effects: a compiled effect drawn over the slide's picture through a painted brush, the
// brush kept in the document resources under the effect's GUID.
#include <memory>

#include "constructors/view_obj_ctrl.h"
#include "document/file_link.h"
#include "document/guid.h"

class DS_FX_Constructor : public DS_ABObj_Constructor {
 public:
  DS_SCENE_LEVEL(DS_FX_Constructor, 1)
  DS_FX_Constructor() = default;
  DS_FX_Constructor(const DS_FX_Constructor& o);

  // The render object owns a private copy of its constructor.
  virtual std::unique_ptr<DS_FX_Constructor> Clone() const = 0;

  MediaSpeedParam speed{0};          // its elapsed value is the effect's clock
  MediaParamT<int32_t> useScene{0};  // non-zero: draw over a captured copy of the scene
  DS_HLSLEffectFile effectLink;
  Guid brushGuid = Guid::Create();   // key of the brush texture in the document resources
  ds_string brushName;               // kept for the authoring tool
  bool brushFlag = true;             // kept for the authoring tool
};
