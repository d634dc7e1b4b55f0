#pragma once
// Function bindings: controls that call a member of the owning item when a parameter changes.
#include <memory>
#include <vector>

#include "params/media_param.h"

// Calls owner->fn(value) on every change of the watched parameter.
template <class T, class Owner>
class DS_FunLightCtrl : public MediaControlT<MediaParamTB<T>> {
 public:
  using Fn = void (Owner::*)(T);
  DS_FunLightCtrl(Owner* owner, Fn fn) : owner_(owner), fn_(fn) {}
  void OnParamChanged(MediaControl*) override {
    if (this->param) (owner_->*fn_)(this->param->value);
  }

 private:
  Owner* owner_;
  Fn fn_;
};

// Calls owner->fn() on every change of the watched parameter.
template <class Owner>
class DS_FunLightCtrl2 : public MediaControl {
 public:
  using Fn = void (Owner::*)();
  DS_FunLightCtrl2(Owner* owner, Fn fn, MediaParam* param) : owner_(owner), fn_(fn), param_(param) {}
  DS_FunLightCtrl2(const DS_FunLightCtrl2&) = delete;
  DS_FunLightCtrl2& operator=(const DS_FunLightCtrl2&) = delete;
  ~DS_FunLightCtrl2() override {
    if (param_) param_->RemoveControl(this);
  }
  void Detach() override { param_ = nullptr; }
  void OnParamChanged(MediaControl*) override { (owner_->*fn_)(); }

 private:
  Owner* owner_;
  Fn fn_;
  MediaParam* param_;
};

// The bindings of one item, deleted with it (each leaves its parameter's list).
class BindingSet {
 public:
  BindingSet() = default;
  BindingSet(const BindingSet&) = delete;
  BindingSet& operator=(const BindingSet&) = delete;

  // Value form: the callback runs once at once with the current value, then on every change.
  template <class T, class Owner>
  void Bind(MediaParamTB<T>& param, Owner* owner, void (Owner::*fn)(T)) {
    auto ctrl = std::make_unique<DS_FunLightCtrl<T, Owner>>(owner, fn);
    auto* raw = ctrl.get();
    bindings_.push_back(std::move(ctrl));
    raw->Attach(&param);
    raw->OnParamChanged(nullptr);
  }
  // Plain form: not called at once; owners that need the initial state call it themselves.
  template <class Owner>
  void Bind(MediaParam& param, Owner* owner, void (Owner::*fn)()) {
    auto ctrl = std::make_unique<DS_FunLightCtrl2<Owner>>(owner, fn, &param);
    param.AddControl(ctrl.get());
    bindings_.push_back(std::move(ctrl));
  }
  void Clear() { bindings_.clear(); }
  size_t size() const { return bindings_.size(); }

 private:
  std::vector<std::unique_ptr<MediaControl>> bindings_;
};
