#pragma once
// Typed, observable parameters: every stored setting of a scene item lives in one. A parameter
// holds a value and an ordered list of controls told when the value changes through SetValue.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

class MediaControl {
 public:
  virtual ~MediaControl() = default;
  // The watched parameter is going away.
  virtual void Detach() {}
  // No control of the player is ever busy editing.
  virtual bool IsEditing() const { return false; }
  // sender: the control that caused the change, or null when program code changed the value.
  virtual void OnParamChanged(MediaControl* sender) = 0;
};

class MediaParam {
 public:
  MediaParam() = default;
  // A copy gets none of the source's controls.
  MediaParam(const MediaParam&) {}
  MediaParam& operator=(const MediaParam&) { return *this; }
  virtual ~MediaParam();
  // Editing hook of an authoring tool; nothing to edit in the player.
  virtual void Edit(void*, void*) {}

  // Calls every control in list order, the sender included.
  void Notify(MediaControl* sender);
  void AddControl(MediaControl* c) { controls_.push_back(c); }
  void RemoveControl(MediaControl* c);
  const std::vector<MediaControl*>& Controls() const { return controls_; }

 private:
  std::vector<MediaControl*> controls_;
};

template <class T>
class MediaParamTB : public MediaParam {
 public:
  explicit MediaParamTB(T v = T{}) : value(v) {}
  MediaParamTB(const MediaParamTB& o) : MediaParam(o), value(o.value) {}
  MediaParamTB& operator=(const MediaParamTB& o) {
    value = o.value;
    return *this;
  }
  void SetValue(const T& v) {
    if (v == value) return;
    value = v;
    Notify(nullptr);
  }
  T value;
};

// A control watching one parameter of type P.
template <class P>
class MediaControlT : public MediaControl {
 public:
  MediaControlT() = default;
  MediaControlT(const MediaControlT&) = delete;
  MediaControlT& operator=(const MediaControlT&) = delete;
  ~MediaControlT() override {
    if (param) param->RemoveControl(this);
  }
  void Detach() override { param = nullptr; }
  void Attach(P* p) {
    if (param) param->RemoveControl(this);
    param = p;
    if (p) p->AddControl(this);
  }
  P* param = nullptr;
};

class UndoCtrl : public MediaControl {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Commit() = 0;
};

// Records the owner's value on every change; the history serves an authoring tool.
template <class T>
class UndoHistoryT : public UndoCtrl {
 public:
  static constexpr size_t kHistoryLimit = 20;
  UndoHistoryT() = default;
  UndoHistoryT(const UndoHistoryT&) = delete;
  UndoHistoryT& operator=(const UndoHistoryT&) = delete;

  void OnParamChanged(MediaControl*) override { ReadOwner(lastValue); }
  void Commit() override {
    history_.erase(history_.begin(), history_.begin() + std::min(cursor_, history_.size()));
    history_.push_front(lastValue);
    if (history_.size() > kHistoryLimit) history_.pop_back();
    cursor_ = 0;
  }
  void Undo() override {
    if (history_.empty() || cursor_ >= history_.size()) return;
    std::swap(history_[cursor_], lastValue);
    ++cursor_;
    ApplyToOwner(lastValue);
  }
  void Redo() override {
    if (history_.empty() || cursor_ == 0) return;
    --cursor_;
    std::swap(history_[cursor_], lastValue);
    ApplyToOwner(lastValue);
  }
  const std::deque<T>& History() const { return history_; }

  T lastValue{};

 protected:
  // Copies the owner's value into v; false when detached.
  virtual bool ReadOwner(T& v) const = 0;
  // Sets the owner's value when it differs and notifies with this control as sender.
  virtual void ApplyToOwner(const T& v) = 0;

 private:
  std::deque<T> history_;  // newest first
  size_t cursor_ = 0;
};

template <class T>
class UndoCtrlT : public UndoHistoryT<T> {
 public:
  explicit UndoCtrlT(MediaParamTB<T>* owner) : owner_(owner) {}
  void Detach() override { owner_ = nullptr; }

 protected:
  bool ReadOwner(T& v) const override {
    if (owner_) v = owner_->value;
    return owner_ != nullptr;
  }
  void ApplyToOwner(const T& v) override {
    if (!owner_ || owner_->value == v) return;
    owner_->value = v;
    owner_->Notify(this);
  }

 private:
  MediaParamTB<T>* owner_;
};

// A parameter whose first control records its value for undo.
template <class T>
class MediaParamT : public MediaParamTB<T> {
 public:
  explicit MediaParamT(T v = T{}) : MediaParamTB<T>(v), undo(this) { Register(); }
  MediaParamT(const MediaParamT& o) : MediaParamTB<T>(o), undo(this) { Register(); }
  // The undo control dies before the base's list is detached.
  ~MediaParamT() override { this->RemoveControl(&undo); }
  MediaParamT& operator=(const MediaParamT& o) {
    this->value = o.value;
    return *this;
  }
  // Changes a default after construction: only the undo record follows, nobody else is told.
  void SetDefault(const T& v) {
    this->value = v;
    undo.OnParamChanged(nullptr);
  }
  UndoCtrlT<T> undo;

 private:
  void Register() {
    this->AddControl(&undo);
    undo.OnParamChanged(nullptr);
  }
};

using MediaColor = MediaParamT<uint32_t>;

// An unsigned parameter that keeps a scaled copy of itself: scaled = X(value * factor + offset),
// with the value taken as an unsigned number.
template <class X>
class UINTSclaleTo : public MediaParamT<uint32_t>, public MediaControlT<MediaParamT<uint32_t>> {
 public:
  explicit UINTSclaleTo(uint32_t v = 0) : MediaParamT<uint32_t>(v) { Watch(); }
  UINTSclaleTo(const UINTSclaleTo& o)
      : MediaParamT<uint32_t>(o), factor(o.factor), offset(o.offset) {
    Watch();
  }
  UINTSclaleTo& operator=(const UINTSclaleTo& o) {
    value = o.value;
    factor = o.factor;
    offset = o.offset;
    Recompute();
    return *this;
  }
  void SetScale(float newFactor, float newOffset) {
    factor = newFactor;
    offset = newOffset;
    Recompute();
  }
  void OnParamChanged(MediaControl*) override { Recompute(); }

  X scaled{};
  float factor = 1.0f;
  float offset = 0.0f;

 private:
  void Watch() {
    Attach(this);
    Recompute();
  }
  void Recompute() {
    const float f = static_cast<float>(value) * factor + offset;
    if constexpr (std::is_same_v<X, float>) {
      scaled = f;
    } else {
      // Truncate toward zero and keep the low bits: 101 % transparency gives 254, not 0.
      const int64_t whole =
          std::isfinite(f) && std::fabs(f) < 9.2e18f ? static_cast<int64_t>(f) : 0;
      scaled = static_cast<X>(static_cast<uint64_t>(whole) & 0xFF);
    }
  }
};

template <class T>
class MediaFloat;
template <>
class MediaFloat<uint32_t> : public UINTSclaleTo<float> {
 public:
  using UINTSclaleTo<float>::UINTSclaleTo;
};

// A speed setting that turns absolute time into its own scaled, clamped clock.
class MediaSpeedParam : public UINTSclaleTo<float> {
 public:
  using UINTSclaleTo<float>::UINTSclaleTo;
  // Called once per frame with the absolute time in seconds.
  void Advance(float t) {
    step = t - lastTime;
    if (step > 0.2f) step = 0.2f;  // a pause or the first frame does not make the animation jump
    step *= scaled;
    elapsed += step;
    lastTime = t;
  }
  float step = 0.0f;
  float elapsed = 0.0f;
  float lastTime = 0.0f;
};

class MediaRectangle : public MediaParam {
 public:
  // Whether the point lies within the edges, edges included.
  bool Contains(float x, float y) const {
    return float(left.value) <= x && x <= float(right.value) && float(top.value) <= y &&
           y <= float(bottom.value);
  }

  MediaParamT<int32_t> left{0}, right{0}, top{0}, bottom{0};
  MediaParamTB<int32_t> offsetX{0}, offsetY{0};
};
