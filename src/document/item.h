#pragma once
// Scene items: every serialised scene class, made by class name through a registry, and the
// shared handle parents keep most children in.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "document/archive.h"

class DS_IOF_Item {
 public:
  virtual ~DS_IOF_Item() = default;
  // Writes every class level of the item, most derived first, each at its current version.
  virtual void Write(doc::Archive& ar) = 0;
};

// Declares a class level: its name, the version it writes, the field walk shared by reading and
// writing (own fields, then the base levels as the class reads them) and the Write built on it.
#define DS_SCENE_LEVEL(Class, CurrentVersion)                              \
  static constexpr std::u16string_view kClassName = u"" #Class;            \
  static constexpr uint32_t kVersion = CurrentVersion;                     \
  void Serialize(doc::Archive& ar, uint32_t version);                      \
  void Write(doc::Archive& ar) override {                                  \
    doc::LevelScope level(ar, kClassName, kVersion);                       \
    Serialize(ar, level.version);                                          \
  }

// Shared handle with a plain (non-atomic) counter: everything runs on one thread.
template <class T>
class CountedRef {
 public:
  CountedRef() = default;
  explicit CountedRef(T* object) : block_(new Block{object, 1}) {}
  CountedRef(const CountedRef& o) : block_(o.block_) {
    if (block_) ++block_->count;
  }
  CountedRef(CountedRef&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  CountedRef& operator=(CountedRef o) noexcept {
    std::swap(block_, o.block_);
    return *this;
  }
  ~CountedRef() { Release(); }

  T* get() const { return block_ ? block_->object : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  int32_t use_count() const { return block_ ? block_->count : 0; }

 private:
  struct Block {
    T* object;
    int32_t count;
  };
  void Release() {
    if (block_ && --block_->count <= 0) {
      delete block_->object;
      delete block_;
    }
    block_ = nullptr;
  }
  Block* block_ = nullptr;
};

// Registry entry of a family rooted in Base: makes a new object with its defaults and reads its
// levels; the most derived header has already been read and its version is passed in.
template <class Base>
class IOF_Virtual_ReaderII {
 public:
  virtual ~IOF_Virtual_ReaderII() = default;
  virtual Base* Create(doc::Archive& ar, uint32_t version) const = 0;
  // A new object with the class's defaults, for authoring.
  virtual Base* CreateDefault() const = 0;
};

template <class T, class Base>
class IOF_Virtual_ReaderT_II : public IOF_Virtual_ReaderII<Base> {
 public:
  Base* Create(doc::Archive& ar, uint32_t version) const override {
    auto object = std::make_unique<T>();
    object->Serialize(ar, version);
    return object.release();
  }
  Base* CreateDefault() const override { return new T(); }
};

namespace doc {

// Class name to entry, compared code unit by code unit.
template <class Base>
class Registry {
 public:
  // Registers T under its class name; a name is never registered twice.
  template <class T>
  void Add() {
    entries_.emplace(ds_string(T::kClassName), std::make_unique<IOF_Virtual_ReaderT_II<T, Base>>());
  }
  const IOF_Virtual_ReaderII<Base>* Find(const ds_string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  const std::map<ds_string, std::unique_ptr<const IOF_Virtual_ReaderII<Base>>>& Entries() const {
    return entries_;
  }

 private:
  std::map<ds_string, std::unique_ptr<const IOF_Virtual_ReaderII<Base>>> entries_;
};

// Reads one item of a family. An unregistered name ends the load: the item's fields cannot be
// skipped, so everything after it would be read from the wrong place.
template <class Base>
std::unique_ptr<Base> ReadFamilyItem(Archive& ar, const char* field, const Registry<Base>& registry,
                                     const char* family) {
  ar.BeginItem(field);
  ds_string name;
  uint32_t version = 0;
  const uint64_t at = ar.Offset();
  ar.Header(name, version);
  const auto* entry = registry.Find(name);
  if (!entry) {
    ar.EndLevel();
    throw FormatError("unknown " + std::string(family) + " class \"" + PrintableExcerpt(name, 40, true) +
                          "\" at byte " + std::to_string(at),
                      at);
  }
  std::unique_ptr<Base> item(entry->Create(ar, version));
  ar.EndLevel();
  ar.EndItem();
  return item;
}

template <class Item>
void WriteItem(Archive& ar, const char* field, Item& item) {
  ar.BeginItem(field);
  item.Write(ar);
  ar.EndItem();
}

}  // namespace doc
