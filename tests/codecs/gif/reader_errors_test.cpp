// The GIF reader on hand-made files: its error texts, the cases it reads without error
// (truncation, undefined codes, a full code table), and its memory bounds.
#include <gtest/gtest.h>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "gif_builder.h"
#include "giflib_oracle.h"

namespace pictrove::test {
namespace {

// What reading `bytes` raised, or "" when it read without error.
std::string ReadError(const Bytes& bytes, TGifFile& file) {
  try {
    LoadGif(file, bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

struct ErrorCase {
  const char* name;
  Bytes bytes;
  const char* message;
};

TEST(GifReaderErrors, MessageTexts) {
  const std::vector<ErrorCase> cases = {
      {"version 88a", GifBuilder("88a", 1, 1).Trailer().Build(), "Gif Version must be 87a or 89a"},
      {"empty file", {}, "Gif Version must be 87a or 89a"},
      {"extension label 0x02",
       GifBuilder("89a", 1, 1).Raw({0x21, 0x02, 0}).Trailer().Build(),
       "Unrecognized extension block.\r\nCode = $02"},
      {"extension label 0xAB",
       GifBuilder("89a", 1, 1).Raw({0x21, 0xAB, 0}).Trailer().Build(),
       "Unrecognized extension block.\r\nCode = $AB"},
      {"code size 1", GifBuilder("89a", 2, 1).Image(2, 1, 0, 1, {2, 0, 1, 3}).Build(), "Bad code Size"},
      {"code size 10", GifBuilder("89a", 2, 1).Image(2, 1, 0, 10, {1024, 0, 1025}).Build(), "Bad code Size"},
      {"End right after Clear", GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 5}).Build(), "Bad code"},
      {"End after repeated Clear", GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 4, 4, 5}).Build(), "Bad code"},
      {"code above the next free code", GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 0, 7, 5}).Build(),
       "Bad code"},
      {"literal code without an 8-bit index", GifBuilder("89a", 2, 1).Image(2, 1, 0, 9, {512, 300, 513}).Build(),
       "Bad code"},
      {"a whole row more than the height", GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 0, 1, 2, 3, 5}).Build(),
       "Dynamic array index out of bounds"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGifFile file;
    EXPECT_EQ(ReadError(c.bytes, file), c.message);
  }
}

struct ReadCase {
  const char* name;
  Bytes bytes;
  Bytes indexes;  // of the first image
};

TEST(GifReaderErrors, ReadWithoutError) {
  // Codes 4, 1, 2, 3 at 3 bits and 3, 1, 2, 5 at 4 bits: the file ends after two data bytes,
  // inside the 4-bit code 3 that starts the second row.
  Bytes cutShort = GifBuilder("87a", 3, 2).Image(3, 2, 0, 2, {4, 1, 2, 3, 3, 1, 2, 5}).Build();
  cutShort.resize(cutShort.size() - 3);
  const std::vector<ReadCase> cases = {
      {"version 89A", GifBuilder("89A", 2, 1).Image(2, 1, 0, 2, {4, 1, 2, 5}).Trailer().Build(), {1, 2}},
      {"version 87A", GifBuilder("87A", 2, 1).Image(2, 1, 0, 2, {4, 3, 2, 5}).Trailer().Build(), {3, 2}},
      {"first code is not Clear", GifBuilder("89a", 3, 1).Image(3, 1, 0, 2, {1, 2, 6, 5}).Build(), {1, 2, 1}},
      {"undefined first code after Clear is 0", GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 7, 3, 5}).Build(),
       {0, 3}},
      {"code equal to the next free code", GifBuilder("89a", 3, 1).Image(3, 1, 0, 2, {4, 1, 6, 5}).Build(),
       {1, 1, 1}},
      {"no End: the partial row and the rows after stay 0",
       GifBuilder("89a", 4, 3).Image(4, 3, 0, 2, {4, 1, 2, 3, 1, 2, 3}).Trailer().Build(),
       {1, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"sub-block cut short by the end of the file", cutShort, {1, 2, 3, 0, 0, 0}},
      {"extra pixels short of a row are dropped",
       GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 1, 2, 3, 5}).Build(), {1, 2}},
      {"strings running past the last row keep what fits",
       GifBuilder("89a", 4, 1).Image(4, 1, 0, 2, {4, 1, 2, 3, 7, 8, 5}).Build(), {1, 2, 3, 2}},
      {"unknown introducer ends reading",
       GifBuilder("89a", 2, 1).Image(2, 1, 0, 2, {4, 1, 2, 5}).Raw({0x00, 0x2C, 1, 2, 3}).Build(), {1, 2}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGifFile file;
    ASSERT_EQ(ReadError(c.bytes, file), "");
    ASSERT_EQ(file.SubImageCount(), 1);
    EXPECT_EQ(Indexes(file.SubImage(1)), c.indexes);
  }
}

// Encoders may go on with a full table instead of sending Clear; giflib reads such data and
// so do we.
TEST(GifReaderErrors, FullTableWithoutClearReadsLikeGiflib) {
  std::vector<uint32_t> codes = {4, 1};
  for (int i = 0; i < 4096 - 6; ++i) codes.push_back(static_cast<uint32_t>(i % 4));  // fills codes 6..4095
  for (uint32_t code : {2u, 4000u, 3u, 6u}) codes.push_back(code);                    // read at width 12
  codes.push_back(4);
  codes.push_back(2);
  codes.push_back(5);
  // Every entry is a pair of pixels, so the image holds 1 + 4090 + 1 + 2 + 1 + 2 + 1 pixels.
  const Bytes bytes = GifBuilder("89a", 2, 2049).Image(2, 2049, 0, 2, codes).Trailer().Build();
  const GiflibFile want = GiflibDecode(bytes);
  ASSERT_TRUE(want.ok) << want.error;
  TGifFile file;
  ASSERT_EQ(ReadError(bytes, file), "");
  EXPECT_EQ(Indexes(file.SubImage(1)), want.images.at(0).indexes);
}

TEST(GifReaderErrors, LastGraphicControlExtensionWins) {
  const Bytes bytes = GifBuilder("89a", 2, 1)
                          .GraphicControl(0x05, 1, 0)   // disposal 1, transparent
                          .Comment("between")
                          .GraphicControl(0x0C, 2, 0)   // disposal 3, opaque
                          .Image(2, 1, 0, 2, {4, 1, 2, 5})
                          .Trailer()
                          .Build();
  TGifFile file;
  ASSERT_EQ(ReadError(bytes, file), "");
  EXPECT_EQ(file.SubImage(1).Extensions().size(), 3u);
  EXPECT_EQ(file.SubImage(1).Disposal(), 3);
  EXPECT_FALSE(file.SubImage(1).Transparent());
}

// Every prefix of a file reads without a crash: a version error for the first few bytes,
// otherwise the images read so far and no error.
TEST(GifReaderErrors, TruncatedFilesEndQuietly) {
  GiflibFileRecipe recipe{true, 16, true, true, true, true, {}};
  recipe.images.push_back(GiflibImageRecipe{6, 5, Bytes(30, 3), true, 0});
  recipe.images.push_back(GiflibImageRecipe{4, 4, Bytes(16, 9), false, 8});
  const Bytes whole = GiflibEncode(recipe);
  int previous = 0;
  for (size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(n);
    TGifFile file;
    const std::string error = ReadError(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n)), file);
    EXPECT_EQ(error, n < 6 ? "Gif Version must be 87a or 89a" : "");
    EXPECT_GE(file.SubImageCount(), previous);
    previous = file.SubImageCount();
  }
  EXPECT_EQ(previous, 2);
}

// An image may declare 65535 x 65535 pixels in a few bytes: images beyond 8192 x 8192 and
// files beyond 256 Mi pixels in all are refused before their memory is taken.
TEST(GifReaderErrors, PixelMatricesAreBounded) {
  TGifFile large;
  EXPECT_EQ(ReadError(GifBuilder("89a", 1, 1).Image(8193, 8192, 0, 2, {4, 1, 5}).Build(), large),
            "Not enough contiguous memory available");

  GifBuilder many("89a", 1, 1);
  for (int i = 0; i < 5; ++i) many.Image(8192, 8192, 0, 2, {4, 1, 5});
  TGifFile file;
  EXPECT_EQ(ReadError(many.Build(), file), "Not enough contiguous memory available");
  EXPECT_EQ(file.SubImageCount(), 4);
}

}  // namespace
}  // namespace pictrove::test
