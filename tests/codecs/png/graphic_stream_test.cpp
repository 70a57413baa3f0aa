// The buffered big-endian reader and writer under the codec: buffer windows, the MacBinary
// skip, where the source is left, direct block writes, and the palette helpers.
#include <gtest/gtest.h>

#include "codecs/png/custom_read_stream.h"
#include "codecs/png/custom_write_stream.h"
#include "codecs/png/graphic_helpers.h"

namespace pictrove {
namespace {

// A stream over bytes that is not a memory stream, so the reader goes through its buffer;
// it records the size of every write.
class TPlainStream : public TStream {
 public:
  explicit TPlainStream(std::vector<uint8_t> bytes = {}) : FBytes(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override {
    // The inner min keeps the subtraction from wrapping when a seek has left FPos past the end, so
    // such a read returns 0 bytes; for example, FPos 250 over 200 bytes gives n = 0.
    const size_t n = std::min(count, FBytes.size() - std::min(FPos, FBytes.size()));
    if (n > 0) std::memcpy(buffer, FBytes.data() + FPos, n);
    FPos += n;
    return n;
  }
  size_t Write(const void* buffer, size_t count) override {
    // Each call is logged before appending at the end regardless of FPos, so tests can see how
    // many writes the writer made and how large each was.
    Writes.push_back(count);
    const auto* p = static_cast<const uint8_t*>(buffer);
    FBytes.insert(FBytes.end(), p, p + count);
    return count;
  }
  uint64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == SeekOrigin::Begin     ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(FPos)
                                                         : static_cast<int64_t>(FBytes.size());
    // There is no clamping, so a position past the end is kept and later reads return nothing.
    FPos = static_cast<size_t>(base + offset);
    return FPos;
  }
  uint64_t Size() override { return FBytes.size(); }
  std::vector<size_t> Writes;
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
  size_t FPos = 0;
};

// TReader only makes the base instantiable; TWriter also exposes BindOutput so the test can attach
// an output stream.
class TReader : public TCustomReadStream {};
class TWriter : public TCustomWriteStream {
 public:
  using TCustomWriteStream::BindOutput;
};

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  // Adding i / 256 shifts each 256-byte run, so positions a whole window apart hold different
  // values; for example, i = 0 gives 0 and i = 256 gives 1793 & 0xFF = 0x01.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

uint32_t BigEndianAt(const std::vector<uint8_t>& b, size_t p) {
  return static_cast<uint32_t>(b[p]) << 24 | b[p + 1] << 16 | b[p + 2] << 8 | b[p + 3];
}

TEST(GraphicStream, ValuesStraddlingTheBufferWindow) {
  const std::vector<uint8_t> bytes = Counting(200000);
  for (bool memory : {false, true}) {
    TPlainStream plain(bytes);
    TMemoryStream mem;
    mem.Assign(bytes);
    TStream& source = memory ? static_cast<TStream&>(mem) : plain;
    // Range offset k is bytes[k + 1]: the 65533-byte head covers bytes 1..65533, so the long comes
    // from bytes 65534..65537.
    source.SetPosition(1);  // the range starts here
    TReader reader;
    reader.BeginRead(source, 0);
    std::vector<uint8_t> head(65533);
    ASSERT_EQ(reader.ReadBytes(head.data(), head.size()), head.size());
    EXPECT_EQ(reader.ReadLongBE(), BigEndianAt(bytes, 65534));  // bytes 65533..65536 of the range
    EXPECT_EQ(reader.ReadWordBE(), static_cast<uint16_t>(bytes[65538] << 8 | bytes[65539]));
    EXPECT_EQ(reader.ReadByte(), bytes[65540]);
    std::vector<uint8_t> big(100000);  // more than a window: partly read around the buffer
    ASSERT_EQ(reader.ReadBytes(big.data(), big.size()), big.size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), bytes.begin() + 65541));
    reader.Skip(1000);
    // Consumed so far: 65533 + 4 + 2 + 1 + 100000 + 1000 = 166540, so the next byte is
    // bytes[166541].
    EXPECT_EQ(reader.ReadByte(), bytes[166541]);
    EXPECT_FALSE(reader.PastEnd());
    reader.Skip(100000);  // past the end: flagged, every read then gives 0
    EXPECT_TRUE(reader.PastEnd());
    EXPECT_EQ(reader.ReadLongBE(), 0u);
    reader.EndRead();
    EXPECT_EQ(source.Position(), 1u + 166541) << memory;  // range start + bytes consumed
  }
}

TEST(GraphicStream, MacBinaryHeaderIsSkipped) {
  std::vector<uint8_t> bytes = Counting(300);
  // Bytes 0 and 74 are zero, the header shape the reader looks for; the length then decides
  // whether it is skipped.
  bytes[0] = 0;
  bytes[74] = 0;
  for (bool memory : {false, true}) {
    for (size_t length : {size_t{129}, size_t{128}}) {
      TPlainStream plain(bytes);
      TMemoryStream mem;
      mem.Assign(bytes);
      TStream& source = memory ? static_cast<TStream&>(mem) : plain;
      TReader reader;
      reader.BeginRead(source, static_cast<int64_t>(length));
      // The header is skipped only when the length leaves something after its 128 bytes, so 129
      // skips it and 128 does not.
      const bool skipped = length > 128;
      EXPECT_EQ(reader.MacBinarySkipped(), skipped);
      EXPECT_EQ(reader.ReadByte(), skipped ? bytes[128] : bytes[0]);
      reader.EndRead();
      // EndRead leaves the source just past the one byte read: 128 + 1 when the header was
      // skipped, 0 + 1 otherwise.
      EXPECT_EQ(source.Position(), skipped ? 129u : 1u);
    }
  }
  TMemoryStream mem;
  mem.Assign(bytes);
  TReader reader;
  // With skipping turned off, the zero byte 0 is read even though the bytes have the header shape.
  reader.SkipMacBinary = false;
  reader.BeginRead(mem, 0);
  EXPECT_EQ(reader.ReadByte(), 0);
}

TEST(GraphicStream, WriterBuffersSmallWritesAndPassesLargeOnes) {
  TPlainStream out;
  TWriter writer;
  writer.BindOutput(out);
  writer.WriteLongBE(0x01020304);
  const std::vector<uint8_t> block = Counting(65520);
  writer.WriteBytes(block.data(), block.size());
  // The buffered 4 bytes are flushed before the large block, which goes out in one direct write.
  EXPECT_EQ(out.Writes, (std::vector<size_t>{4, 65520}));  // the buffer first, then the block
  writer.WriteBytes(block.data(), 10);
  writer.Flush();
  EXPECT_EQ(out.Writes.back(), 10u);
  // 4 + 65520 + 10 = 65534.
  EXPECT_EQ(writer.TotalWritten(), 65534u);
  EXPECT_EQ(BigEndianAt(out.Bytes(), 0), 0x01020304u);
  writer.WriteBytes(block.data(), 0);  // a zero-length write stops all further writing
  writer.WriteLongBE(1);
  writer.Flush();
  // After the zero-length write the long and the flush add nothing.
  EXPECT_EQ(writer.TotalWritten(), 65534u);
}

TEST(GraphicHelpers, RowSizeAndGreyPalettes) {
  // Rows round up to 4 bytes: 1 bit needs 4, 33 bits (5 bytes) need 8, and 5 × 24 = 120 bits (15
  // bytes) need 16.
  EXPECT_EQ(RowSize(1, 1), 4);
  EXPECT_EQ(RowSize(33, 1), 8);
  EXPECT_EQ(RowSize(5, 24), 16);
  EXPECT_THROW(RowSize(0x7FFFFFFF, 24), EIntOverflow);
  // The 2^bits greys are evenly spaced from 0 to 0xFF: 2 bits step by 0x55, 4 bits by 0x11, and 8
  // bits put 200 at 0xC8; a depth of 3 gives no palette.
  EXPECT_EQ(GreyPalette(1), (std::vector<TColor>{0, 0xFFFFFF}));
  EXPECT_EQ(GreyPalette(2), (std::vector<TColor>{0, 0x555555, 0xAAAAAA, 0xFFFFFF}));
  EXPECT_EQ(GreyPalette(4)[1], 0x111111);
  EXPECT_EQ(GreyPalette(8)[200], 0xC8C8C8);
  EXPECT_TRUE(GreyPalette(3).empty());
}

}  // namespace
}  // namespace pictrove
