/*
 * Implements the level scope and the stream-backed archive. LevelScope writes or reads a level
 * header when it is built and closes the level when it is destroyed. StreamArchive sends each
 * field straight to the stream and keeps a stack of level names, pushed by Header and popped by
 * EndLevel. When reading, it wraps each read so that a stream failure becomes a FormatError naming
 * the innermost level and field.
 */
#include "document/archive.h"

namespace doc {

// The version is passed by reference. Writing leaves it as currentVersion, while reading
// overwrites it with the stored value; the class name that was read is discarded.
uint32_t LevelScope::Open(Archive& ar, std::u16string_view className, uint32_t currentVersion) {
  ds_string name(className);
  uint32_t version = currentVersion;
  ar.Header(name, version);
  return version;
}

LevelScope::LevelScope(Archive& ar, std::u16string_view className, uint32_t currentVersion)
    : version(Open(ar, className, currentVersion)), ar_(ar) {}

LevelScope::~LevelScope() { ar_.EndLevel(); }

template <class Op>
void StreamArchive::Guard(const char* field, const char* kind, Op&& op) {
  try {
    op();
  } catch (const StreamError& e) {
    // The innermost open level names the error. For example, level DS_DocResManager and field
    // version give "reading DS_DocResManager.version (unsigned long) at byte N: ...".
    std::string where = levels_.empty() ? std::string("document") : levels_.back();
    if (field) where += std::string(".") + field;
    throw FormatError("reading " + where + " (" + kind + ") at byte " +
                          std::to_string(e.offset()) + ": " + e.what(),
                      e.offset());
  }
}

void StreamArchive::Header(ds_string& className, uint32_t& version) {
  if (reading_) {
    Guard(nullptr, "class name", [&] { s_.ReadString(className); });
    // The level is pushed between the name and the version, so a failed version read is reported
    // under this class name.
    levels_.push_back(PrintableExcerpt(className, 40, true));
    Guard("version", "unsigned long", [&] { s_.ReadULong(version); });
  } else {
    s_.WriteString(className);
    s_.WriteULong(version);
    levels_.push_back(Utf8FromUtf16(className));
  }
}

void StreamArchive::EndLevel() {
  // The check lets an unmatched EndLevel leave an empty stack as it is.
  if (!levels_.empty()) levels_.pop_back();
}

// Each generated method writes without a guard and reads through Guard, so only read failures get
// level-and-field context.
#define SP_STREAM_FIELD(Method, Type, Op, Kind)                     \
  void StreamArchive::Method(const char* f, Type& v) {              \
    if (reading_)                                                   \
      Guard(f, Kind, [&] { s_.Read##Op(v); });                      \
    else                                                            \
      s_.Write##Op(v);                                              \
  }
SP_STREAM_FIELD(String, ds_string, String, "string")
SP_STREAM_FIELD(Int64, int64_t, Int64, "64-bit integer")
SP_STREAM_FIELD(Float, float, Float, "float")
SP_STREAM_FIELD(Point, DS_Point, Point, "point")
SP_STREAM_FIELD(ULong, uint32_t, ULong, "unsigned long")
SP_STREAM_FIELD(UInt, uint32_t, UInt, "unsigned int")
SP_STREAM_FIELD(Byte, uint8_t, Byte, "byte")
SP_STREAM_FIELD(Bool, bool, Bool, "bool")
SP_STREAM_FIELD(Int, int32_t, Int, "int")
SP_STREAM_FIELD(Block, DataBlock, Block, "data block")
SP_STREAM_FIELD(Record, ResRecord, Record, "resource record")
#undef SP_STREAM_FIELD

void StreamArchive::BeginList(const char* f, uint32_t& count) {
  if (reading_) {
    Guard(f, "list count", [&] { s_.ReadULong(count); });
  } else {
    s_.WriteULong(count);
  }
}

}  // namespace doc
