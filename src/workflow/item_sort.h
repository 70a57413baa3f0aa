// Sorting the item list by a column. The sort state belongs to the run, not to a window: a
// click on the column sorted last reverses the order, a click on another sorts it ascending.
// Names and sources compare by a string comparison the caller gives (the desktop program
// passes its locale's collation).
#pragma once

#include <functional>
#include <string>

#include "workflow/lv_item.h"

namespace pictrove {

// Less than 0, 0 or greater than 0 as a is ordered before, with or after b.
using StringCompare = std::function<int(const std::string& a, const std::string& b)>;

// Columns of the item list.
enum ItemColumn : int { kColumnName = 0, kColumnSize, kColumnColors, kColumnType, kColumnSource };

// Column index of the last sort, and +1 ascending or -1 descending.
extern int SortColumn;
extern int SortDirection;

// Rows a and b compared by SortColumn, times SortDirection: names and sources by `compare`;
// size by width alone; colour counts; type values. Rows of one source keep the order they were
// read in (their picture index), in either direction; the other columns have no second key.
int CompareItems(const TLVItem& a, const TLVItem& b, const StringCompare& compare);

// A click on column `column`: the new direction, then the rows sorted by that column.
void SortByColumn(TLVItemList& items, int column, const StringCompare& compare);

}  // namespace pictrove
