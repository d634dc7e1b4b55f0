/*
 * Mirrors archive traffic as JSON and reads that JSON back as an archive. TracingArchive forwards
 * each call to an inner archive, then records the value under the top of a frame stack of JSON
 * pointers, so begin and end calls must nest and Header must come inside an item. JsonReadArchive
 * walks the same shape with frames that point at nodes, a cursor for list elements and item
 * levels, and a location path that prefixes every failure. The float and string helpers carry what
 * JSON cannot hold directly: non-finite floats become strings, and unpaired surrogates become unit
 * arrays.
 */
#include "document/json_archive.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace doc {

Json JsonFromFloat(float v) {
  // JSON numbers have no NaN or infinity, so these become the strings FloatFromJson accepts.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The shortest decimal that reads back as the same float, held as the nearest double, prints
  // as that short decimal and converts back to the same float.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  // For 0.1f, to_chars gives "0.1" and the stored double is 0.1, not the 0.100000001490116 that
  // plain widening would give.
  return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

float FloatFromJson(const Json& j) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "nan") return NAN;
    if (s == "inf") return INFINITY;
    if (s == "-inf") return -INFINITY;
    // Any other string fails; JsonReadArchive turns these exceptions into FormatError through
    // Fail.
    throw std::invalid_argument("not a float: " + s);
  }
  if (!j.is_number()) throw std::invalid_argument("not a number: " + j.dump());
  return static_cast<float>(j.get<double>());
}

Json JsonFromString(const ds_string& s) {
  if (IsWellFormedUtf16(s)) return Utf8FromUtf16(s);
  // Lone surrogates cannot be written as UTF-8: keep the code units themselves.
  Json units = Json::array();
  // Every unit is kept, paired or not: a lone 0xD800 gives {"utf16": [55296]}.
  for (char16_t u : s) units.push_back(static_cast<unsigned>(u));
  return Json{{"utf16", units}};
}

ds_string StringFromJson(const Json& j) {
  if (j.is_string()) return Utf16FromUtf8(j.get<std::string>());
  if (j.is_object() && j.contains("utf16") && j["utf16"].is_array()) {
    ds_string s;
    for (const Json& u : j["utf16"]) {
      // A float or a negative number would convert to some unit silently: only 0 to 0xFFFF.
      if (!u.is_number_unsigned() || u.get<uint64_t>() > 0xFFFF)
        throw std::invalid_argument("not a UTF-16 code unit: " + u.dump());
      s.push_back(static_cast<char16_t>(u.get<uint64_t>()));
    }
    return s;
  }
  throw std::invalid_argument("not a string: " + j.dump());
}

// ---- TracingArchive ----

TracingArchive::TracingArchive(Archive& inner, Json& out, BlockSaver saver)
    : inner_(inner), root_(out), saver_(std::move(saver)) {
  // A root that is not an object is replaced and its content discarded; the frame with the empty
  // pointer stands for the whole document.
  if (!root_.is_object()) root_ = Json::object();
  frames_.push_back({Json::json_pointer(), Kind::Object});
}

// Frames hold paths rather than references, which growing arrays would invalidate; the path is
// resolved on every call.
Json& TracingArchive::Current() { return root_[frames_.back().path]; }

Json::json_pointer TracingArchive::Put(const char* field, Json value) {
  Json& cur = Current();
  // Inside a list the field name is ignored and the value is appended. The returned path lets the
  // Begin calls push the new node as a frame.
  if (cur.is_array()) {
    cur.push_back(std::move(value));
    return frames_.back().path / (cur.size() - 1);
  }
  // A null field name lands under "value", and a repeated name overwrites the earlier value.
  const std::string key = field ? field : "value";
  cur[key] = std::move(value);
  return frames_.back().path / key;
}

void TracingArchive::Header(ds_string& className, uint32_t& version) {
  // The inner archive runs first, so when reading, className and version hold the values read
  // before they are recorded.
  inner_.Header(className, version);
  auto item = frames_.rbegin();
  while (item != frames_.rend() && item->kind != Kind::Item) ++item;
  if (item == frames_.rend()) throw std::logic_error("class level outside an item");
  Json& levels = root_[item->path]["levels"];
  levels.push_back(Json{{"class", JsonFromString(className)}, {"version", version}});
  // The new level object becomes the current frame, so the level's fields are recorded inside it
  // until EndLevel pops it.
  frames_.push_back({item->path / "levels" / (levels.size() - 1), Kind::Object});
}

void TracingArchive::EndLevel() {
  inner_.EndLevel();
  frames_.pop_back();
}

// Each field is forwarded first and recorded afterwards, so the JSON holds the value the inner
// archive read or wrote.
#define SP_TRACE_FIELD(Method, Type, Expr)           \
  void TracingArchive::Method(const char* f, Type& v) { \
    inner_.Method(f, v);                             \
    Put(f, Expr);                                    \
  }
SP_TRACE_FIELD(String, ds_string, JsonFromString(v))
SP_TRACE_FIELD(Int64, int64_t, v)
SP_TRACE_FIELD(Float, float, JsonFromFloat(v))
SP_TRACE_FIELD(Point, DS_Point, (Json::array({v.x, v.y})))
SP_TRACE_FIELD(ULong, uint32_t, v)
SP_TRACE_FIELD(UInt, uint32_t, v)
SP_TRACE_FIELD(Byte, uint8_t, v)
SP_TRACE_FIELD(Bool, bool, v)
SP_TRACE_FIELD(Int, int32_t, v)
#undef SP_TRACE_FIELD

Json TracingArchive::BlockJson(const DataBlock& b, const ResRecord* record) {
  Json j = Json::object();
  j["name"] = JsonFromString(b.name);
  j["size"] = b.size();
  // The saver is consulted only for non-empty blocks, and an empty name from it leaves "file" out.
  if (saver_ && b.size() > 0) {
    std::string file = saver_(b, record);
    if (!file.empty()) j["file"] = file;
  }
  return j;
}

void TracingArchive::Block(const char* f, DataBlock& v) {
  inner_.Block(f, v);
  Put(f, BlockJson(v, nullptr));
}

void TracingArchive::Record(const char* f, ResRecord& v) {
  inner_.Record(f, v);
  Json j = Json::object();
  j["id"] = v.resourceId;
  j["library"] = JsonFromString(v.library);
  const Json block = BlockJson(v, &v);
  // The block's name, size and file sit beside id and library in one object, the shape
  // JsonReadArchive::Record reads.
  for (auto& [key, value] : block.items()) j[key] = value;
  Put(f, std::move(j));
}

void TracingArchive::BeginList(const char* f, uint32_t& count) {
  inner_.BeginList(f, count);
  frames_.push_back({Put(f, Json::array()), Kind::Array});
}

void TracingArchive::EndList() {
  inner_.EndList();
  frames_.pop_back();
}

void TracingArchive::BeginGroup(const char* f) {
  inner_.BeginGroup(f);
  frames_.push_back({Put(f, Json::object()), Kind::Object});
}

void TracingArchive::EndGroup() {
  inner_.EndGroup();
  frames_.pop_back();
}

void TracingArchive::BeginItem(const char* f) {
  inner_.BeginItem(f);
  // Kind::Item marks the frame that Header searches for; its levels start empty.
  frames_.push_back({Put(f, Json{{"levels", Json::array()}}), Kind::Item});
}

void TracingArchive::EndItem() {
  inner_.EndItem();
  frames_.pop_back();
}

// ---- JsonReadArchive ----

JsonReadArchive::JsonReadArchive(const Json& root, std::filesystem::path baseDir)
    : baseDir_(std::move(baseDir)) {
  // Keeps a pointer to root, so root must outlive the archive; "document" begins every location in
  // failure messages.
  frames_.push_back({&root, 0, "document"});
}

void JsonReadArchive::Fail(const std::string& what) const {
  // The offset passed is 0; the location goes in the message instead.
  throw FormatError(frames_.back().where + ": " + what, 0);
}

const Json& JsonReadArchive::Take(const char* field) {
  Frame& top = frames_.back();
  // In a list, elements are taken in order by the frame's cursor, whatever field is passed; in an
  // object, fields are looked up by name.
  if (top.node->is_array()) {
    if (top.next >= top.node->size()) Fail("list has fewer elements than needed");
    return (*top.node)[top.next++];
  }
  if (!field) Fail("expected a list");
  if (!top.node->is_object() || !top.node->contains(field)) Fail(std::string("missing field \"") + field + "\"");
  return (*top.node)[field];
}

template <class T>
T JsonReadArchive::Number(const char* field) {
  const Json& j = Take(field);
  // is_number_integer rejects floats such as 1.5, even where the target is an integer.
  if (!j.is_number_integer()) Fail(std::string("field \"") + (field ? field : "element") + "\" is not an integer");
  if constexpr (std::is_signed_v<T>) {
    // Checked before get<int64_t> because int64_t cannot hold values above INT64_MAX; for example,
    // an Int field holding 3000000000 fails here.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())) Fail("integer out of range");
    int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) Fail("integer out of range");
    return static_cast<T>(v);
  } else {
    // Negative integers are stored as signed, so this rejects -1 for an unsigned field instead of
    // wrapping it.
    if (!j.is_number_unsigned()) Fail(std::string("field \"") + (field ? field : "element") + "\" is negative");
    uint64_t v = j.get<uint64_t>();
    if (v > std::numeric_limits<T>::max()) Fail("integer out of range");
    return static_cast<T>(v);
  }
}

void JsonReadArchive::Header(ds_string& className, uint32_t& version) {
  auto item = frames_.rbegin();
  // Searches outward past level, list and group frames for the nearest object with "levels".
  while (item != frames_.rend() && !(item->node->is_object() && item->node->contains("levels")))
    ++item;
  if (item == frames_.rend()) Fail("class level outside an item");
  const Json& levels = (*item->node)["levels"];
  if (!levels.is_array() || item->next >= levels.size()) Fail("item has fewer levels than its classes read");
  // The item frame's cursor counts the levels taken, so successive Header calls read the levels in
  // the order they were written.
  const Json& level = levels[item->next++];
  if (!level.is_object() || !level.contains("class") || !level.contains("version"))
    Fail("level without \"class\" and \"version\"");
  try {
    className = StringFromJson(level["class"]);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  // The class name labels failures inside this level, and version is read from the level object
  // itself.
  frames_.push_back({&level, 0, Utf8FromUtf16(className)});
  version = Number<uint32_t>("version");
}

void JsonReadArchive::EndLevel() { frames_.pop_back(); }

void JsonReadArchive::String(const char* f, ds_string& v) {
  const Json& j = Take(f);
  try {
    v = StringFromJson(j);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}
void JsonReadArchive::Int64(const char* f, int64_t& v) { v = Number<int64_t>(f); }
void JsonReadArchive::Float(const char* f, float& v) {
  const Json& j = Take(f);
  try {
    v = FloatFromJson(j);
  } catch (const std::exception& e) {
    Fail(std::string("field \"") + (f ? f : "element") + "\": " + e.what());
  }
}
void JsonReadArchive::Point(const char* f, DS_Point& v) {
  const Json& j = Take(f);
  if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
    Fail(std::string("field \"") + (f ? f : "element") + "\" is not a point [x, y]");
  // A temporary frame on the two-element array lets Number take x and then y by position, with the
  // int32 range checks.
  frames_.push_back({&j, 0, frames_.back().where});
  v.x = Number<int32_t>(nullptr);
  v.y = Number<int32_t>(nullptr);
  frames_.pop_back();
}
void JsonReadArchive::ULong(const char* f, uint32_t& v) { v = Number<uint32_t>(f); }
void JsonReadArchive::UInt(const char* f, uint32_t& v) { v = Number<uint32_t>(f); }
void JsonReadArchive::Byte(const char* f, uint8_t& v) { v = Number<uint8_t>(f); }
void JsonReadArchive::Bool(const char* f, bool& v) {
  const Json& j = Take(f);
  if (!j.is_boolean()) Fail(std::string("field \"") + (f ? f : "element") + "\" is not true or false");
  v = j.get<bool>();
}
void JsonReadArchive::Int(const char* f, int32_t& v) { v = Number<int32_t>(f); }

void JsonReadArchive::ReadBlockInto(const Json& j, DataBlock& b) {
  if (!j.is_object()) Fail("data block is not an object");
  frames_.push_back({&j, 0, frames_.back().where});
  String("name", b.name);
  const uint32_t size = Number<uint32_t>("size");
  // Cleared first, so a block with size 0 and no file ends up empty instead of keeping earlier
  // bytes.
  b.data.clear();
  if (j.contains("file")) {
    const Json& file = j["file"];
    if (!file.is_string()) Fail("\"file\" is not a string");
    const std::string name = file.get<std::string>();
    // Only plain names beside scene.json: a document must not make us read elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
      Fail("\"file\" must be a plain file name: " + name);
    std::ifstream in(baseDir_ / name, std::ios::binary);
    if (!in) Fail("cannot open " + (baseDir_ / name).string());
    b.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file must hold exactly size bytes, so a truncated or replaced file fails here.
    if (b.data.size() != size)
      Fail(name + " holds " + std::to_string(b.data.size()) + " bytes, \"size\" says " +
           std::to_string(size));
  } else if (size != 0) {
    Fail("data block of " + std::to_string(size) + " bytes has no \"file\"");
  }
  frames_.pop_back();
}

void JsonReadArchive::Block(const char* f, DataBlock& v) { ReadBlockInto(Take(f), v); }

void JsonReadArchive::Record(const char* f, ResRecord& v) {
  const Json& j = Take(f);
  if (!j.is_object()) Fail("record is not an object");
  frames_.push_back({&j, 0, frames_.back().where});
  // id and library are read through a frame on the record, which is popped before ReadBlockInto
  // pushes its own frame on the same object.
  v.resourceId = Number<int32_t>("id");
  String("library", v.library);
  frames_.pop_back();
  ReadBlockInto(j, v);
}

void JsonReadArchive::BeginList(const char* f, uint32_t& count) {
  const Json& j = Take(f);
  if (!j.is_array()) Fail(std::string("field \"") + (f ? f : "element") + "\" is not a list");
  // count is the list's actual length; the elements are then taken by position.
  count = static_cast<uint32_t>(j.size());
  // The location grows by the field name, or by "[]" for an unnamed list inside a list.
  frames_.push_back({&j, 0, frames_.back().where + "." + (f ? f : "[]")});
}

void JsonReadArchive::EndList() { frames_.pop_back(); }

void JsonReadArchive::BeginGroup(const char* f) {
  const Json& j = Take(f);
  if (!j.is_object()) Fail(std::string("field \"") + (f ? f : "element") + "\" is not an object");
  frames_.push_back({&j, 0, frames_.back().where + "." + (f ? f : "[]")});
}

void JsonReadArchive::EndGroup() { frames_.pop_back(); }

void JsonReadArchive::BeginItem(const char* f) {
  const Json& j = Take(f);
  if (!j.is_object() || !j.contains("levels"))
    Fail(std::string("field \"") + (f ? f : "element") + "\" is not an item with \"levels\"");
  // The frame's cursor starts at 0 and serves as the level index for Header.
  frames_.push_back({&j, 0, frames_.back().where});
}

void JsonReadArchive::EndItem() { frames_.pop_back(); }

}  // namespace doc
