#include "workflow/item_sort.h"

#include <gtest/gtest.h>

#include "support/icon_bytes.h"

namespace pictrove {
namespace {

using test::Bytes;

// A row with a record of the given directory-entry width and height and type.
std::unique_ptr<TLVItem> Row(const std::string& name, uint8_t width, uint8_t height, uint16_t type = kResIcon,
                             uint16_t bits = 4) {
  Bytes bytes = test::Record(type, test::ImageData(16, bits));
  bytes[6] = width;
  bytes[7] = height;
  auto item = std::make_unique<TLVItem>();
  item->FResource = std::make_unique<TResource>();
  item->FResource->Assign(bytes);
  item->FName = name;
  item->FSource = "/src/" + name;
  return item;
}

int ByteCompare(const std::string& a, const std::string& b) { return a.compare(b); }

class ItemSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SortColumn = kColumnName;
    SortDirection = 1;
  }

  std::string Names() const {
    std::string names;
    for (size_t i = 0; i < items.Count(); ++i) names += items.Items(i).FName;
    return names;
  }

  TLVItemList items;
};

TEST_F(ItemSortTest, ClicksReverseTheLastColumnAndStartOthersAscending) {
  items.Add(Row("b", 32, 32, kResCursor));
  items.Add(Row("a", 48, 48, kResIcon));
  items.Add(Row("c", 16, 16, kResIcon));
  struct Click {
    int column;
    int direction;
    const char* order;
  };
  // The state starts on the name column, so the first click there sorts descending.
  for (const Click& click : {Click{kColumnName, -1, "cba"}, Click{kColumnName, 1, "abc"},
                             Click{kColumnSize, 1, "cba"}, Click{kColumnSize, -1, "abc"},
                             Click{kColumnType, 1, "acb"}, Click{kColumnSource, 1, "abc"}}) {
    SortByColumn(items, click.column, ByteCompare);
    EXPECT_EQ(SortColumn, click.column);
    EXPECT_EQ(SortDirection, click.direction);
    if (click.column == kColumnType) {
      EXPECT_EQ(Names().back(), 'b');  // the two icons may come in either order
    } else {
      EXPECT_EQ(Names(), click.order) << "column " << click.column;
    }
  }
}

TEST_F(ItemSortTest, SizeComparesWidthOnlyAndColoursByCount) {
  const auto tall = Row("tall", 32, 32);
  const auto flat = Row("flat", 32, 16);
  const auto narrow = Row("narrow", 16, 64);
  SortColumn = kColumnSize;
  EXPECT_EQ(CompareItems(*tall, *flat, ByteCompare), 0);
  EXPECT_EQ(CompareItems(*narrow, *flat, ByteCompare), -1);
  SortDirection = -1;
  EXPECT_EQ(CompareItems(*narrow, *flat, ByteCompare), 1);

  SortColumn = kColumnColors;
  SortDirection = 1;
  const auto mono = Row("mono", 16, 16, kResIcon, 1);
  EXPECT_EQ(CompareItems(*mono, *tall, ByteCompare), -1);  // 2 colours before 16
}

// A width byte of 0 (256 pixels, or a width no byte holds) sorts by the image's own width.
TEST_F(ItemSortTest, AZeroWidthByteSortsByTheImagesOwnWidth) {
  for (const auto& [name, width] : {std::pair{"d", 313}, {"b", 48}, {"c", 256}, {"a", 16}}) {
    Bytes image = test::InfoHeader(width, 2, 1);
    image.resize(static_cast<size_t>(DibSize(ByteView(image))), 0);
    auto item = std::make_unique<TLVItem>();
    item->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(kResIcon, image)));
    item->FName = name;
    items.Add(std::move(item));
  }
  SortColumn = kColumnName;
  SortByColumn(items, kColumnSize, ByteCompare);
  EXPECT_EQ(Names(), "abcd");
}

TEST_F(ItemSortTest, NamesAndSourcesUseTheGivenComparison) {
  const auto upper = Row("B", 16, 16);
  const auto lower = Row("a", 16, 16);
  int calls = 0;
  const StringCompare reversed = [&](const std::string& a, const std::string& b) {
    ++calls;
    return b.compare(a) * 7;  // any magnitude counts only by its sign
  };
  EXPECT_EQ(CompareItems(*upper, *lower, reversed), 1);  // "a" before "B" reversed
  SortColumn = kColumnSource;
  EXPECT_EQ(CompareItems(*upper, *lower, reversed), 1);  // "a" before "B" reversed
  EXPECT_EQ(calls, 2);
}

// Rows of one source keep the order they were read in, sorted either way; enough rows that an
// unstable sort would mix them.
TEST_F(ItemSortTest, ASourcesRowsKeepTheirReadOrderInEitherDirection) {
  for (int i = 0; i < 60; ++i) {
    auto item = Row(std::string(1, static_cast<char>('a' + i % 26)), 16, 16);
    item->FSource = i % 2 == 0 ? "/src/x.dll" : "/src/y.dll";
    item->FImageIndex = i;
    items.Add(std::move(item));
  }
  SortByColumn(items, kColumnName, ByteCompare);  // scrambles each source's rows
  for (const int direction : {1, -1}) {
    SortByColumn(items, kColumnSource, ByteCompare);
    ASSERT_EQ(SortDirection, direction);
    for (size_t i = 1; i < items.Count(); ++i) {
      const TLVItem& a = items.Items(i - 1);
      const TLVItem& b = items.Items(i);
      if (a.FSource.str() == b.FSource.str()) {
        EXPECT_LT(a.FImageIndex, b.FImageIndex) << i;
      } else {
        EXPECT_EQ(a.FSource.str(), direction > 0 ? "/src/x.dll" : "/src/y.dll");
      }
    }
  }
}

}  // namespace
}  // namespace pictrove
