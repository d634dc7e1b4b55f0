#pragma once
// File links: a parameter naming a picture, mesh or effect by (name, id): a path on the author's
// disk with its modification time, or a resource module's file name with a resource number.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/archive.h"
#include "params/media_param.h"

struct LinkKey {
  ds_string name;
  int64_t id = 0;
  auto operator<=>(const LinkKey&) const = default;
};

class DS_FileLink3 : public MediaParam {
 public:
  DS_FileLink3() = default;
  DS_FileLink3(ds_string name, int64_t id) : name(std::move(name)), id(id) {}
  // A resource of a module: the number is sign-extended into the id.
  DS_FileLink3(int32_t resourceNumber, ds_string module)
      : name(std::move(module)), id(resourceNumber) {}
  DS_FileLink3(const DS_FileLink3& o) : MediaParam(o), name(o.name), id(o.id) {}
  DS_FileLink3& operator=(const DS_FileLink3& o) {
    name = o.name;
    id = o.id;
    return *this;
  }
  // A link to a disk file: its id is the file's modification time in seconds since 1970
  // (0 when the file cannot be examined).
  static DS_FileLink3 FromPath(const ds_string& path);

  LinkKey Key() const { return {name, id}; }
  void Set(const LinkKey& key) {
    name = key.name;
    id = key.id;
  }

  // Name then id. Reading stores both without telling any control; writing first tells the
  // archive's link observer, so the link's files travel with the document.
  void Serialize(doc::Archive& ar, const char* field);

  ds_string name;
  int64_t id = 0;

 protected:
  virtual bool IsImage() const { return false; }
};

class DS_ImageFileLink : public DS_FileLink3 {
 public:
  // Records the (name, id) pairs the link takes, for an authoring tool's undo.
  class UndoImage : public UndoHistoryT<LinkKey> {
   public:
    explicit UndoImage(DS_ImageFileLink* owner) : owner_(owner) { lastValue = owner->Key(); }
    void Detach() override { owner_ = nullptr; }

   protected:
    bool ReadOwner(LinkKey& v) const override;
    void ApplyToOwner(const LinkKey& v) override;

   private:
    DS_ImageFileLink* owner_;
  };

  DS_ImageFileLink() : undo(this) { AddControl(&undo); }
  DS_ImageFileLink(ds_string name, int64_t id) : DS_FileLink3(std::move(name), id), undo(this) {
    AddControl(&undo);
  }
  DS_ImageFileLink(int32_t resourceNumber, ds_string module)
      : DS_FileLink3(resourceNumber, std::move(module)), undo(this) {
    AddControl(&undo);
  }
  DS_ImageFileLink(const DS_ImageFileLink& o) : DS_FileLink3(o), undo(this) { AddControl(&undo); }
  DS_ImageFileLink& operator=(const DS_ImageFileLink& o) {
    DS_FileLink3::operator=(o);
    return *this;
  }
  ~DS_ImageFileLink() override { RemoveControl(&undo); }

  UndoImage undo;

 protected:
  bool IsImage() const override { return true; }
};

class DS_MeshFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};

class DS_HLSLEffectFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};
