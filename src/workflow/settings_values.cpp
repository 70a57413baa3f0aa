#include "workflow/settings_values.h"

#include <charconv>
#include <string_view>

#include "resource/file_names.h"
#include "workflow/grid_colors.h"

namespace pictrove {

namespace {

// Widths the list can lay out: none negative, and four of them add up without overflow in the
// view's integer geometry.
constexpr int32_t kMaxColumnWidth = 32767;

bool AnyValue(int32_t) { return true; }
bool UsableColumnWidth(int32_t width) { return width >= 0 && width <= kMaxColumnWidth; }
bool UsableViewMode(int32_t mode) { return mode >= 0 && mode <= 3; }
bool UsableColorIndex(int32_t index) { return index >= 0 && index < kGridColorCount; }

// A stored folder is used when it is well-formed UTF-8 without the replacement character, which
// is what a reader of the stored text makes of bytes that are not UTF-8: such a folder could
// not be offered by the dialogs, which take folders as text.
bool UsableFolder(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    size_t length = 1;
    uint32_t code = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      return false;  // a continuation byte, an overlong lead, or a lead beyond U+10FFFF
    }
    if (length > size - i) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (bytes[i + k] & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFD) {
      return false;
    }
    i += length;
  }
  return true;
}

enum class Kind { Integer, Boolean, Text };

// One stored value: where it lives and which field holds it. An integer the field cannot use
// leaves the default.
struct Entry {
  const char* section;
  const char* name;
  Kind kind;
  int32_t* (*integer)(TSettingsValues&) = nullptr;
  bool* (*boolean)(TSettingsValues&) = nullptr;
  std::string* (*text)(TSettingsValues&) = nullptr;
  bool (*usable)(int32_t) = AnyValue;
  bool* (*stored)(TSettingsValues&) = nullptr;  // set when a usable value is read
};

template <int32_t TSettingsValues::*Field>
Entry Integer(const char* section, const char* name, bool (*usable)(int32_t) = AnyValue) {
  return {section, name, Kind::Integer, [](TSettingsValues& v) { return &(v.*Field); }, nullptr, nullptr, usable};
}

template <int Column>
Entry ColumnWidth(const char* name) {
  return {"Window", name, Kind::Integer, [](TSettingsValues& v) { return &v.FColumnWidths[Column]; },
          nullptr, nullptr, UsableColumnWidth, [](TSettingsValues& v) { return &v.FColumnWidthStored[Column]; }};
}

template <std::string TSettingsValues::*Field>
Entry Text(const char* name) {
  return {"Directory", name, Kind::Text, nullptr, nullptr, [](TSettingsValues& v) { return &(v.*Field); }};
}

template <bool TOptionValues::*Field>
Entry Boolean(const char* name) {
  return {"Option", name, Kind::Boolean, nullptr, [](TSettingsValues& v) { return &(v.FOptions.*Field); }};
}

// The stored values in the order they are read and written.
const Entry kEntries[] = {
    Integer<&TSettingsValues::FLeft>("Window", "Left"),
    Integer<&TSettingsValues::FTop>("Window", "Top"),
    Integer<&TSettingsValues::FWidth>("Window", "Width"),
    Integer<&TSettingsValues::FHeight>("Window", "Height"),
    ColumnWidth<0>("NameClmWidth"),
    ColumnWidth<1>("SizeClmWidth"),
    ColumnWidth<2>("ColClmWidth"),
    ColumnWidth<3>("TypeClmWidth"),
    Text<&TSettingsValues::FOpenDir>("Open"),
    Text<&TSettingsValues::FDirOpenDir>("DirOpen"),
    Text<&TSettingsValues::FIconSaveDir>("IconSave"),
    Text<&TSettingsValues::FBmpSaveDir>("BmpSave"),
    Text<&TSettingsValues::FGifSaveDir>("GifSave"),
    Text<&TSettingsValues::FPngSaveDir>("PngSave"),
    Text<&TSettingsValues::FDllSaveDir>("DllSave"),
    Integer<&TSettingsValues::FViewMode>("View", "ViewMode", UsableViewMode),
    Boolean<&TOptionValues::FDeleteConfirm>("DeleteConfirm"),
    Boolean<&TOptionValues::FOverWriteConfirm>("OverWriteConfirm"),
    Boolean<&TOptionValues::FBmpHdrSearch>("BmpHdrSearch"),
    Boolean<&TOptionValues::FDLL32Analize>("DLL32Analize"),
    // An index outside the grid leaves the default, 0.
    {"Option", "BmpBackColor", Kind::Integer, [](TSettingsValues& v) { return &v.FOptions.FBackColorIndex; },
     nullptr, nullptr, UsableColorIndex},
    Boolean<&TOptionValues::FModernImages>("ModernImages"),
    Boolean<&TOptionValues::FTransparentExport>("TransparentExport"),
    Boolean<&TOptionValues::FOpenArchives>("OpenArchives"),
    Boolean<&TOptionValues::FReadAni>("ReadAni"),
};

}  // namespace

std::optional<int32_t> ParseDecimal(const std::string& text) {
  std::string_view digits = text;
  // from_chars takes a leading '-' but not a '+'
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

TSettingsValues DefaultSettingsValues(const std::string& workingDir) {
  TSettingsValues values;
  // Every stored text is a folder.
  for (const Entry& entry : kEntries) {
    if (entry.kind == Kind::Text) *entry.text(values) = AddTrailingSlash(workingDir);
  }
  return values;
}

TSettingsValues ReadSettingsValues(const SettingLookup& lookup, const std::string& workingDir) {
  TSettingsValues values = DefaultSettingsValues(workingDir);
  for (const Entry& entry : kEntries) {
    const std::optional<std::string> stored = lookup(entry.section, entry.name);
    if (!stored) continue;
    if (entry.kind == Kind::Text) {
      if (UsableFolder(*stored)) *entry.text(values) = *stored;
      continue;
    }
    const std::optional<int32_t> number = ParseDecimal(*stored);
    if (!number) continue;
    if (entry.kind == Kind::Boolean) {
      *entry.boolean(values) = *number != 0;
    } else if (entry.usable(*number)) {
      *entry.integer(values) = *number;
      if (entry.stored) *entry.stored(values) = true;
    }
  }
  return values;
}

void WriteSettingsValues(const TSettingsValues& values, const SettingSink& sink) {
  TSettingsValues copy = values;  // the entries reach fields through non-const accessors
  for (const Entry& entry : kEntries) {
    switch (entry.kind) {
      case Kind::Integer:
        sink(entry.section, entry.name, std::to_string(*entry.integer(copy)));
        break;
      case Kind::Boolean:
        sink(entry.section, entry.name, *entry.boolean(copy) ? "1" : "0");
        break;
      case Kind::Text:
        sink(entry.section, entry.name, *entry.text(copy));
        break;
    }
  }
}

}  // namespace pictrove
