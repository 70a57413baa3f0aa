/*
 * Writes the JSON Lines output of list --json. PrintRowsJson emits one object per image row, and
 * PrintGroupsJson emits one per icon or cursor group across all the given files. Each object is
 * built as a single string ending in a newline, then inserted into the stream whole. Text fields
 * go through JsonTextField or JsonQuote, so text that is not UTF-8 appears with replacement
 * characters and, where needed, a companion base64 field.
 */
#include "cli/json_lines.h"

#include <ostream>
#include <string>

#include "cli/json_text.h"
#include "resource/file_names.h"
#include "workflow/extraction_driver.h"

namespace pictrove::cli {

namespace {

// Returns the value already quoted, so callers append it directly without JsonQuote. Any type
// other than icon and cursor is reported as "unknown".
const char* JsonType(uint16_t type) {
  if (type == kResIcon) return "\"icon\"";
  if (type == kResCursor) return "\"cursor\"";
  return "\"unknown\"";
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

// Serializes each UTF-16 code unit low byte first; for example, the unit 0xD800 becomes the bytes
// 0x00, 0xD8. This keeps units that cannot become UTF-8 recoverable in name_bytes.
std::string Utf16LeBytes(const std::u16string& units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string GroupNameFields(const IconGroup& group) {
  if (group.IsFileGroup()) return "\"name\": null";
  // A numeric resource id is written as a bare JSON number, not a quoted string.
  if (!group.name.isString) return "\"name\": " + std::to_string(group.name.id);
  bool lossy = false;
  std::string out = "\"name\": " + JsonQuote(Utf8Text(group.name.text, &lossy));
  // name_bytes is added only when Utf8Text reports the conversion as lossy; otherwise the quoted
  // text alone stands.
  if (lossy) out += ", \"name_bytes\": " + JsonQuote(Base64(Utf16LeBytes(group.name.text)));
  return out;
}

}  // namespace

void PrintRowsJson(std::ostream& out, const TLVItemList& items) {
  for (size_t i = 0; i < items.Count(); ++i) {
    const TLVItem& item = items.Items(i);
    const TResource& res = *item.FResource;
    const uint16_t type = GetResType(res);
    std::string line = "{\"index\": " + std::to_string(i) + ", " + JsonTextField("name", item.FName, "name_bytes");
    line += ", \"width\": " + std::to_string(GetResImageWidth(res));
    line += ", \"height\": " + std::to_string(GetResImageHeight(res));
    line += ", \"colors\": " + std::to_string(GetResColors(res));
    line += std::string(", \"type\": ") + JsonType(type) + ", \"hotspot\": ";
    if (type == kResCursor) {
      // A cursor row's hotspot is two 16-bit values read from the 4 bytes at kResHotSpotOffset of
      // the resource data, written as [first, second].
      const ByteView spot = res.View().Sub(kResHotSpotOffset, 4);
      line += "[" + std::to_string(spot.U16(0)) + ", " + std::to_string(spot.U16(2)) + "]";
    } else {
      line += "null";
    }
    line += std::string(", \"png\": ") + JsonBool(res.FPngImage);
    line += ", " + JsonTextField("source", item.FSource.str(), "source_bytes") + "}\n";
    out << line;
  }
}

void PrintGroupsJson(std::ostream& out, const std::vector<GroupSourceFile>& files) {
  // The index is not reset per file, so the second file's first group continues the count of the
  // first.
  size_t index = 0;
  for (const GroupSourceFile& file : files) {
    const std::string source = file.standardInput ? ExtractionDriver::kStandardInputName : file.path;
    for (const IconGroup& group : file.groups) {
      std::string line = "{\"index\": " + std::to_string(index++);
      line += ", \"stem\": " + JsonQuote(ReplaceBadUtf8(file.stem)) + ", " + GroupNameFields(group);
      line += ", \"language\": " + (group.language ? std::to_string(*group.language) : std::string("null"));
      line += std::string(", \"type\": ") + JsonType(group.type) + ", \"images\": [";
      for (size_t i = 0; i < group.images.size(); ++i) {
        const GroupImage& image = group.images[i];
        if (i > 0) line += ", ";
        line += "{\"width\": " + std::to_string(image.width) + ", \"height\": " + std::to_string(image.height) +
                ", \"bits\": " + std::to_string(image.bitCount) + ", \"png\": " + JsonBool(image.png) + "}";
      }
      line += "], " + JsonTextField("source", source, "source_bytes") + "}\n";
      out << line;
    }
  }
}

}  // namespace pictrove::cli
