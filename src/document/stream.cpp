/*
 * Implements the binary document encoding. ResourceBuffer supplies bytes from memory or from an
 * open file with a running offset, and its Take is the one bounds check every read goes through.
 * The DS_IOF_R specialization decodes each value type as raw little-endian copies, length-prefixed
 * UTF-16 strings and size-prefixed blocks, checking lengths against what remains before it
 * allocates. DS_IOF_Writer appends the same layouts to a vector, so a record is its id, its
 * library string, then its block (size, bytes, name) on both sides. With no source, reads consume
 * nothing and leave destinations unchanged.
 */
#include "document/stream.h"

#include <cstring>
#include <limits>

// ---- ResourceBuffer ----

ResourceBuffer::ResourceBuffer(const uint8_t* data, size_t size)
    : cursor_(data), end_(data ? data + size : nullptr) {}

// Only an open file is released; memory passed to the constructor is not freed here.
ResourceBuffer::~ResourceBuffer() { CloseFile(); }

// Any earlier file is closed first; the size comes from seeking to the end, and the offset
// restarts at 0.
bool ResourceBuffer::OpenFile(const std::string& path) {
  CloseFile();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    CloseFile();
    return false;
  }
  long size = std::ftell(file_);
  if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    CloseFile();
    return false;
  }
  fileSize_ = static_cast<uint64_t>(size);
  offset_ = 0;
  return true;
}

void ResourceBuffer::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

uint64_t ResourceBuffer::Remaining() const {
  // The memory cursor is checked before the file.
  if (cursor_) return static_cast<uint64_t>(end_ - cursor_);
  if (file_) return fileSize_ - offset_;
  return 0;
}

// The check comes before any copy, so a failed read consumes nothing and reports the offset where
// that read began.
void ResourceBuffer::Take(void* dst, uint64_t n, const char* what) {
  if (n > Remaining()) {
    throw doc::StreamError(std::string(what) + " needs " + std::to_string(n) + " bytes but only " +
                               std::to_string(Remaining()) + " remain",
                           offset_);
  }
  // A zero-length take returns before touching a cursor or file that may be null.
  if (n == 0) return;
  if (cursor_) {
    std::memcpy(dst, cursor_, n);
    cursor_ += n;
  } else if (std::fread(dst, 1, n, file_) != n) {
    // A short fread throws without advancing offset_, so the message names where the read started.
    throw doc::StreamError(std::string(what) + ": the file could not be read", offset_);
  }
  offset_ += n;
}

// ---- Reader ----

template <class T>
bool DS_IOF_R<ResourceBuffer>::ReadRaw(T& v, const char* what) {
  // Returns false with v untouched when there is no source; ReadBool relies on this to keep its
  // value.
  if (!source_->HasSource()) return false;
  unsigned char bytes[sizeof(T)];
  source_->Take(bytes, sizeof(T), what);
  T value{};
  // Documents are little-endian; so is every platform we build for.
  std::memcpy(&value, bytes, sizeof(T));
  v = value;
  return true;
}

void DS_IOF_R<ResourceBuffer>::ReadString(ds_string& v) {
  if (!source_->HasSource()) return;
  uint8_t header[4];
  // Only the fourth header byte is a length; the first three are the writer's marker and are
  // skipped. 0xFF escapes to a 16-bit length, and 0xFFFF in that escapes to a 32-bit one; 300
  // units read as FF, then 300.
  source_->Take(header, 4, "string header");
  uint64_t length = header[3];
  if (length == 0xFF) {
    uint16_t len16 = 0;
    ReadRaw(len16, "string length");
    length = len16;
    if (len16 == 0xFFFF) {
      uint32_t len32 = 0;
      ReadRaw(len32, "string length");
      length = len32;
    }
  }
  // An empty stored string leaves the destination as it was.
  if (length == 0) return;
  // The length is at most 2^32 - 1, so doubling it cannot overflow 64 bits, and it is checked
  // before the string is allocated.
  if (length * 2 > source_->Remaining()) {
    throw doc::StreamError("string of " + std::to_string(length) + " code units needs " +
                               std::to_string(length * 2) + " bytes but only " +
                               std::to_string(source_->Remaining()) + " remain",
                           source_->Offset());
  }
  std::u16string units(length, u'\0');
  source_->Take(units.data(), length * 2, "string characters");
  // A stored 0 code unit ends the text; the cursor has still passed all stored units.
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  v = std::move(units);
}

void DS_IOF_R<ResourceBuffer>::ReadBlock(DataBlock& v) {
  if (!source_->HasSource()) return;
  uint32_t size = 0;
  ReadRaw(size, "block size");
  // The size is checked before the vector is allocated; a zero size clears old data, but the name
  // is still read.
  if (size > source_->Remaining()) {
    throw doc::StreamError("block of " + std::to_string(size) + " bytes but only " +
                               std::to_string(source_->Remaining()) + " remain",
                           source_->Offset());
  }
  if (size != 0) {
    std::vector<uint8_t> bytes(size);
    source_->Take(bytes.data(), size, "block bytes");
    v.data = std::move(bytes);
  } else {
    v.data.clear();
  }
  ReadString(v.name);
}

// The order (id, library, then block) must match WriteRecord.
void DS_IOF_R<ResourceBuffer>::ReadRecord(ResRecord& v) {
  if (!source_->HasSource()) return;
  ReadRaw(v.resourceId, "record id");
  ReadString(v.library);
  ReadBlock(v);
}

void DS_IOF_R<ResourceBuffer>::ReadInt64(int64_t& v) { ReadRaw(v, "64-bit integer"); }
void DS_IOF_R<ResourceBuffer>::ReadFloat(float& v) { ReadRaw(v, "float"); }
void DS_IOF_R<ResourceBuffer>::ReadPoint(DS_Point& v) {
  if (!source_->HasSource()) return;
  // Reading into a temporary leaves v unchanged if the y coordinate fails.
  DS_Point p;
  ReadRaw(p.x, "point");
  ReadRaw(p.y, "point");
  v = p;
}
void DS_IOF_R<ResourceBuffer>::ReadULong(uint32_t& v) { ReadRaw(v, "unsigned long"); }
void DS_IOF_R<ResourceBuffer>::ReadUInt(uint32_t& v) { ReadRaw(v, "unsigned int"); }
void DS_IOF_R<ResourceBuffer>::ReadByte(uint8_t& v) { ReadRaw(v, "byte"); }
void DS_IOF_R<ResourceBuffer>::ReadBool(bool& v) {
  // The preset byte is assigned back only after a read succeeded; any nonzero stored byte reads as
  // true.
  uint8_t b = v ? 1 : 0;
  if (ReadRaw(b, "bool")) v = b != 0;
}
void DS_IOF_R<ResourceBuffer>::ReadInt(int32_t& v) { ReadRaw(v, "int"); }

// ---- Writer ----

void DS_IOF_Writer::Refuse() { throw std::logic_error("DS_IOF_Writer cannot read"); }

void DS_IOF_Writer::Put(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out_.insert(out_.end(), b, b + n);
}

void DS_IOF_Writer::WriteString(const ds_string& v) {
  // These three bytes fill the header positions the reader skips.
  const uint8_t marker[3] = {0xFF, 0xFE, 0xFF};
  Put(marker, 3);
  const uint64_t n = v.size();
  // The thresholds are strict: 254 units fit in one byte, while 255 takes the escape and a 16-bit
  // length, exactly as the reader expects.
  if (n < 0xFF) {
    uint8_t len = static_cast<uint8_t>(n);
    Put(&len, 1);
  } else {
    uint8_t escape = 0xFF;
    Put(&escape, 1);
    if (n < 0xFFFF) {
      uint16_t len = static_cast<uint16_t>(n);
      Put(&len, 2);
    } else {
      uint16_t escape16 = 0xFFFF;
      uint32_t len = static_cast<uint32_t>(n);
      Put(&escape16, 2);
      Put(&len, 4);
    }
  }
  // Each UTF-16 unit takes two bytes in memory order, with no terminator.
  Put(v.data(), n * 2);
}

void DS_IOF_Writer::WriteBlock(const DataBlock& v) {
  // The block layout is a 4-byte size, the bytes, then the name string.
  uint32_t size = v.size();
  Put(&size, 4);
  Put(v.data.data(), v.data.size());
  WriteString(v.name);
}

void DS_IOF_Writer::WriteRecord(const ResRecord& v) {
  Put(&v.resourceId, 4);
  WriteString(v.library);
  WriteBlock(v);
}

void DS_IOF_Writer::WriteInt64(const int64_t& v) { Put(&v, 8); }
void DS_IOF_Writer::WriteFloat(const float& v) { Put(&v, 4); }
void DS_IOF_Writer::WritePoint(const DS_Point& v) {
  Put(&v.x, 4);
  Put(&v.y, 4);
}
void DS_IOF_Writer::WriteULong(const uint32_t& v) { Put(&v, 4); }
void DS_IOF_Writer::WriteUInt(const uint32_t& v) { Put(&v, 4); }
void DS_IOF_Writer::WriteByte(const uint8_t& v) { Put(&v, 1); }
// Bools are stored as a single byte, 0 or 1.
void DS_IOF_Writer::WriteBool(const bool& v) {
  uint8_t b = v ? 1 : 0;
  Put(&b, 1);
}
void DS_IOF_Writer::WriteInt(const int32_t& v) { Put(&v, 4); }
