/*
 * Checks a byte writer and a byte reader, first the writer against literal bytes and then the
 * reader against the writer's output. The literal bytes matter because a wrong byte order shared
 * by both would survive a round trip. The reader keeps a position and a failure state: a read that
 * does not fit yields zero or nothing, leaves the position alone and makes later reads fail too. A
 * caller can therefore read several fields and check ok() once.
 */
#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorl {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteWriter, FieldsAreLittleEndian) {
  ByteWriter b;
  b.u8(0xAB);
  b.i8(-2);
  b.u16(0x1234);
  b.i16(-3);
  b.u32(0xDEADBEEF);
  b.f32(1.0f);
  b.bytes(Bytes{7, 8});
  // A null source adds nothing, whatever its length: 7 and 8 stay the last bytes.
  b.bytes(nullptr, 3);
  // 1.0f has the bits 0x3F800000, stored lowest byte first as 00 00 80 3F.
  EXPECT_EQ(b.data(), (Bytes{0xAB, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80, 0x3F, 7, 8}));
}

TEST(ByteReader, ReadsBackWhatWasWritten) {
  ByteWriter w;
  w.u8(200);
  w.i8(-100);
  w.u16(65535);
  w.i16(-32768);
  w.u32(4000000000u);
  w.f32(-2.5f);
  w.f32(std::numeric_limits<float>::quiet_NaN());
  w.bytes(Bytes{1, 2, 3});
  Bytes data = w.take();
  ByteReader r(data);
  EXPECT_EQ(r.u8(), 200);
  EXPECT_EQ(r.i8(), -100);
  EXPECT_EQ(r.u16(), 65535);
  EXPECT_EQ(r.i16(), -32768);
  EXPECT_EQ(r.u32(), 4000000000u);
  EXPECT_EQ(r.f32(), -2.5f);
  EXPECT_TRUE(std::isnan(r.f32()));  // passed on; the caller checks
  EXPECT_EQ(r.remaining(), 3u);
  EXPECT_EQ(r.bytes(3), (Bytes{1, 2, 3}));
  EXPECT_TRUE(r.at_end());
  EXPECT_TRUE(r.ok());
}

TEST(ByteReader, AReadPastTheEndYieldsZeroAndFailsForGood) {
  struct Case {
    const char* name;
    size_t have;  // bytes present
    int field;    // 0 u8, 1 u16, 2 u32, 3 f32, 4 skip(3), 5 bytes(3)
  };
  const Case cases[] = {
      {"u8 of none", 0, 0}, {"u16 of one", 1, 1}, {"u32 of three", 3, 2},
      {"f32 of two", 2, 3}, {"skip of two", 2, 4}, {"bytes of two", 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly `have` bytes on the heap, so the sanitiser sees any read beyond.
    Bytes data(c.have, 0xFF);
    // The bytes are all 0xFF, so a result of zero cannot have come from the data.
    ByteReader r(data.data(), data.size());
    switch (c.field) {
      case 0: EXPECT_EQ(r.u8(), 0); break;
      case 1: EXPECT_EQ(r.u16(), 0); break;
      case 2: EXPECT_EQ(r.u32(), 0u); break;
      case 3: EXPECT_EQ(r.f32(), 0.0f); break;
      case 4: EXPECT_FALSE(r.skip(3)); break;
      case 5: EXPECT_TRUE(r.bytes(3).empty()); break;
    }
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.pos(), 0u);  // nothing consumed
    // Once failed, even what would fit yields nothing.
    if (c.have > 0) {
      EXPECT_EQ(r.u8(), 0);
      EXPECT_EQ(r.pos(), 0u);
    }
    EXPECT_FALSE(r.ok());
  }
}

TEST(ByteReader, NoDataIsAnEmptyReader) {
  // A null pointer makes the claimed length of 10 count as 0.
  ByteReader r(nullptr, 10);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
}

TEST(ByteReader, SkipAndCursor) {
  Bytes data{1, 2, 3, 4};
  ByteReader r(data);
  EXPECT_TRUE(r.skip(3));
  EXPECT_EQ(*r.cursor(), 4);
  EXPECT_TRUE(r.skip(1));
  EXPECT_TRUE(r.at_end());
  // Zero bytes fit even at the end, so this is no failure.
  EXPECT_TRUE(r.skip(0));
  EXPECT_TRUE(r.ok());
}

}  // namespace
}  // namespace quorl
