/*
 * Checks the byte layout that DS_IOF_Writer produces and that DS_IOF_R reads back through a
 * ResourceBuffer. It covers strings with a three-byte marker and a length prefix that grows in
 * steps, data blocks, resource records, fixed-width primitives and bounds errors. Each test builds
 * bytes by hand or with the writer, wraps them in a Reader, and reads them in write order. It then
 * checks the values and the buffer offset, and read errors arrive as doc::StreamError carrying the
 * offset where reading stopped.
 */
#include <gtest/gtest.h>

#include "document/stream.h"

namespace {

// Narrows each int to a byte, so byte tables can mix literals such as 0xFF and 'a'.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// Keeps the buffer alive beside the reader that points at it; buffer is declared first, so it is
// built before r takes its address.
struct Reader {
  explicit Reader(const std::vector<uint8_t>& bytes) : buffer(bytes.data(), bytes.size()), r(&buffer) {}
  ResourceBuffer buffer;
  DS_IOF_R<ResourceBuffer> r;
};

TEST(StreamString, EmptyStringKeepsDestinationAndTakesFourBytes) {
  // Marker FF FE FF, then length byte 0, then a trailing 0x2A that must stay unread.
  auto bytes = Bytes({0xFF, 0xFE, 0xFF, 0x00, 0x2A});
  Reader in(bytes);
  ds_string s = u"kept";
  in.r.ReadString(s);
  EXPECT_EQ(s, u"kept");
  EXPECT_EQ(in.buffer.Offset(), 4u);
}

TEST(StreamString, HeaderSizesFollowTheLength) {
  struct Case {
    size_t length;
    size_t header;
  };
  // The header is three marker bytes plus the length. The length takes one byte below 255, 0xFF
  // plus 16 bits below 0xFFFF, and 0xFF FF FF plus 32 bits beyond that. For example, 255 units
  // take 3+1+2 = 6 header bytes and 510 text bytes.
  for (Case c : {Case{1, 4}, Case{254, 4}, Case{255, 6}, Case{0xFFFE, 6}, Case{0xFFFF, 10},
                 Case{70000, 10}}) {
    SCOPED_TRACE(c.length);
    ds_string text(c.length, u'x');
    // A non-ASCII first unit shows that units are stored as two bytes, not narrowed.
    text[0] = u'\u00e9';
    std::vector<uint8_t> out;
    DS_IOF_Writer w(out);
    w.WriteString(text);
    // The int written after the text proves the reader stops exactly at the end of the string.
    int32_t after = 0x12345678;
    w.WriteInt(after);
    ASSERT_EQ(out.size(), c.header + 2 * c.length + 4);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFE);
    EXPECT_EQ(out[2], 0xFF);
    Reader in(out);
    ds_string back;
    int32_t next = 0;
    in.r.ReadString(back);
    in.r.ReadInt(next);
    EXPECT_EQ(back, text);
    EXPECT_EQ(next, after);
  }
}

TEST(StreamString, HandMadeEscapedLengthsRead) {
  // Length byte 0xFF then 16-bit 3: a 3-unit string with a 6-byte header.
  auto six = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 3, 0, 'a', 0, 'b', 0, 'c', 0});
  Reader a(six);
  ds_string s;
  a.r.ReadString(s);
  EXPECT_EQ(s, u"abc");
  EXPECT_EQ(a.buffer.Offset(), 12u);
  // 16-bit 0xFFFF then 32-bit 2: a 10-byte header.
  auto ten = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'h', 0, 'i', 0});
  Reader b(ten);
  b.r.ReadString(s);
  EXPECT_EQ(s, u"hi");
  EXPECT_EQ(b.buffer.Offset(), 14u);
}

TEST(StreamString, StoredZeroCutsTextButNotTheCursor) {
  // Length 3, units 'a', 0 and 'b', then int 7. The text ends at the zero unit, yet all three
  // units are consumed, so the int still reads as 7.
  auto bytes = Bytes({0xFF, 0xFE, 0xFF, 3, 'a', 0, 0, 0, 'b', 0, 7, 0, 0, 0});
  Reader in(bytes);
  ds_string s;
  int32_t next = 0;
  in.r.ReadString(s);
  in.r.ReadInt(next);
  EXPECT_EQ(s, u"a");
  EXPECT_EQ(next, 7);
}

TEST(StreamBlock, EmptyBlockTakesEightBytesAndAllocatesNothing) {
  // Size 0 as four bytes, then an empty name string of four bytes.
  auto bytes = Bytes({0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0});
  Reader in(bytes);
  DataBlock b;
  in.r.ReadBlock(b);
  EXPECT_EQ(in.buffer.Offset(), 8u);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.data.capacity(), 0u);
}

TEST(StreamRecord, RoundTripsAllFieldsInWireOrder) {
  ResRecord rec;
  rec.resourceId = -39;
  rec.library = u"common_res.dll";
  rec.name = u"C:\\pics\\fish.png";
  rec.data = {1, 2, 3};
  std::vector<uint8_t> out;
  DS_IOF_Writer w(out);
  w.WriteRecord(rec);
  // id first, then the library, then size, bytes, name.
  EXPECT_EQ(out[0], 0xD9);
  EXPECT_EQ(out[3], 0xFF);
  EXPECT_EQ(out[4], 0xFF);
  // Id 4, library header 4 plus 14 units, size 4, 3 data bytes, then name header 4 plus 16 units.
  EXPECT_EQ(out.size(), 4 + 4 + 2 * 14 + 4 + 3 + 4 + 2 * 16u);
  Reader in(out);
  ResRecord back;
  in.r.ReadRecord(back);
  EXPECT_EQ(back.resourceId, -39);
  EXPECT_EQ(back.library, rec.library);
  EXPECT_EQ(back.name, rec.name);
  EXPECT_EQ(back.data, rec.data);
}

TEST(StreamPrimitives, WidthsAndValues) {
  std::vector<uint8_t> out;
  DS_IOF_Writer w(out);
  w.WriteInt64(-5);
  w.WriteFloat(1.5f);
  w.WritePoint(DS_Point{-1, 2});
  w.WriteULong(0xAABBCCDD);
  w.WriteUInt(7);
  w.WriteByte(9);
  w.WriteBool(true);
  w.WriteInt(-3);
  // A point is two 4-byte coordinates; byte and bool take one byte each.
  ASSERT_EQ(out.size(), 8 + 4 + 8 + 4 + 4 + 1 + 1 + 4u);
  Reader in(out);
  int64_t i64;
  float f;
  DS_Point p;
  uint32_t ul, ui;
  uint8_t b;
  bool flag;
  int32_t i;
  in.r.ReadInt64(i64);
  in.r.ReadFloat(f);
  in.r.ReadPoint(p);
  in.r.ReadULong(ul);
  in.r.ReadUInt(ui);
  in.r.ReadByte(b);
  in.r.ReadBool(flag);
  in.r.ReadInt(i);
  EXPECT_EQ(i64, -5);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(p, (DS_Point{-1, 2}));
  EXPECT_EQ(ul, 0xAABBCCDDu);
  EXPECT_EQ(ui, 7u);
  EXPECT_EQ(b, 9);
  EXPECT_TRUE(flag);
  EXPECT_EQ(i, -3);
}

TEST(StreamBounds, ShortOrOversizedInputFailsWithTheOffset) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t offset;
  };
  // Each offset is where the read gave up: 0 for a two-byte int, 4 after the header of a 200-unit
  // string, 10 after a 32-bit length of 0x7FFFFFFF, and 4 after a block size of 0xFFFFFFFF.
  const std::vector<Case> cases = {
      {"truncated int", Bytes({1, 2}), 0},
      {"string longer than input", Bytes({0xFF, 0xFE, 0xFF, 200, 'a', 0}), 4},
      {"huge 32-bit string length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 10},
      {"block larger than input", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 1}), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader in(c.bytes);
    try {
      // Picks the read from the case's bytes: a string if they start with the marker, a block for
      // the five-byte case, and an int otherwise.
      if (c.bytes.size() > 2 && c.bytes[0] == 0xFF && c.bytes[1] == 0xFE) {
        ds_string s;
        in.r.ReadString(s);
      } else if (c.bytes.size() == 5) {
        DataBlock b;
        in.r.ReadBlock(b);
      } else {
        int32_t i;
        in.r.ReadInt(i);
      }
      ADD_FAILURE() << "no error";
    } catch (const doc::StreamError& e) {
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

TEST(StreamSource, NoSourceReadsNothing) {
  // A default-built buffer has no source; reads then neither throw nor change their destinations.
  ResourceBuffer none;
  DS_IOF_R<ResourceBuffer> r(&none);
  int32_t i = 11;
  ds_string s = u"x";
  r.ReadInt(i);
  r.ReadString(s);
  EXPECT_EQ(i, 11);
  EXPECT_EQ(s, u"x");
}

TEST(StreamSource, FileModeReadsTheSameBytes) {
  std::vector<uint8_t> out;
  DS_IOF_Writer w(out);
  w.WriteString(u"file");
  w.WriteInt(42);
  const std::string path = testing::TempDir() + "stream_file_mode.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  ResourceBuffer buffer;
  ASSERT_TRUE(buffer.OpenFile(path));
  DS_IOF_R<ResourceBuffer> r(&buffer);
  ds_string s;
  int32_t i = 0;
  r.ReadString(s);
  r.ReadInt(i);
  EXPECT_EQ(s, u"file");
  EXPECT_EQ(i, 42);
  // The file is used up after the int, so one more read must throw, just as a short memory buffer
  // does.
  EXPECT_THROW(r.ReadInt(i), doc::StreamError);
}

}  // namespace
