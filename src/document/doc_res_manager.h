#pragma once
// The document resource manager: the table that turns a document's file links into bytes and
// device objects (picture frames, meshes, effects), plus the screen effects' brush textures.
// The player keeps the one of the document it plays for as long as it runs.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/device_objects.h"
#include "document/file_link.h"
#include "document/guid.h"
#include "document/item.h"

struct ImageFrames {
  std::vector<doc::TextureHandle> frames;  // one per record; one for a still picture
  std::vector<float> frameDurations;       // per frame for an animated picture, else empty
  uint32_t imageWidth = 0;                 // of the last frame loaded
  uint32_t imageHeight = 0;
  float aspect = 0.0f;  // height / width of that image
};

class DS_DocResManager : public DS_IOF_Item {
 public:
  static constexpr std::u16string_view kClassName = u"DS_DocResManager";
  static constexpr uint32_t kVersion = 3;

  struct BrushImage {
    ds_string name;
    bool flag = false;
    DataBlock image;
  };

  // Device objects are made through `objects`; without them (the authoring tool, tests of the
  // document alone) every request yields an empty object.
  explicit DS_DocResManager(doc::DeviceObjects* objects = nullptr) : deviceObjects_(objects) {}
  DS_DocResManager(const DS_DocResManager&) = delete;
  DS_DocResManager& operator=(const DS_DocResManager&) = delete;

  // Fills the tables from the stream (the level header has been read).
  void ReadContents(doc::Archive& ar, uint32_t version);
  void Write(doc::Archive& ar) override;

  ImageFrames& GetImageFrames(const DS_FileLink3& link);
  ImageFrames& GetSpriteFrames(const DS_FileLink3& link);
  doc::MeshResult& GetMesh(const DS_FileLink3& link, uint32_t vertexStride);
  doc::EffectHandle GetEffect(const DS_FileLink3& link);
  doc::TextureHandle& GetBrushTexture(const Guid& guid);
  std::vector<ResRecord>& GetRecords(const LinkKey& key) { return records_[key]; }

  void OnLostDevice();
  void OnResetDevice();

  // Version-1 sprite data carried its pictures inside the item; these register them here and
  // return the link that now names them.
  LinkKey ConvertLegacyImage(const ResRecord& record);
  LinkKey ConvertLegacyFrames(const std::vector<ResRecord>& records,
                              const std::vector<float>& durations);

  // Writing: an item's link makes its records travel with the document (images in the
  // embedded images, everything else in the embedded models).
  void PrepareLink(const LinkKey& key, bool isImage);
  void PrepareBrush(const Guid& guid, const BrushImage& image) { brushImages_[guid] = image; }

  const std::map<LinkKey, std::vector<ResRecord>>& Records() const { return records_; }
  // The links whose records travel with the document: pictures, and meshes and effects.
  const std::set<LinkKey>& EmbeddedImageKeys() const { return imageKeys_; }
  const std::set<LinkKey>& EmbeddedModelKeys() const { return modelKeys_; }
  const std::map<LinkKey, ImageFrames>& AllImageFrames() const { return imageFrames_; }
  const std::map<Guid, doc::TextureHandle>& BrushTextures() const { return brushTextures_; }
  const std::map<Guid, BrushImage>& BrushImages() const { return brushImages_; }

  // The files held for the document (embedded, or from a module) that could not be made into a
  // picture, mesh or effect, one line each in the order they were met; their items play on
  // without them.
  const std::vector<std::string>& UnusableFiles() const { return unusable_; }

 private:
  doc::ImageResult ImageOf(const ResRecord& record);
  // A file of this many bytes that could not be used (nothing when there were no bytes: a missing
  // part is not a damaged one).
  void NoteUnusable(const char* kind, const ds_string& name, size_t bytes);
  void Serialize(doc::Archive& ar, uint32_t version);
  void FillFrames(const LinkKey& key, ImageFrames& entry);
  LinkKey LinkForRecord(const ResRecord& record);
  void ResolveFromModule(const LinkKey& key, int type, std::vector<ResRecord>& records);

  // What travels with the document when it is written: the keys of the embedded images and
  // models (their records live in records_), durations and brush images as read or prepared.
  std::set<LinkKey> imageKeys_;
  std::set<LinkKey> modelKeys_;
  std::map<LinkKey, std::vector<float>> frameDurations_;
  std::map<Guid, BrushImage> brushImages_;

  std::map<LinkKey, std::vector<ResRecord>> records_;
  std::map<LinkKey, ImageFrames> imageFrames_;
  std::map<LinkKey, doc::MeshResult> meshes_;
  std::map<LinkKey, doc::EffectHandle> effects_;
  std::map<Guid, doc::TextureHandle> brushTextures_;
  std::vector<std::string> unusable_;

  doc::DeviceObjects* deviceObjects_;
  // Links made for legacy records that came from disk files are told apart by this counter.
  int64_t nextLegacyId_ = 0;
};
