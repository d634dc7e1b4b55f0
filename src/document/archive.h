#pragma once
// One description of a class level's fields serves reading, writing and the JSON forms of the
// authoring tool: each level walks its fields once through an Archive, which either reads them
// from a source or writes them out. Field names are only used by the JSON forms.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/stream.h"

namespace doc {

// A document that cannot be read: what was being read and where.
class FormatError : public std::runtime_error {
 public:
  FormatError(const std::string& what, uint64_t offset)
      : std::runtime_error(what), offset_(offset) {}
  uint64_t offset() const { return offset_; }

 private:
  uint64_t offset_;
};

// Reading failed in a file that does not begin as a scene document: most likely another kind of
// file, which tells the user more than where the reading stopped.
class NotASceneDocument : public FormatError {
 public:
  NotASceneDocument() : FormatError("not a scene document", 0) {}
};

class Archive {
 public:
  virtual ~Archive() = default;
  virtual bool Reading() const = 0;

  // Class level header: reading fills className and version, writing stores them. Every Header
  // is closed by EndLevel after the level's fields (and the base levels read inside it).
  virtual void Header(ds_string& className, uint32_t& version) = 0;
  virtual void EndLevel() = 0;

  virtual void String(const char* field, ds_string& v) = 0;
  virtual void Int64(const char* field, int64_t& v) = 0;
  virtual void Float(const char* field, float& v) = 0;
  virtual void Point(const char* field, DS_Point& v) = 0;
  virtual void ULong(const char* field, uint32_t& v) = 0;
  virtual void UInt(const char* field, uint32_t& v) = 0;
  virtual void Byte(const char* field, uint8_t& v) = 0;
  virtual void Bool(const char* field, bool& v) = 0;
  virtual void Int(const char* field, int32_t& v) = 0;
  virtual void Block(const char* field, DataBlock& v) = 0;
  virtual void Record(const char* field, ResRecord& v) = 0;

  // A list: its count (a ULong on the wire), then that many elements with null field names.
  virtual void BeginList(const char* field, uint32_t& count) = 0;
  virtual void EndList() = 0;
  // Fields that belong together (a link, a rectangle, a list entry); nothing on the wire.
  virtual void BeginGroup(const char* field) = 0;
  virtual void EndGroup() = 0;
  // A child item; its levels follow as Header ... EndLevel.
  virtual void BeginItem(const char* field) = 0;
  virtual void EndItem() = 0;

  // Where the next value is, for error messages.
  virtual uint64_t Offset() const { return 0; }

  // Writing a whole document: told of every file link written (name, id, whether it names a
  // picture), so that the files it names travel with the document.
  std::function<void(const ds_string& name, int64_t id, bool isImage)> linkWritten;
};

// Opens a base level: reads its header (the class name is ignored, the version returned) or
// writes the header with the current version. Closes the level when it goes out of scope.
class LevelScope {
 public:
  LevelScope(Archive& ar, std::u16string_view className, uint32_t currentVersion);
  ~LevelScope();
  LevelScope(const LevelScope&) = delete;
  LevelScope& operator=(const LevelScope&) = delete;
  const uint32_t version;

 private:
  static uint32_t Open(Archive& ar, std::u16string_view className, uint32_t currentVersion);
  Archive& ar_;
};

class GroupScope {
 public:
  GroupScope(Archive& ar, const char* field) : ar_(ar) { ar_.BeginGroup(field); }
  ~GroupScope() { ar_.EndGroup(); }
  GroupScope(const GroupScope&) = delete;
  GroupScope& operator=(const GroupScope&) = delete;

 private:
  Archive& ar_;
};

// A list of plain values or groups, sized from the source when reading.
template <class T, class Fn>
void List(Archive& ar, const char* field, std::vector<T>& items, Fn&& each) {
  uint32_t count = static_cast<uint32_t>(items.size());
  ar.BeginList(field, count);
  if (ar.Reading()) {
    items.clear();
    for (uint32_t i = 0; i < count; ++i) {
      T item{};
      each(item);
      items.push_back(std::move(item));
    }
  } else {
    for (T& item : items) each(item);
  }
  ar.EndList();
}

// Reads or writes through a stream. Stream errors are reported with the class level and field
// that were being read.
class StreamArchive : public Archive {
 public:
  StreamArchive(DS_IOF_Virtual& stream, bool reading) : s_(stream), reading_(reading) {}
  bool Reading() const override { return reading_; }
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
  void EndList() override {}
  void BeginGroup(const char*) override {}
  void EndGroup() override {}
  void BeginItem(const char*) override {}
  void EndItem() override {}
  uint64_t Offset() const override { return s_.Offset(); }

 private:
  template <class Op>
  void Guard(const char* field, const char* kind, Op&& op);
  DS_IOF_Virtual& s_;
  bool reading_;
  std::vector<std::string> levels_;
};

}  // namespace doc
