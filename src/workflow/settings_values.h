// Every value the desktop program keeps between runs, with its defaults and the rules for
// reading stored text back: window bounds, column widths, remembered folders, view mode and
// the options. The storage itself (sections of name = text pairs) is the front end's; here the
// values are read through a lookup and written through a sink, in a fixed order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "workflow/option_values.h"

namespace pictrove {

constexpr int32_t kColumnCount = 4;  // stored columns: name, size, colours, type

struct TSettingsValues {
  // "Window"
  int32_t FLeft = 134;
  int32_t FTop = 111;
  int32_t FWidth = 640;
  int32_t FHeight = 477;
  int32_t FColumnWidths[kColumnCount] = {100, 70, 70, 70};
  // Read only: which widths came from storage; the others are defaults the window may widen.
  bool FColumnWidthStored[kColumnCount] = {};
  // "Directory": each defaults to the working folder with a trailing '/'.
  std::string FOpenDir;
  std::string FDirOpenDir;
  std::string FIconSaveDir;
  std::string FBmpSaveDir;
  std::string FGifSaveDir;
  std::string FPngSaveDir;
  std::string FDllSaveDir;
  // "View": 0 large icons, 1 small icons, 2 list, 3 details.
  int32_t FViewMode = 0;
  // "Option"
  TOptionValues FOptions;
};

// The defaults of a first start in `workingDir`.
TSettingsValues DefaultSettingsValues(const std::string& workingDir);

// Gives the stored text of a value, or nothing when the section or the value is missing (or
// is not stored as text).
using SettingLookup = std::function<std::optional<std::string>(const char* section, const char* name)>;
// Stores one value as text.
using SettingSink = std::function<void(const char* section, const char* name, const std::string& text)>;

// Reads every value in the stored order. Missing values and text that is not a decimal number
// give the default; a boolean is true when its number is not 0; a colour index outside 0..15
// becomes 0; a column width or view mode the list cannot use gives the default, and so does a
// folder that is not UTF-8 (or holds the replacement character U+FFFD).
TSettingsValues ReadSettingsValues(const SettingLookup& lookup, const std::string& workingDir);

// Writes every value in the stored order: numbers as decimal text, booleans as "0" or "1".
void WriteSettingsValues(const TSettingsValues& values, const SettingSink& sink);

// The decimal value of `text` (an optional sign and digits, nothing else, within 32 bits).
std::optional<int32_t> ParseDecimal(const std::string& text);

}  // namespace pictrove
