/*
 * Sorts the item list by one column. The column and direction are kept in two globals,
 * CompareItems reads them, and SortByColumn sets them before it sorts.
 */
#include "workflow/item_sort.h"

#include "resource/resource.h"

namespace pictrove {

// The list starts out sorted by name in ascending order, so the first click on Name sorts it
// descending.
int SortColumn = kColumnName;
int SortDirection = 1;

namespace {

int Sign(int64_t value) { return (value > 0) - (value < 0); }

}  // namespace

int CompareItems(const TLVItem& a, const TLVItem& b, const StringCompare& compare) {
  int result = 0;
  switch (SortColumn) {
    case kColumnName: result = Sign(compare(a.FName, b.FName)); break;
    case kColumnSize:
      // Each difference is taken in 64 bits before its sign, so large values cannot overflow an
      // int.
      result = Sign(int64_t{GetResImageWidth(*a.FResource)} - GetResImageWidth(*b.FResource));
      break;
    case kColumnColors: result = Sign(int64_t{GetResColors(*a.FResource)} - GetResColors(*b.FResource)); break;
    case kColumnType: result = Sign(int{GetResType(*a.FResource)} - int{GetResType(*b.FResource)}); break;
    case kColumnSource:
      // A file's rows stay in the order they were read, whichever way the sources go.
      result = Sign(compare(a.FSource, b.FSource));
      // Returns before the direction is applied, so rows of one source keep ascending picture
      // order in either direction.
      if (result == 0) return Sign(int64_t{a.FImageIndex} - b.FImageIndex);
      break;
    default: break;
  }
  return result * SortDirection;
}

void SortByColumn(TLVItemList& items, int column, const StringCompare& compare) {
  // The direction is worked out against the previous column, so it must come before SortColumn is
  // overwritten.
  SortDirection = column == SortColumn ? -SortDirection : 1;
  SortColumn = column;
  items.Sort([&](const TLVItem& a, const TLVItem& b) { return CompareItems(a, b, compare) < 0; });
}

}  // namespace pictrove
