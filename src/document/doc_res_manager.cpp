/*
 * Keeps a document's resources keyed by file link. The records table holds each link's embedded
 * bytes or module reference, and caches of picture frames, meshes, effects and brush textures are
 * built from those records through the optional DeviceObjects. Serialize writes the embedded
 * tables, and when reading it also merges them into the members and builds frames. The Get methods
 * fill their caches on first request; when a link has no records, they fall back to a module
 * resource and then to the program's own resources. Files with bytes that the device side could
 * not turn into an object are listed once in unusable_.
 */
#include "document/doc_res_manager.h"

#include <algorithm>

#include "document/resource_module.h"

namespace {

// Only the text after the last dot counts, with ASCII letters lowered: "Art.DLL" matches, but
// "a.dll.bak" and a name with no dot do not.
bool NamesModule(const ds_string& name) {
  const size_t dot = name.rfind(u'.');
  if (dot == ds_string::npos) return false;
  ds_string ext = name.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext == u".dll";
}

std::optional<std::vector<uint8_t>> ModuleBytes(const ds_string& module, int32_t id,
                                                doc::ModuleResourceType type) {
  // A library that cannot be loaded makes the search look in the program's own resources.
  if (auto bytes = doc::LoadModuleResource(module, id, type)) return bytes;
  // Yields nullopt only when both lookups fail; callers treat that result as no bytes.
  return doc::ProgramResource(id, type);
}

struct LinkRecords {
  LinkKey key;
  std::vector<ResRecord> records;
};

// Each entry is a name, an id and that link's record list; reading replaces the whole table.
void LinkRecordsTable(doc::Archive& ar, const char* field, std::vector<LinkRecords>& table) {
  doc::List(ar, field, table, [&](LinkRecords& entry) {
    doc::GroupScope g(ar, nullptr);
    ar.String("name", entry.key.name);
    ar.Int64("id", entry.key.id);
    doc::List(ar, "records", entry.records, [&](ResRecord& r) { ar.Record(nullptr, r); });
  });
}

}  // namespace

doc::ImageResult DS_DocResManager::ImageOf(const ResRecord& record) {
  if (!deviceObjects_) return {};
  doc::ImageResult image = deviceObjects_->ImageTexture(record);
  // Module records fall back to their library for the name. A record with no embedded data passes
  // zero bytes, so NoteUnusable drops it.
  if (!image.texture)
    NoteUnusable("picture", record.name.empty() ? record.library : record.name, record.data.size());
  return image;
}

void DS_DocResManager::NoteUnusable(const char* kind, const ds_string& name, size_t bytes) {
  if (bytes == 0) return;
  std::string line = std::string(kind) + " \"" + doc::PrintableExcerpt(name) + "\" (" +
                     std::to_string(bytes) + " bytes)";
  // Duplicates are detected by comparing whole lines: the same name and size is listed once, but a
  // different size gives a new line.
  if (std::find(unusable_.begin(), unusable_.end(), line) == unusable_.end())
    unusable_.push_back(std::move(line));
}

void DS_DocResManager::ReadContents(doc::Archive& ar, uint32_t version) { Serialize(ar, version); }

void DS_DocResManager::Write(doc::Archive& ar) {
  doc::LevelScope level(ar, kClassName, kVersion);
  Serialize(ar, level.version);
}

// One walk serves both directions. When writing, the local tables are first filled from the
// members; when reading, the Lists fill them and they are merged into the members afterwards. Wire
// order is images, then durations, then models from version 2, then brushes from version 3.
void DS_DocResManager::Serialize(doc::Archive& ar, uint32_t version) {
  std::vector<LinkRecords> images, models;
  struct Durations {
    LinkKey key;
    std::vector<float> values;
  };
  std::vector<Durations> durations;
  struct Brush {
    Guid guid;
    BrushImage image;
  };
  std::vector<Brush> brushes;
  if (!ar.Reading()) {
    for (const LinkKey& key : imageKeys_) images.push_back({key, records_[key]});
    for (const LinkKey& key : modelKeys_) models.push_back({key, records_[key]});
    for (const auto& [key, values] : frameDurations_) durations.push_back({key, values});
    for (const auto& [guid, image] : brushImages_) brushes.push_back({guid, image});
  }

  LinkRecordsTable(ar, "embeddedImages", images);
  doc::List(ar, "frameDurations", durations, [&](Durations& entry) {
    doc::GroupScope g(ar, nullptr);
    ar.String("name", entry.key.name);
    ar.Int64("id", entry.key.id);
    doc::List(ar, "values", entry.values, [&](float& v) { ar.Float(nullptr, v); });
  });
  if (version >= 2) LinkRecordsTable(ar, "embeddedModels", models);
  if (version >= 3) {
    doc::List(ar, "embeddedBrushImages", brushes, [&](Brush& entry) {
      doc::GroupScope g(ar, nullptr);
      // Embedded brushes whose GUID does not parse keep a fresh one.
      if (ar.Reading()) entry.guid = Guid::Create();
      doc::GuidField(ar, "guid", entry.guid);
      ar.String("name", entry.image.name);
      ar.Bool("flag", entry.image.flag);
      ar.Block("image", entry.image.image);
    });
  }
  // From here on the code only runs when reading.
  if (!ar.Reading()) return;

  std::map<LinkKey, std::vector<ResRecord>> embedded;
  // Images go through a map, so a key listed twice keeps its last record list.
  for (auto& entry : images) embedded[entry.key] = std::move(entry.records);
  for (auto& entry : durations) frameDurations_[entry.key] = std::move(entry.values);
  for (auto& [key, records] : embedded) {
    imageKeys_.insert(key);
    // Records read for an image replace any already held for the key, whereas models below keep
    // existing ones.
    records_[key] = records;
    ImageFrames& frames = imageFrames_[key];
    FillFrames(key, frames);
    // Only multi-frame pictures get their stored durations.
    if (records.size() > 1) frames.frameDurations = frameDurations_[key];
  }
  for (auto& entry : models) {
    modelKeys_.insert(entry.key);
    records_.emplace(entry.key, std::move(entry.records));  // an existing entry is kept
  }
  for (auto& brush : brushes) {
    doc::TextureHandle texture;
    if (deviceObjects_) {
      texture = deviceObjects_->BrushTexture(brush.image.image.data);
      if (!texture) NoteUnusable("brush", brush.image.name, brush.image.image.data.size());
    }
    // The texture is stored even when it is null or no device objects exist, so every brush that
    // was read has an entry.
    brushTextures_[brush.guid] = std::move(texture);
    brushImages_[brush.guid] = std::move(brush.image);
  }
}

void DS_DocResManager::FillFrames(const LinkKey& key, ImageFrames& entry) {
  const std::vector<ResRecord>& records = records_[key];
  // Frames line up with records by index, and a frame that could not be made stays null. Width,
  // height and aspect end up as those of the last record.
  entry.frames.assign(records.size(), nullptr);
  for (size_t i = 0; i < records.size(); ++i) {
    doc::ImageResult image = ImageOf(records[i]);
    entry.frames[i] = image.texture;
    entry.imageWidth = image.width;
    entry.imageHeight = image.height;
    entry.aspect = image.aspect;
  }
}

ImageFrames& DS_DocResManager::GetImageFrames(const DS_FileLink3& link) {
  const LinkKey key = link.Key();
  ImageFrames& entry = imageFrames_[key];
  // Only an empty entry whose name ends in .dll is filled from its module. Frames are set even
  // when the texture is null, so the module is tried once per key.
  if (!entry.frames.empty() || !NamesModule(key.name)) return entry;
  ResRecord record;
  record.resourceId = static_cast<int32_t>(key.id);
  record.library = key.name;
  // This record carries only the library and id, no data.
  records_[key].push_back(record);
  doc::ImageResult image = ImageOf(record);
  entry.frames = {image.texture};
  entry.imageWidth = image.width;
  entry.imageHeight = image.height;
  entry.aspect = image.aspect;
  return entry;
}

ImageFrames& DS_DocResManager::GetSpriteFrames(const DS_FileLink3& link) {
  const LinkKey key = link.Key();
  ImageFrames& entry = imageFrames_[key];
  if (!entry.frames.empty()) return entry;
  // The module resource holds a duration list followed by a record list, read with the same stream
  // archive used for documents.
  auto bytes = ModuleBytes(key.name, static_cast<int32_t>(key.id), doc::ModuleResourceType::DDS);
  if (!bytes || bytes->empty()) return entry;
  std::vector<float> durations;
  std::vector<ResRecord> records;
  try {
    ResourceBuffer buffer(bytes->data(), bytes->size());
    DS_IOF_R<ResourceBuffer> reader(&buffer);
    doc::StreamArchive ar(reader, true);
    doc::List(ar, "durations", durations, [&](float& v) { ar.Float(nullptr, v); });
    doc::List(ar, "records", records, [&](ResRecord& r) { ar.Record(nullptr, r); });
  } catch (const doc::FormatError&) {
    return entry;  // a damaged module resource is as good as a missing one
  }
  entry.frameDurations = std::move(durations);
  // The records read here replace any held for the key before FillFrames builds one frame per
  // record.
  records_[key] = std::move(records);
  FillFrames(key, entry);
  return entry;
}

void DS_DocResManager::ResolveFromModule(const LinkKey& key, int type,
                                         std::vector<ResRecord>& records) {
  ResRecord record;
  record.resourceId = static_cast<int32_t>(key.id);
  record.library = key.name;
  if (auto bytes =
          ModuleBytes(key.name, record.resourceId, static_cast<doc::ModuleResourceType>(type)))
    record.data = std::move(*bytes);
  records.push_back(std::move(record));
}

doc::MeshResult& DS_DocResManager::GetMesh(const DS_FileLink3& link, uint32_t vertexStride) {
  const LinkKey key = link.Key();
  doc::MeshResult& entry = meshes_[key];
  // A vertex count of zero marks an entry as not built, so a failed mesh is attempted again on
  // each call.
  if (entry.vertexCount != 0) return entry;
  std::vector<ResRecord>& records = records_[key];
  if (records.empty())
    ResolveFromModule(key, static_cast<int>(doc::ModuleResourceType::DDS), records);
  if (deviceObjects_) {
    // front() has an element because ResolveFromModule always appends one record to an empty list.
    // Meshes use the first record, effects the last.
    entry = deviceObjects_->Mesh(records.front().data, vertexStride);
    if (!entry.mesh) NoteUnusable("mesh", key.name, records.front().data.size());
  }
  return entry;
}

doc::EffectHandle DS_DocResManager::GetEffect(const DS_FileLink3& link) {
  const LinkKey key = link.Key();
  doc::EffectHandle& entry = effects_[key];
  // A null handle counts as not built, so a failed effect is attempted again on each call.
  if (entry) return entry;
  std::vector<ResRecord>& records = records_[key];
  if (records.empty())
    ResolveFromModule(key, static_cast<int>(doc::ModuleResourceType::RCDATA), records);
  if (deviceObjects_) {
    entry = deviceObjects_->Effect(records.back().data);
    if (!entry) NoteUnusable("effect", key.name, records.back().data.size());
  }
  return entry;
}

doc::TextureHandle& DS_DocResManager::GetBrushTexture(const Guid& guid) {
  // An unknown GUID gets a null handle inserted. The returned reference stays valid because
  // std::map elements do not move.
  return brushTextures_[guid];
}

void DS_DocResManager::OnLostDevice() {
  if (!deviceObjects_) return;
  // Effects that failed to build are held as null and skipped here and on reset.
  for (auto& [key, effect] : effects_)
    if (effect) deviceObjects_->EffectLost(effect);
}

void DS_DocResManager::OnResetDevice() {
  if (!deviceObjects_) return;
  for (auto& [key, effect] : effects_)
    if (effect) deviceObjects_->EffectReset(effect);
}

LinkKey DS_DocResManager::LinkForRecord(const ResRecord& record) {
  // A module record keys on its library and id. A disk-file record keys on its name and a counter
  // value, so two with the same name get ids 0 and 1.
  if (record.resourceId != 0) return {record.library, record.resourceId};
  return {record.name, nextLegacyId_++};
}

LinkKey DS_DocResManager::ConvertLegacyImage(const ResRecord& record) {
  const LinkKey key = LinkForRecord(record);
  std::vector<ResRecord>& records = records_[key];
  // An existing record list for the key is kept, but the frames are rebuilt from this record
  // either way.
  if (records.empty()) records.push_back(record);
  doc::ImageResult image = ImageOf(record);
  ImageFrames& entry = imageFrames_[key];
  entry.frames = {image.texture};
  entry.imageWidth = image.width;
  entry.imageHeight = image.height;
  entry.aspect = image.aspect;
  return key;
}

LinkKey DS_DocResManager::ConvertLegacyFrames(const std::vector<ResRecord>& records,
                                              const std::vector<float>& durations) {
  if (records.empty()) return {};
  const LinkKey key = LinkForRecord(records.front());
  ImageFrames& entry = imageFrames_[key];
  // A key that already has frames is left alone; otherwise one frame and one record are appended
  // per input record, in order.
  if (entry.frames.empty()) {
    for (const ResRecord& record : records) {
      doc::ImageResult image = ImageOf(record);
      entry.frames.push_back(image.texture);
      entry.imageWidth = image.width;
      entry.imageHeight = image.height;
      entry.aspect = image.aspect;
      records_[key].push_back(record);
    }
    entry.frameDurations = durations;
  }
  return key;
}

void DS_DocResManager::PrepareLink(const LinkKey& key, bool isImage) {
  // Only bytes travel: a link resolved from a missing module has nothing to carry.
  auto it = records_.find(key);
  if (it == records_.end()) return;
  bool hasBytes = false;
  // A link travels only if at least one of its records reports a nonzero size.
  for (const ResRecord& r : it->second) hasBytes = hasBytes || r.size() > 0;
  if (!hasBytes) return;
  if (!isImage) {
    modelKeys_.insert(key);
    return;
  }
  imageKeys_.insert(key);
  auto frames = imageFrames_.find(key);
  // Durations come from the frames cache, so they are copied only when that key's frames were
  // built with durations.
  if (frames != imageFrames_.end() && !frames->second.frameDurations.empty())
    frameDurations_[key] = frames->second.frameDurations;
}
