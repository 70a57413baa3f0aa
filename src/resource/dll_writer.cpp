// The writing side of TDLLImage: a 32-bit PE file that holds nothing but a resource section,
// each icon an RT_ICON with its own one-image RT_GROUP_ICON, each cursor an RT_CURSOR with
// its own one-image RT_GROUP_CURSOR.
#include "platform/checked.h"
#include "resource/dll_image.h"
#include "resource/pe_resource_types.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {

constexpr uint32_t kSectionRva = 0x6000;
constexpr uint32_t kSubdirectory = 0x80000000;
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNtHeadersSize = 248;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kHeadersSize = kDosHeaderSize + kNtHeadersSize + kSectionHeaderSize;  // 352
constexpr uint32_t kGroupRecordSize = 20;
constexpr uint32_t kCursorHotSpotSize = 4;

// One resource type of the section and the records it lists.
struct TypeItems {
  uint32_t type;
  std::vector<const TResource*> records;
};

uint32_t ItemSize(uint32_t type, const TResource& res) {
  const auto dib = res.FPngImage ? Narrow<uint32_t>(GetResImageData(res).Size()) : Narrow<uint32_t>(GetResDibSize(res));
  if (type == kRtCursor) return CheckedAddU32(dib, kCursorHotSpotSize);
  if (type == kRtIcon) return dib;
  return kGroupRecordSize;
}

// Bitmap images are multiples of 4 bytes long; PNG data may be any length, and is followed by
// zero bytes up to the next multiple of 4 so that every later piece stays 4-byte aligned.
uint32_t PaddedSize(uint32_t size) { return CheckedAddU32(size, 3) & ~3u; }

void PadToFour(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0) PutU8(out, 0);
}

void PutDirectoryHeader(std::vector<uint8_t>& out, size_t idEntries) {
  for (int i = 0; i < 12; ++i) PutU8(out, 0);
  PutU16(out, 0);
  PutU16(out, Narrow<uint16_t>(idEntries));
}

// A PNG record's group entry: an icon's is the record's own directory entry (reserved 0); a
// cursor's, whose record entry holds the hot spot, takes its measures from the PNG header.
void PutPngGroupEntry(std::vector<uint8_t>& out, uint32_t type, const TResource& res) {
  if (type == kRtGroupCursor) {
    const std::optional<PngIconInfo> info = ReadPngIconInfo(GetResImageData(res));
    if (!info) throw ERangeError();
    PutU16(out, EntryMeasure<uint16_t>(info->width));
    PutU16(out, EntryMeasure<uint16_t>(info->height));
    PutU16(out, 1);
    PutU16(out, info->bitCount);
  } else {
    const ByteView entry = res.View().Sub(kIconDirHeaderSize, kIconDirEntrySize);
    PutBytes(out, entry.Sub(0, 3));
    PutU8(out, 0);
    PutBytes(out, entry.Sub(4, 4));
  }
}

void PutGroupRecord(std::vector<uint8_t>& out, uint32_t type, const TResource& res, uint16_t id) {
  if (res.FPngImage) {
    PutU16(out, 0);
    PutU16(out, type == kRtGroupCursor ? kResCursor : kResIcon);
    PutU16(out, 1);
    PutPngGroupEntry(out, type, res);
    PutU32(out, ItemSize(type == kRtGroupCursor ? kRtCursor : kRtIcon, res));
    PutU16(out, id);
    return;
  }
  // The image's own width and height; a measure its field cannot hold is stored as 0.
  const ByteView header = GetResHeaderView(res);
  const int32_t width = InfoWidth(header);
  const int32_t height = ImageHeight(header);
  PutU16(out, 0);
  PutU16(out, type == kRtGroupCursor ? kResCursor : kResIcon);
  PutU16(out, 1);
  if (type == kRtGroupCursor) {
    PutU16(out, EntryMeasure<uint16_t>(width));
    PutU16(out, EntryMeasure<uint16_t>(height));
  } else {
    PutU8(out, EntryMeasure<uint8_t>(width));
    PutU8(out, EntryMeasure<uint8_t>(height));
    PutU8(out, static_cast<uint8_t>(ColorCount(header) % 256));
    PutU8(out, 0);
  }
  PutU16(out, InfoPlanes(header));
  PutU16(out, InfoBitCount(header));
  PutU32(out, ItemSize(type == kRtGroupCursor ? kRtCursor : kRtIcon, res));
  PutU16(out, id);
}

// Builds the resource section. Every offset is known before it is written because the
// running offset advances in the order the pieces are written.
std::vector<uint8_t> BuildResourceSection(const std::vector<TypeItems>& types) {
  std::vector<uint8_t> out;
  if (types.empty()) return out;
  uint32_t next = 0;
  auto advance = [&next](uint32_t by) {
    const uint32_t at = next;
    next = CheckedAddU32(next, by);
    return at;
  };

  // Root directory.
  advance(Narrow<uint32_t>(16 + 8 * types.size()));
  PutDirectoryHeader(out, types.size());
  for (const TypeItems& t : types) {
    PutU32(out, t.type);
    PutU32(out, kSubdirectory + advance(CheckedAddU32(16, CheckedMulU32(8, Narrow<uint32_t>(t.records.size())))));
  }
  // Name directories: item j has ID j.
  for (const TypeItems& t : types) {
    PutDirectoryHeader(out, t.records.size());
    for (size_t j = 1; j <= t.records.size(); ++j) {
      PutU32(out, Narrow<uint16_t>(j));
      PutU32(out, kSubdirectory + advance(24));
    }
  }
  // Language directories: one neutral-language entry per item.
  for (const TypeItems& t : types) {
    for (size_t j = 0; j < t.records.size(); ++j) {
      PutDirectoryHeader(out, 1);
      PutU32(out, 0);
      PutU32(out, advance(16));
    }
  }
  // Data entries.
  for (const TypeItems& t : types) {
    for (const TResource* res : t.records) {
      const uint32_t size = ItemSize(t.type, *res);
      PutU32(out, CheckedAddU32(kSectionRva, advance(PaddedSize(size))));
      PutU32(out, size);
      PutU32(out, 0);
      PutU32(out, 0);
    }
  }
  // Image data, then group records.
  for (const TypeItems& t : types) {
    if (t.type == kRtCursor) {
      for (const TResource* res : t.records) {
        PutBytes(out, res->View().Sub(kResHotSpotOffset, 4));  // the record's hot spot
        PutBytes(out, GetResImageData(*res));
        PadToFour(out);
      }
    } else if (t.type == kRtIcon) {
      for (const TResource* res : t.records) {
        PutBytes(out, GetResImageData(*res));
        PadToFour(out);
      }
    }
  }
  for (const TypeItems& t : types) {
    if (t.type != kRtGroupCursor && t.type != kRtGroupIcon) continue;
    for (size_t j = 0; j < t.records.size(); ++j) {
      PutGroupRecord(out, t.type, *t.records[j], Narrow<uint16_t>(j + 1));
    }
  }
  return out;
}

void PutDosHeader(std::vector<uint8_t>& out) {
  std::vector<uint8_t> dos(kDosHeaderSize, 0);
  dos[0] = 'M';
  dos[1] = 'Z';
  StoreU16(&dos[24], 64);  // e_lfarlc
  StoreU32(&dos[60], kDosHeaderSize);  // e_lfanew
  out.insert(out.end(), dos.begin(), dos.end());
}

void PutNtHeaders(std::vector<uint8_t>& out, uint32_t sectionSize) {
  std::vector<uint8_t> nt(kNtHeadersSize, 0);
  nt[0] = 'P';
  nt[1] = 'E';
  StoreU16(&nt[6], 1);           // NumberOfSections
  StoreU16(&nt[20], 224);        // SizeOfOptionalHeader
  StoreU16(&nt[24], 0x10B);      // Magic: 32-bit optional header
  StoreU32(&nt[52], 0x400000);   // ImageBase
  StoreU16(&nt[64], 1);          // MajorOperatingSystemVersion
  StoreU16(&nt[72], 4);          // MajorSubsystemVersion
  // SizeOfHeaders: the real size of the headers, where the section's data starts. Windows'
  // resource loader reads any address below it from the headers at that file offset, so a
  // larger value (such as the section size) hides the resource directory once it reaches
  // the section's address.
  StoreU32(&nt[84], kHeadersSize);
  StoreU16(&nt[92], 2);          // Subsystem: Windows GUI
  StoreU32(&nt[116], 16);        // NumberOfRvaAndSizes
  StoreU32(&nt[136], kSectionRva);  // resource directory
  StoreU32(&nt[140], sectionSize);
  out.insert(out.end(), nt.begin(), nt.end());
}

void PutSectionHeader(std::vector<uint8_t>& out, uint32_t sectionSize) {
  std::vector<uint8_t> section(kSectionHeaderSize, 0);
  const char name[] = ".rsrc";
  std::copy(name, name + 5, section.begin());
  const uint32_t virtualSize = sectionSize == 0 ? 4096 : CheckedAddU32(sectionSize, 4095) & ~4095u;
  StoreU32(&section[8], virtualSize);
  StoreU32(&section[12], kSectionRva);
  StoreU32(&section[16], sectionSize);
  StoreU32(&section[20], kHeadersSize);
  out.insert(out.end(), section.begin(), section.end());
}

}  // namespace

void TDLLImage::Add(const TResource& res) {
  const uint16_t type = GetResType(res);
  if (type == kResIcon) FIconRecords.push_back(&res);
  if (type == kResCursor) FCursorRecords.push_back(&res);
}

std::vector<uint8_t> TDLLImage::BuildFile() {
  std::vector<TypeItems> types;
  if (!FCursorRecords.empty()) types.push_back({kRtCursor, FCursorRecords});
  if (!FIconRecords.empty()) types.push_back({kRtIcon, FIconRecords});
  if (!FCursorRecords.empty()) types.push_back({kRtGroupCursor, FCursorRecords});
  if (!FIconRecords.empty()) types.push_back({kRtGroupIcon, FIconRecords});
  const std::vector<uint8_t> section = BuildResourceSection(types);
  const auto sectionSize = Narrow<uint32_t>(section.size());

  std::vector<uint8_t> file;
  file.reserve(kHeadersSize + section.size());
  PutDosHeader(file);
  PutNtHeaders(file, sectionSize);
  PutSectionHeader(file, sectionSize);
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

void TDLLImage::SaveToFile(const std::string& fileName, WriteMode mode) {
  const std::vector<uint8_t> file = BuildFile();
  WriteWholeFile(fileName, ByteView(file), mode);
}

}  // namespace pictrove
