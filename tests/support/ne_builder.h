// Small 16-bit NE files built in memory, as Windows 3.x programs and .ICL icon libraries lay
// them out: a DOS header, the NE header, the resource table right after it (alignment shift,
// type records with their name records, the names), a resident-name table, then each
// resource's data at a multiple of the alignment unit, its length rounded up to whole units.
// Types go into the table in the order they first appear, resources in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove::test {

using NeName = std::variant<uint16_t, std::string>;

struct NeResource {
  uint16_t type = 0;  // an integer type (RT_ICON = 3, ...)
  NeName name;
  std::vector<uint8_t> data;
};

struct NeLayout {
  uint16_t shift = 4;
};

// Where BuildNe put things, for tests that damage them.
struct NeOffsets {
  uint32_t header = 64;       // the NE header
  uint32_t table = 0;         // the resource table (the alignment shift)
  uint32_t tableEnd = 0;      // where the resident-name table starts
  std::vector<uint32_t> nameRecords;  // each resource's name record, in the order given
};

inline std::vector<uint8_t> BuildNe(const std::vector<NeResource>& resources, NeLayout layout = {},
                                    NeOffsets* offsets = nullptr) {
  NeOffsets at;
  std::vector<uint16_t> types;
  for (const NeResource& r : resources) {
    bool seen = false;
    for (uint16_t t : types) seen = seen || t == r.type;
    if (!seen) types.push_back(r.type);
  }
  // The table: shift, per type 8 bytes + 12 per resource, the ending zero type, then the names.
  uint32_t tableSize = 2 + 2;
  for (uint16_t t : types) {
    tableSize += 8;
    for (const NeResource& r : resources) tableSize += r.type == t ? 12 : 0;
  }
  const uint32_t namesStart = tableSize;
  for (const NeResource& r : resources) {
    if (const auto* text = std::get_if<std::string>(&r.name)) tableSize += 1 + static_cast<uint32_t>(text->size());
  }
  tableSize += 1;  // the zero length that ends the names
  at.table = at.header + 64;
  at.tableEnd = at.table + tableSize;
  const std::string moduleName = "TEST";
  const uint32_t residentEnd = at.tableEnd + 1 + static_cast<uint32_t>(moduleName.size()) + 2 + 1;
  const uint32_t unit = uint32_t{1} << layout.shift;
  uint32_t dataAt = (residentEnd + unit - 1) / unit * unit;

  std::vector<uint8_t> out(64, 0);
  out[0] = 'M';
  out[1] = 'Z';
  StoreU32(&out[60], at.header);
  std::vector<uint8_t> header(64, 0);
  header[0] = 'N';
  header[1] = 'E';
  header[2] = 5;  // linker version
  StoreU16(&header[0x22], 0x40);                                         // ne_segtab (none)
  StoreU16(&header[0x24], 0x40);                                         // ne_rsrctab
  StoreU16(&header[0x26], static_cast<uint16_t>(0x40 + tableSize));      // ne_restab
  StoreU16(&header[0x28], static_cast<uint16_t>(residentEnd - at.header));  // ne_modtab
  StoreU16(&header[0x2A], static_cast<uint16_t>(residentEnd - at.header));  // ne_imptab
  StoreU16(&header[0x32], layout.shift);                                  // ne_align
  StoreU16(&header[0x34], static_cast<uint16_t>(resources.size()));       // ne_cres
  header[0x36] = 2;                                                      // Windows
  out.insert(out.end(), header.begin(), header.end());

  std::vector<uint8_t> names;
  std::vector<std::vector<uint8_t>> data;
  std::vector<uint32_t> recordAt(resources.size());
  PutU16(out, layout.shift);
  for (uint16_t t : types) {
    uint16_t count = 0;
    for (const NeResource& r : resources) count = static_cast<uint16_t>(count + (r.type == t ? 1 : 0));
    PutU16(out, static_cast<uint16_t>(t | 0x8000));
    PutU16(out, count);
    PutU32(out, 0);
    for (size_t i = 0; i < resources.size(); ++i) {
      const NeResource& r = resources[i];
      if (r.type != t) continue;
      recordAt[i] = static_cast<uint32_t>(out.size());
      const uint32_t units = (static_cast<uint32_t>(r.data.size()) + unit - 1) / unit;
      PutU16(out, static_cast<uint16_t>(dataAt / unit));
      PutU16(out, static_cast<uint16_t>(units));
      PutU16(out, 0x1030);  // moveable, pure, discardable
      if (const auto* text = std::get_if<std::string>(&r.name)) {
        PutU16(out, static_cast<uint16_t>(namesStart + names.size()));
        names.push_back(static_cast<uint8_t>(text->size()));
        names.insert(names.end(), text->begin(), text->end());
      } else {
        PutU16(out, static_cast<uint16_t>(std::get<uint16_t>(r.name) | 0x8000));
      }
      PutU32(out, 0);
      std::vector<uint8_t> padded = r.data;
      padded.resize(size_t{units} * unit, 0);
      data.push_back(std::move(padded));
      dataAt += units * unit;
    }
  }
  PutU16(out, 0);
  out.insert(out.end(), names.begin(), names.end());
  PutU8(out, 0);
  PutU8(out, static_cast<uint8_t>(moduleName.size()));
  out.insert(out.end(), moduleName.begin(), moduleName.end());
  PutU16(out, 0);
  PutU8(out, 0);
  out.resize((out.size() + unit - 1) / unit * unit, 0);
  for (const std::vector<uint8_t>& d : data) out.insert(out.end(), d.begin(), d.end());
  at.nameRecords = recordAt;
  if (offsets) *offsets = at;
  return out;
}

// An RT_CURSOR resource: the hot spot, then the image data.
inline std::vector<uint8_t> CursorResource(uint16_t hotX, uint16_t hotY, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> out;
  PutU16(out, hotX);
  PutU16(out, hotY);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace pictrove::test
