#pragma once
// Helpers for building documents in tests: value by value as the format lays them down, and
// through the classes' own Write.
#include <functional>
#include <vector>

#include "document/item.h"
#include "document/json_archive.h"
#include "slides/scene_classes.h"

namespace testutil {

// A document fragment written value by value with the stream's own operations, in the order and
// with the widths the format lays down, independently of the classes' field walks.
class Wire {
 public:
  Wire& Level(std::u16string_view name, uint32_t version) {
    w_.WriteString(ds_string(name));
    w_.WriteULong(version);
    return *this;
  }
  Wire& UInt(uint32_t v) { return w_.WriteUInt(v), *this; }
  Wire& ULong(uint32_t v) { return w_.WriteULong(v), *this; }
  Wire& Int(int32_t v) { return w_.WriteInt(v), *this; }
  Wire& Bool(bool v) { return w_.WriteBool(v), *this; }
  Wire& Float(float v) { return w_.WriteFloat(v), *this; }
  Wire& Record(const ResRecord& v) { return w_.WriteRecord(v), *this; }
  Wire& String(const ds_string& v) { return w_.WriteString(v), *this; }
  Wire& Point(int32_t x, int32_t y) { return w_.WritePoint(DS_Point{x, y}), *this; }
  Wire& Link(const ds_string& name, int64_t id) {
    w_.WriteString(name);
    w_.WriteInt64(id);
    return *this;
  }
  // The base level every light ends with, at its current version.
  Wire& LightLevel(const ds_string& name, int64_t id) {
    return Level(u"DS_2D_Light", 2).Link(name, id);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  DS_IOF_Writer w_{bytes_};
};

// The bytes an item's Write produces.
inline std::vector<uint8_t> WriteBytes(DS_IOF_Item& item) {
  std::vector<uint8_t> out;
  DS_IOF_Writer writer(out);
  doc::StreamArchive ar(writer, false);
  item.Write(ar);
  return out;
}

// Writes with an arbitrary field walk, e.g. hand-made older versions.
inline std::vector<uint8_t> WriteWith(const std::function<void(doc::Archive&)>& fn) {
  std::vector<uint8_t> out;
  DS_IOF_Writer writer(out);
  doc::StreamArchive ar(writer, false);
  fn(ar);
  return out;
}

// Reads one item of a family from bytes (e.g. with ReadConstructorItem) and checks that every
// byte was consumed.
template <class Item, class ReadFn>
std::unique_ptr<Item> ReadBack(const std::vector<uint8_t>& bytes, ReadFn read,
                               uint64_t* consumed = nullptr) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive ar(reader, true);
  auto item = read(ar, nullptr);
  if (consumed) *consumed = buffer.Offset();
  return item;
}

// The JSON the dump shows for one item read from bytes.
template <class ReadFn>
doc::Json Dump(const std::vector<uint8_t>& bytes, ReadFn read) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  DS_IOF_R<ResourceBuffer> reader(&buffer);
  doc::StreamArchive inner(reader, true);
  doc::Json out = doc::Json::object();
  doc::TracingArchive ar(inner, out);
  read(ar, "item");
  return out["item"];
}

}  // namespace testutil
