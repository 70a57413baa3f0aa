// Small PE files built in memory around a resource section, for the cases windres cannot make:
// names with any UTF-16 units, groups naming missing images, directories that point anywhere.
// Resources go into the directory in the order given (types, names and languages each in the
// order they first appear), so a test chooses the stored order itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove::test {

using TestName = std::variant<uint32_t, std::u16string>;

struct TestResource {
  uint32_t type = 0;
  TestName name;
  uint32_t language = 0;
  std::vector<uint8_t> data;
};

struct PeLayout {
  bool pe32Plus = false;
  // Bytes of a first section before the resource section (the icons then lie at the end).
  uint32_t leadingBytes = 0;
  uint8_t leadingFill = 0;
};

namespace detail {

struct LanguageNode {
  uint32_t language;
  size_t resource;
};
struct NameNode {
  TestName name;
  std::vector<LanguageNode> languages;
};
struct TypeNode {
  uint32_t type;
  std::vector<NameNode> names;
};

inline void Align4(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

inline void PutDirectory(std::vector<uint8_t>& out, uint16_t named, uint16_t ids) {
  for (int i = 0; i < 12; ++i) out.push_back(0);
  PutU16(out, named);
  PutU16(out, ids);
}

}  // namespace detail

// The resource section for `resources`, to be loaded at virtual address `rva`.
inline std::vector<uint8_t> BuildResourceSection(const std::vector<TestResource>& resources, uint32_t rva) {
  using namespace detail;
  std::vector<TypeNode> types;
  for (size_t i = 0; i < resources.size(); ++i) {
    const TestResource& r = resources[i];
    auto type = std::find_if(types.begin(), types.end(), [&](const TypeNode& t) { return t.type == r.type; });
    if (type == types.end()) type = types.insert(types.end(), TypeNode{r.type, {}});
    auto name = std::find_if(type->names.begin(), type->names.end(), [&](const NameNode& n) { return n.name == r.name; });
    if (name == type->names.end()) name = type->names.insert(type->names.end(), NameNode{r.name, {}});
    name->languages.push_back({r.language, i});
  }
  // Offsets, in the order the pieces are written: directories, strings, data entries, data.
  uint32_t at = 16 + 8 * static_cast<uint32_t>(types.size());
  std::vector<uint32_t> nameDirs, languageDirs, strings;
  for (const TypeNode& t : types) {
    nameDirs.push_back(at);
    at += 16 + 8 * static_cast<uint32_t>(t.names.size());
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      languageDirs.push_back(at);
      at += 16 + 8 * static_cast<uint32_t>(n.languages.size());
    }
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      if (const auto* text = std::get_if<std::u16string>(&n.name)) {
        strings.push_back(at);
        at += (2 + 2 * static_cast<uint32_t>(text->size()) + 3) / 4 * 4;
      }
    }
  }
  const uint32_t dataEntries = at;
  at += 16 * static_cast<uint32_t>(resources.size());
  std::vector<uint32_t> dataAt;
  for (const TestResource& r : resources) {
    dataAt.push_back(at);
    at += (static_cast<uint32_t>(r.data.size()) + 3) / 4 * 4;
  }

  std::vector<uint8_t> out;
  PutDirectory(out, 0, static_cast<uint16_t>(types.size()));
  for (size_t i = 0; i < types.size(); ++i) {
    PutU32(out, types[i].type);
    PutU32(out, 0x80000000u | nameDirs[i]);
  }
  size_t languageDir = 0;
  size_t string = 0;
  for (const TypeNode& t : types) {
    const auto named = static_cast<uint16_t>(std::count_if(t.names.begin(), t.names.end(), [](const NameNode& n) {
      return std::holds_alternative<std::u16string>(n.name);
    }));
    PutDirectory(out, named, static_cast<uint16_t>(t.names.size() - named));
    for (const NameNode& n : t.names) {
      if (std::holds_alternative<std::u16string>(n.name)) {
        PutU32(out, 0x80000000u | strings[string++]);
      } else {
        PutU32(out, std::get<uint32_t>(n.name));
      }
      PutU32(out, 0x80000000u | languageDirs[languageDir++]);
    }
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      PutDirectory(out, 0, static_cast<uint16_t>(n.languages.size()));
      for (const LanguageNode& l : n.languages) {
        PutU32(out, l.language);
        PutU32(out, dataEntries + 16 * static_cast<uint32_t>(l.resource));
      }
    }
  }
  for (const TypeNode& t : types) {
    for (const NameNode& n : t.names) {
      if (const auto* text = std::get_if<std::u16string>(&n.name)) {
        PutU16(out, static_cast<uint16_t>(text->size()));
        for (char16_t unit : *text) PutU16(out, unit);
        Align4(out);
      }
    }
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    PutU32(out, rva + dataAt[i]);
    PutU32(out, static_cast<uint32_t>(resources[i].data.size()));
    PutU32(out, 0);
    PutU32(out, 0);
  }
  for (const TestResource& r : resources) {
    out.insert(out.end(), r.data.begin(), r.data.end());
    Align4(out);
  }
  return out;
}

// Group data (RT_GROUP_ICON or RT_GROUP_CURSOR) naming the images `ids`; every other field
// of its entries holds `filler`, which readers must not believe.
inline std::vector<uint8_t> GroupData(uint16_t type, const std::vector<uint16_t>& ids, uint8_t filler = 0x77) {
  std::vector<uint8_t> out;
  PutU16(out, 0);
  PutU16(out, type);
  PutU16(out, static_cast<uint16_t>(ids.size()));
  for (uint16_t id : ids) {
    for (int i = 0; i < 12; ++i) out.push_back(filler);
    PutU16(out, id);
  }
  return out;
}

// Group data as a resource compiler writes it: an icon entry's width and height bytes, colour
// count, planes, bit count, size and ID; a cursor entry's 16-bit width and doubled height.
struct GroupEntry {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t colorCount = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t size = 0;  // of the RT_ICON or RT_CURSOR data, a cursor's hot spot included
  uint16_t id = 0;
};

inline std::vector<uint8_t> CompiledGroupData(uint16_t type, const std::vector<GroupEntry>& entries) {
  std::vector<uint8_t> out;
  PutU16(out, 0);
  PutU16(out, type);
  PutU16(out, static_cast<uint16_t>(entries.size()));
  for (const GroupEntry& e : entries) {
    if (type == 2) {
      PutU16(out, e.width);
      PutU16(out, static_cast<uint16_t>(2 * e.height));
    } else {
      PutU8(out, static_cast<uint8_t>(e.width));
      PutU8(out, static_cast<uint8_t>(e.height));
      PutU8(out, e.colorCount);
      PutU8(out, 0);
    }
    PutU16(out, e.planes);
    PutU16(out, e.bitCount);
    PutU32(out, e.size);
    PutU16(out, e.id);
  }
  return out;
}

// The virtual address the resource section of BuildPe gets.
inline uint32_t ResourceRva(const PeLayout& layout) { return 0x1000 + (layout.leadingBytes + 0xFFF) / 0x1000 * 0x1000; }

// A PE file (32-bit, or PE32+) whose only content is `section` as its resource section, found
// through the optional header's resource data directory.
inline std::vector<uint8_t> BuildPeAround(const std::vector<uint8_t>& section, const PeLayout& layout = {}) {
  constexpr uint32_t kHeaders = 0x400;
  constexpr uint32_t kFirstRva = 0x1000;
  const uint32_t resourceRva = ResourceRva(layout);
  const uint16_t sectionCount = layout.leadingBytes > 0 ? 2 : 1;
  const uint16_t optionalSize = layout.pe32Plus ? 240 : 224;

  std::vector<uint8_t> out(64, 0);
  out[0] = 'M';
  out[1] = 'Z';
  StoreU32(&out[60], 64);
  for (char c : std::string("PE\0\0", 4)) out.push_back(static_cast<uint8_t>(c));
  PutU16(out, layout.pe32Plus ? 0x8664 : 0x14C);
  PutU16(out, sectionCount);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU16(out, optionalSize);
  PutU16(out, 0x2102);  // executable, DLL, 32-bit machine
  const size_t optional = out.size();
  out.resize(optional + optionalSize, 0);
  StoreU16(&out[optional], layout.pe32Plus ? 0x20B : 0x10B);
  const size_t directories = optional + (layout.pe32Plus ? 112 : 96);
  StoreU32(&out[directories - 4], 16);
  StoreU32(&out[directories + 16], resourceRva);
  StoreU32(&out[directories + 20], static_cast<uint32_t>(section.size()));
  auto putSection = [&](const char* name, uint32_t rva, uint32_t size, uint32_t pointer) {
    const size_t at = out.size();
    out.resize(at + 40, 0);
    std::memcpy(&out[at], name, std::strlen(name));
    StoreU32(&out[at + 8], size);
    StoreU32(&out[at + 12], rva);
    StoreU32(&out[at + 16], size);
    StoreU32(&out[at + 20], pointer);
  };
  if (layout.leadingBytes > 0) putSection(".data", kFirstRva, layout.leadingBytes, kHeaders);
  putSection(".rsrc", resourceRva, static_cast<uint32_t>(section.size()), kHeaders + layout.leadingBytes);
  out.resize(kHeaders, 0);
  out.resize(kHeaders + layout.leadingBytes, layout.leadingFill);
  out.insert(out.end(), section.begin(), section.end());
  return out;
}

inline std::vector<uint8_t> BuildPe(const std::vector<TestResource>& resources, const PeLayout& layout = {}) {
  return BuildPeAround(BuildResourceSection(resources, ResourceRva(layout)), layout);
}

}  // namespace pictrove::test
