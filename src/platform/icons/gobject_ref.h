#pragma once
// One reference to a GObject (an icon, a file, a pixbuf), given up when this goes.
#include <glib-object.h>

#include <utility>

namespace icons {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns (a new object, or one a function returned to it).
  static GObjectRef Take(T* object) {
    GObjectRef ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own to an object someone else owns.
  static GObjectRef Share(T* object) {
    return Take(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
  }
  GObjectRef(const GObjectRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectRef() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace icons
