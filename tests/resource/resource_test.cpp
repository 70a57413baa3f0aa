/*
 * Checks the size arithmetic of an icon image and the accessors of a single-image record. Worked
 * cases and overflow checks exercise the measure functions on bare info headers. Records built by
 * test::Record or test::IconFile and wrapped by test::MakeResource exercise the accessors. Those
 * accessors must raise EBoundsError instead of reading past a short record. SaveResAsIconFile must
 * write the record byte for byte under an .ICO or .CUR name, and write nothing when it refuses.
 */
#include "resource/resource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/icon_bytes.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

using test::Bytes;

// Expected measures for a square image of `width` pixels at `bits` per pixel.
struct MeasureCase {
  int32_t width;
  uint16_t bits;
  int32_t rowBytes, colors, palette, xorMask, andMask, dib;
};

TEST(ResourceMeasures, WorkedSizes) {
  // Worked for 32 x 4 bits: a row is 128 bits, 16 bytes; 16 colours take 64 bytes; colour bits 16
  // × 32 = 512; a 32-bit mask row is 4 bytes, × 32 = 128; so 40 + 64 + 512 + 128 = 744.
  const MeasureCase cases[] = {
      {32, 4, 16, 16, 64, 512, 128, 744},
      {16, 1, 4, 2, 8, 64, 64, 176},
      {48, 32, 192, 0, 0, 9216, 384, 9640},
      {32, 8, 32, 256, 1024, 1024, 128, 2216},
      {32, 24, 96, 0, 0, 3072, 128, 3240},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.bits));
    // The height field is doubled, so each image measures width × width.
    const Bytes header = test::InfoHeader(c.width, 2 * c.width, c.bits);
    const ByteView view(header);
    EXPECT_EQ(RowBytes(c.width, c.bits), c.rowBytes);
    EXPECT_EQ(ColorCount(view), c.colors);
    EXPECT_EQ(PaletteSize(view), c.palette);
    EXPECT_EQ(XorMaskSize(view), c.xorMask);
    EXPECT_EQ(AndMaskSize(view), c.andMask);
    EXPECT_EQ(DibSize(view), c.dib);
  }
}

TEST(ResourceMeasures, AbsurdHeaderValuesOverflow) {
  // PNG-compressed image data read as an info header: a huge width.
  const Bytes header = test::InfoHeader(0x0A1A0A0D, 0x0D000000, 0x5244);
  // Fields this large must raise EIntOverflow rather than wrap into a small, plausible size.
  EXPECT_THROW(DibSize(ByteView(header)), EIntOverflow);
  EXPECT_THROW(RowBytes(0x7FFFFFFF, 1), EIntOverflow);
}

TEST(ResourceRecord, BuiltRecordLayoutAndAccessors) {
  const Bytes record = test::Record(kResIcon, test::ImageData(32, 4));
  // The 22-byte record header (6 directory bytes and one 16-byte entry) plus the 744-byte image.
  ASSERT_EQ(record.size(), 766u);
  const TResource res = test::MakeResource(record);
  const ByteView v = res.View();
  EXPECT_EQ(v.U16(0), 0);
  EXPECT_EQ(v.U16(4), 1);
  EXPECT_EQ(v.U8(8), 16);  // colour-count byte
  EXPECT_EQ(v.U32(14), 744u);
  EXPECT_EQ(v.U32(18), 22u);
  EXPECT_EQ(GetResType(res), kResIcon);
  EXPECT_EQ(GetResWidth(res), 32);
  EXPECT_EQ(GetResHeight(res), 32);  // the real height, not the doubled one
  EXPECT_EQ(GetResColors(res), 16);
  EXPECT_EQ(GetResDibSize(res), 744);
  EXPECT_EQ(GetResEntry(res), 6);
  EXPECT_EQ(GetResHeader(res), 22);
  // Offsets follow the layout: palette 22 + 40 = 62, colour bits 62 + 64 = 126, mask bits 126 +
  // 512 = 638, and the last of 16 colours at 62 + 15 × 4 = 122.
  EXPECT_EQ(GetResPalette(res), 62);
  EXPECT_EQ(GetResXorBits(res), 126);
  EXPECT_EQ(GetResAndBits(res), 638);
  EXPECT_EQ(GetResLastColor(res), 122);
}

TEST(ResourceRecord, ColourCountByteAndColumn) {
  const struct {
    uint16_t bits;
    uint8_t countByte;
    int32_t colors;
  } cases[] = {{1, 2, 2}, {4, 16, 16}, {8, 0, 256}, {24, 0, 0}, {32, 0, 0}};
  for (const auto& c : cases) {
    const TResource res = test::MakeResource(test::Record(kResIcon, test::ImageData(16, c.bits)));
    EXPECT_EQ(res.View().U8(8), c.countByte) << c.bits;
    EXPECT_EQ(GetResColors(res), c.colors) << c.bits;
  }
}

// A tall or wide image is measured with its own height, half the height field; an entry byte
// that cannot hold a measure stores 0, and the image's own measure is shown instead.
TEST(ResourceRecord, NonSquareAndLargeImagesAreMeasuredAsStored) {
  const struct {
    int32_t width, heightField;
    uint16_t bits;
    int32_t dib;
    uint8_t widthByte, heightByte;
    int32_t shownWidth, shownHeight;
  } cases[] = {
      {194, 626, 8, 40 + 1024 + 196 * 313 + 28 * 313, 194, 0, 194, 313},
      {194, 626, 4, 40 + 64 + 100 * 313 + 28 * 313, 194, 0, 194, 313},
      {48, 32, 4, 40 + 64 + 24 * 16 + 8 * 16, 48, 16, 48, 16},
      {16, 64, 1, 40 + 8 + 4 * 32 + 4 * 32, 16, 32, 16, 32},
      {256, 512, 32, 40 + 1024 * 256 + 32 * 256, 0, 0, 256, 256},
      {300, 40, 24, 40 + 900 * 20 + 40 * 20, 0, 20, 300, 20},
      {32, -64, 4, 744, 32, 32, 32, 32},  // the height field's sign plays no part
      {32, 0, 4, 40 + 64, 32, 0, 32, 0},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.heightField) + "@" + std::to_string(c.bits);
    const Bytes header = test::InfoHeader(c.width, c.heightField, c.bits);
    EXPECT_EQ(DibSize(ByteView(header)), c.dib) << what;
    Bytes image = header;
    image.resize(static_cast<size_t>(c.dib), 0);
    const TResource res = test::MakeResource(test::Record(kResIcon, image));
    EXPECT_EQ(GetResWidth(res), c.widthByte) << what;
    EXPECT_EQ(GetResHeight(res), c.heightByte) << what;
    EXPECT_EQ(GetResImageWidth(res), c.shownWidth) << what;
    EXPECT_EQ(GetResImageHeight(res), c.shownHeight) << what;
    EXPECT_EQ(GetResImageData(res).Size(), static_cast<size_t>(c.dib)) << what;
  }
  TResource negative;
  // A negative width in the image header is refused when the entry is built.
  EXPECT_THROW(AppendDirEntry(negative, ByteView(test::InfoHeader(-32, 64, 4)), 100), ERangeError);
}

// An icon-file record keeps its own entry; where its byte holds 0 the image says its size,
// PNG data by its header whether or not it is read as PNG.
TEST(ResourceRecord, AZeroEntryByteShowsTheImagesOwnMeasure) {
  // A one-image file is a record: its image data starts at offset 22.
  const Bytes record = test::IconFile(kResIcon, {{test::ImageData(16, 4), 0, 0}});
  // The entry's width and height bytes are 0 here, so both measures come from the image's info
  // header.
  EXPECT_EQ(GetResImageWidth(test::MakeResource(record)), 16);
  EXPECT_EQ(GetResImageHeight(test::MakeResource(record)), 16);

  // The record header followed by a PNG signature and IHDR start, whose big-endian width and
  // height fields are 0x139 = 313 and 0xC2 = 194.
  Bytes png(record.begin(), record.begin() + 22);
  const Bytes ihdr = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                      0, 0, 0x01, 0x39, 0, 0, 0, 0xC2, 8, 6, 0, 0, 0};
  png.insert(png.end(), ihdr.begin(), ihdr.end());
  EXPECT_EQ(GetResImageWidth(test::MakeResource(png)), 313);
  EXPECT_EQ(GetResImageHeight(test::MakeResource(png)), 194);
  // Offset 6 is the entry's width byte; once it is nonzero, it wins over the image.
  png[6] = 48;  // a stored byte is shown as stored
  EXPECT_EQ(GetResImageWidth(test::MakeResource(png)), 48);
}

TEST(ResourceRecord, AccessorsOnAShortRecordNeverReadPastIt) {
  // Seven bytes reach only the entry's width byte at offset 6, so the height byte at 7 and the
  // colour byte at 8 lie past the end.
  const TResource res = test::MakeResource(Bytes{0, 0, 1, 0, 1, 0, 32});
  EXPECT_THROW(GetResHeight(res), EBoundsError);
  EXPECT_THROW(GetResColors(res), EBoundsError);
  Bytes truncated = test::Record(kResIcon, test::ImageData(32, 4));
  // 500 bytes is shorter than the 766 that the entry's size and offset promise.
  truncated.resize(500);
  EXPECT_THROW(GetResImageData(test::MakeResource(truncated)), EBoundsError);
}

TEST(SaveResAsIconFile, WritesTheRecordUnchangedUnderItsTypeExtension) {
  test::TempDir dir;
  Bytes cursor = test::Record(kResCursor, test::ImageData(32, 1));
  cursor[10] = 7;  // hot spot X
  cursor[12] = 9;  // hot spot Y
  SaveResAsIconFile(test::MakeResource(cursor), dir / "arrow(0)");
  // The extension comes from the record's type, in upper case; the hot spot bytes are kept as set.
  EXPECT_EQ(ReadWholeFile(dir / "arrow(0).CUR"), cursor);

  const Bytes icon = test::Record(kResIcon, test::ImageData(16, 4));
  SaveResAsIconFile(test::MakeResource(icon), dir / "app(3)");
  EXPECT_EQ(ReadWholeFile(dir / "app(3).ICO"), icon);
}

TEST(SaveResAsIconFile, ErrorsAndNothingWritten) {
  test::TempDir dir;
  Bytes unknown = test::Record(kResIcon, test::ImageData(16, 4));
  // Offset 2 is the type field; 0 is neither icon nor cursor.
  unknown[2] = 0;
  EXPECT_THROW(SaveResAsIconFile(test::MakeResource(unknown), dir / "x"), ERangeError);
  // The type is checked before any file is created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  const std::string missing = dir / "no/such/folder/x";
  try {
    SaveResAsIconFile(test::MakeResource(test::Record(kResIcon, test::ImageData(16, 4))), missing);
    FAIL();
  } catch (const EFCreateError& error) {
    // The creation error names the full path, extension included.
    EXPECT_EQ(std::string(error.what()), "ファイル " + missing + ".ICO を作成できません");
  }
}

}  // namespace
}  // namespace pictrove
