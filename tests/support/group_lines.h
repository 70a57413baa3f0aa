// An icon group as one line for the group reader's tests: type, name, language, then each
// image as WxH/bits ("Icon 'APP' 1033: 16x16/8 32x32/32"); "-" for a name or a language the
// group has none of.
#pragma once

#include <string>

#include "resource/file_names.h"
#include "resource/icon_groups.h"

namespace pictrove::test {

inline std::string Describe(const IconGroup& group) {
  std::string out = group.type == kResCursor ? "Cursor " : "Icon ";
  out += group.IsFileGroup()     ? std::string("-")
         : group.name.isString ? "'" + PrintableText(group.name.text) + "'"
                               : std::to_string(group.name.id);
  out += " " + (group.language ? std::to_string(*group.language) : std::string("-")) + ":";
  for (const GroupImage& image : group.images) {
    out += " " + std::to_string(image.width) + "x" + std::to_string(image.height) + "/" + std::to_string(image.bitCount);
  }
  return out;
}

}  // namespace pictrove::test
