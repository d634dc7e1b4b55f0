#pragma once
// The JSON forms of a document used by scenetool: a tracing archive that records every field a
// reading archive reads, and an archive that reads the same shape back.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "document/archive.h"

namespace doc {

using Json = nlohmann::ordered_json;

// Scalars as JSON, chosen so that every value comes back bit for bit.
Json JsonFromFloat(float v);
float FloatFromJson(const Json& j);
Json JsonFromString(const ds_string& s);
ds_string StringFromJson(const Json& j);

// Wraps a reading archive; every value it reads is also stored in `out`, which must be an
// object: fields read outside any item land in it directly.
class TracingArchive : public Archive {
 public:
  // Called for every data block with bytes (record: the resource record it belongs to, if any);
  // returns the file name to record under "file", or an empty string to record none.
  using BlockSaver = std::function<std::string(const DataBlock& block, const ResRecord* record)>;

  TracingArchive(Archive& inner, Json& out, BlockSaver saver = {});
  bool Reading() const override { return true; }
  void Header(ds_string& className, uint32_t& version) override;
  void EndLevel() override;
  void String(const char* f, ds_string& v) override;
  void Int64(const char* f, int64_t& v) override;
  void Float(const char* f, float& v) override;
  void Point(const char* f, DS_Point& v) override;
  void ULong(const char* f, uint32_t& v) override;
  void UInt(const char* f, uint32_t& v) override;
  void Byte(const char* f, uint8_t& v) override;
  void Bool(const char* f, bool& v) override;
  void Int(const char* f, int32_t& v) override;
  void Block(const char* f, DataBlock& v) override;
  void Record(const char* f, ResRecord& v) override;
  void BeginList(const char* f, uint32_t& count) override;
  void EndList() override;
  void BeginGroup(const char* f) override;
  void EndGroup() override;
  void BeginItem(const char* f) override;
  void EndItem() override;
  uint64_t Offset() const override { return inner_.Offset(); }

 private:
  // Containers move as their parents grow, so frames keep paths, not pointers.
  enum class Kind { Object, Array, Item };
  struct Frame {
    Json::json_pointer path;
    Kind kind;
  };
  Json& Current();
  // Adds a value under the field (objects) or at the end (arrays); returns its path.
  Json::json_pointer Put(const char* field, Json value);
  Json BlockJson(const DataBlock& b, const ResRecord* record);

  Archive& inner_;
  Json& root_;
  BlockSaver saver_;
  std::vector<Frame> frames_;
};

// Reads the shape TracingArchive writes. Files named in "file" are read from `baseDir`.
class JsonReadArchive : public Archive {
 public:
  JsonReadArchive(const Json& root, std::filesystem::path baseDir = {});
  bool Reading() const override { return true; }
  void Header(ds_string& className, uint32_t& version) override;
  void EndLevel() override;
  void String(const char* f, ds_string& v) override;
  void Int64(const char* f, int64_t& v) override;
  void Float(const char* f, float& v) override;
  void Point(const char* f, DS_Point& v) override;
  void ULong(const char* f, uint32_t& v) override;
  void UInt(const char* f, uint32_t& v) override;
  void Byte(const char* f, uint8_t& v) override;
  void Bool(const char* f, bool& v) override;
  void Int(const char* f, int32_t& v) override;
  void Block(const char* f, DataBlock& v) override;
  void Record(const char* f, ResRecord& v) override;
  void BeginList(const char* f, uint32_t& count) override;
  void EndList() override;
  void BeginGroup(const char* f) override;
  void EndGroup() override;
  void BeginItem(const char* f) override;
  void EndItem() override;

 private:
  struct Frame {
    const Json* node;
    size_t next = 0;  // next element of an array, next level of an item
    std::string where;
  };
  const Json& Take(const char* field);
  template <class T>
  T Number(const char* field);
  [[noreturn]] void Fail(const std::string& what) const;
  void ReadBlockInto(const Json& j, DataBlock& b);

  std::filesystem::path baseDir_;
  std::vector<Frame> frames_;
};

}  // namespace doc
