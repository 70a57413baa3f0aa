// The file side of the save commands: which rows each writes, in which order, under which
// names. The chosen rows are given as ascending row indexes.
#pragma once

#include <string>
#include <vector>

#include "platform/color.h"
#include "workflow/lv_item.h"

namespace pictrove {

// The rows a combined save writes: the selection, or every row when nothing is selected.
std::vector<size_t> RowsOrAll(const TLVItemList& items, const std::vector<size_t>& selected);

// The base path of a row in a per-row save: the folder (with its trailing '/') + the name.
std::string RowBasePath(const std::string& folder, const TLVItem& item);

// Per-row save as .ICO/.CUR files into `folder`; nothing when nothing is selected.
void SaveResAsIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                   const std::string& folder);

// Per-row saves as pictures drawn over `backColor` into `folder`: name + ".bmp", ".gif" or
// ".png"; nothing when nothing is selected. The GIF save skips 2-colour rows without a word.
// With `transparent`, GIF and PNG keep the icon's transparency instead (as the command line's
// --transparent writes them, 2-colour GIFs included) and `backColor` plays no part.
void SaveResAsBmp(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& folder, TColor backColor);
void SaveResAsGif(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& folder, TColor backColor, bool transparent = false);
// The rows of `selected` that SaveResAsGif leaves out: 2-colour images, unless `transparent`.
std::vector<size_t> RowsWithoutGif(const TLVItemList& items, const std::vector<size_t>& selected, bool transparent);
void SaveResAsPng(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& folder, TColor backColor, bool transparent = false);

// The library save: one .ICO for the icon rows and one .CUR for the cursor rows, both named
// after `fileName` without its extension. With NoReplace it writes both or neither: when the
// second name is taken, the first file it made goes again (EFileExists).
void SaveResAsPackedIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                         const std::string& fileName, WriteMode mode = WriteMode::Replace);

// The files the library save writes: the stem of `fileName` + ".ICO" when an icon row is
// chosen, + ".CUR" when a cursor row is.
std::vector<std::string> PackedIconFileNames(const TLVItemList& items, const std::vector<size_t>& selected,
                                             const std::string& fileName);

// The DLL save; nothing for an empty list.
void SaveResAsDLL(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& fileName, WriteMode mode = WriteMode::Replace);

}  // namespace pictrove
