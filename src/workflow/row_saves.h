// The per-row saves of the command line: each chosen row written as a file of its own into a
// folder. They depart from the window's saves where a script would otherwise lose output
// without a word: a row whose file an earlier row of the same save wrote gets a unique name
// (UniqueFileNames), a row the format cannot hold is reported, and files that existed before
// may be kept. With `transparent`, PNG and GIF keep the icon's transparency.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/errors.h"
#include "workflow/lv_item.h"

namespace pictrove {

enum class RowFormat { Ico, Bmp, Gif, Png };

struct RowSaveSettings {
  RowFormat format = RowFormat::Png;
  TColor backColor = clBlack;
  bool transparent = false;
  bool noClobber = false;
};

enum class RowSkip {
  Existed,      // the file existed before the save, and noClobber keeps it
  TwoColorGif,  // a 2-colour image has no GIF (without `transparent`)
};

struct RowSaveEvents {
  // The row about to be written; an error that follows belongs to it.
  std::function<void(size_t row)> OnRow;
  // An earlier row of this save wrote `wanted`; this row is written as `written`.
  std::function<void(size_t row, const std::string& wanted, const std::string& written)> OnRenamed;
  // The row's file `file` is not written.
  std::function<void(size_t row, const std::string& file, RowSkip why)> OnSkipped;
};

// The extension of a row's file: ".ICO"/".CUR" by type for icon files, else ".bmp", ".gif",
// ".png". Raises the type error of an unknown type for icon files.
std::string RowFileExtension(RowFormat format, const TResource& res);

// Writes the given rows, in order, as files in `folder` (which must exist).
void SaveRows(const TLVItemList& items, const std::vector<size_t>& rows, const std::string& folder,
              const RowSaveSettings& settings, const RowSaveEvents& events = {});

// Gives `error` the cause kPngImageCause when it is an overflow or range error and the
// record's image data is PNG data.
void ExplainRecordError(Error& error, const TResource& res);

}  // namespace pictrove
