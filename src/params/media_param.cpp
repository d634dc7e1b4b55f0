#include "params/media_param.h"

MediaParam::~MediaParam() {
  std::vector<MediaControl*> controls;
  controls.swap(controls_);
  for (MediaControl* c : controls) c->Detach();
}

void MediaParam::Notify(MediaControl* sender) {
  // By index: a callback may add controls to this parameter.
  for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->OnParamChanged(sender);
}

void MediaParam::RemoveControl(MediaControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}
