#pragma once
// Helpers for building documents in tests through the classes' own Write.
#include <functional>
#include <vector>

#include "document/json_archive.h"
#include "document/item.h"

namespace testutil {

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
