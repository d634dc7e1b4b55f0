#pragma once
// Byte-level encoding of scene documents: the stream interface every scene class reads through,
// the bounds-checked in-memory / file reader and the writer used by the authoring tool.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/ds_string.h"

struct DS_Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const DS_Point&) const = default;
};

// A named owned byte array (an embedded file's contents).
struct DataBlock {
  ds_string name;
  std::vector<uint8_t> data;
  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
};

// An embedded file together with where it came from (a module resource or a disk file).
struct ResRecord : DataBlock {
  int32_t resourceId = 0;
  ds_string library;
};

namespace doc {

// A read that cannot be satisfied: the source ends, or a length exceeds what is left.
class StreamError : public std::runtime_error {
 public:
  StreamError(const std::string& what, uint64_t offset)
      : std::runtime_error(what), offset_(offset) {}
  uint64_t offset() const { return offset_; }

 private:
  uint64_t offset_;
};

}  // namespace doc

// The stream interface: one write and one read operation per value type. Writes do nothing
// unless a writer overrides them.
class DS_IOF_Virtual {
 public:
  virtual ~DS_IOF_Virtual() = default;
  virtual void WriteRecord(const ResRecord&) {}
  virtual void WriteBlock(const DataBlock&) {}
  virtual void WriteString(const ds_string&) {}
  virtual void WriteInt64(const int64_t&) {}
  virtual void WriteFloat(const float&) {}
  virtual void WritePoint(const DS_Point&) {}
  virtual void WriteULong(const uint32_t&) {}
  virtual void WriteUInt(const uint32_t&) {}
  virtual void WriteByte(const uint8_t&) {}
  virtual void WriteBool(const bool&) {}
  virtual void WriteInt(const int32_t&) {}
  virtual void ReadRecord(ResRecord&) = 0;
  virtual void ReadBlock(DataBlock&) = 0;
  virtual void ReadString(ds_string&) = 0;
  virtual void ReadInt64(int64_t&) = 0;
  virtual void ReadFloat(float&) = 0;
  virtual void ReadPoint(DS_Point&) = 0;
  virtual void ReadULong(uint32_t&) = 0;
  virtual void ReadUInt(uint32_t&) = 0;
  virtual void ReadByte(uint8_t&) = 0;
  virtual void ReadBool(bool&) = 0;
  virtual void ReadInt(int32_t&) = 0;

  // Byte offset of the next read or write, for error messages.
  virtual uint64_t Offset() const { return 0; }
};

// Byte source of the reader: a document in memory (cursor up to end) or an open file.
// With neither, reads consume nothing and leave their destinations unchanged.
class ResourceBuffer {
 public:
  ResourceBuffer() = default;
  ResourceBuffer(const uint8_t* data, size_t size);
  ~ResourceBuffer();
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  // Opens a file for reading; false when it cannot be opened.
  bool OpenFile(const std::string& path);
  void CloseFile();

  bool HasSource() const { return cursor_ != nullptr || file_ != nullptr; }
  uint64_t Remaining() const;
  uint64_t Offset() const { return offset_; }
  // Copies n bytes into dst and advances; throws doc::StreamError when fewer are left.
  void Take(void* dst, uint64_t n, const char* what);

 private:
  std::FILE* file_ = nullptr;
  uint64_t fileSize_ = 0;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t offset_ = 0;
};

template <class Source>
class DS_IOF_R;

// The reader over a ResourceBuffer. Every length is checked against what remains before anything
// is allocated, so a damaged document fails with doc::StreamError instead of reading past its end.
template <>
class DS_IOF_R<ResourceBuffer> : public DS_IOF_Virtual {
 public:
  explicit DS_IOF_R(ResourceBuffer* source) : source_(source) {}
  void ReadRecord(ResRecord& v) override;
  void ReadBlock(DataBlock& v) override;
  void ReadString(ds_string& v) override;
  void ReadInt64(int64_t& v) override;
  void ReadFloat(float& v) override;
  void ReadPoint(DS_Point& v) override;
  void ReadULong(uint32_t& v) override;
  void ReadUInt(uint32_t& v) override;
  void ReadByte(uint8_t& v) override;
  void ReadBool(bool& v) override;
  void ReadInt(int32_t& v) override;
  uint64_t Offset() const override { return source_->Offset(); }

 private:
  template <class T>
  bool ReadRaw(T& v, const char* what);
  ResourceBuffer* source_;
};

// Writes exactly what the reader accepts, appending to a byte vector.
class DS_IOF_Writer : public DS_IOF_Virtual {
 public:
  explicit DS_IOF_Writer(std::vector<uint8_t>& out) : out_(out) {}
  void WriteRecord(const ResRecord& v) override;
  void WriteBlock(const DataBlock& v) override;
  void WriteString(const ds_string& v) override;
  void WriteInt64(const int64_t& v) override;
  void WriteFloat(const float& v) override;
  void WritePoint(const DS_Point& v) override;
  void WriteULong(const uint32_t& v) override;
  void WriteUInt(const uint32_t& v) override;
  void WriteByte(const uint8_t& v) override;
  void WriteBool(const bool& v) override;
  void WriteInt(const int32_t& v) override;
  uint64_t Offset() const override { return out_.size(); }

  // A writer only writes.
  void ReadRecord(ResRecord&) override { Refuse(); }
  void ReadBlock(DataBlock&) override { Refuse(); }
  void ReadString(ds_string&) override { Refuse(); }
  void ReadInt64(int64_t&) override { Refuse(); }
  void ReadFloat(float&) override { Refuse(); }
  void ReadPoint(DS_Point&) override { Refuse(); }
  void ReadULong(uint32_t&) override { Refuse(); }
  void ReadUInt(uint32_t&) override { Refuse(); }
  void ReadByte(uint8_t&) override { Refuse(); }
  void ReadBool(bool&) override { Refuse(); }
  void ReadInt(int32_t&) override { Refuse(); }

 private:
  [[noreturn]] void Refuse();
  void Put(const void* p, size_t n);
  std::vector<uint8_t>& out_;
};
