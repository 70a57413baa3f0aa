// The structure analysis: reads the resource directory of a 32-bit PE file and records the
// positions of its RT_ICON and RT_CURSOR images. With modern images on it also reads 64-bit
// (PE32+) files and RT_ICON/RT_CURSOR data that is PNG.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "platform/checked.h"
#include "resource/dll_image.h"
#include "resource/pe_layout.h"
#include "resource/pe_resource_types.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {

constexpr int64_t kDosLfanewOffset = 60;
constexpr uint64_t kNtHeadersSize = 248;
constexpr int64_t kSizeOfOptionalHeaderOffset = 20;

// Compares an 8-byte section name, up to its first zero byte, with `wanted`, ignoring case.
bool SectionNameIs(ByteView header, std::string_view wanted) {
  std::string_view name(reinterpret_cast<const char*>(header.Bytes(0, 8)), 8);
  name = name.substr(0, name.find('\0'));
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(wanted[i]))) {
      return false;
    }
  }
  return true;
}

// Where the walk puts what it finds: image positions and, with modern images on, the length
// of each image's PNG data (0 for a bitmap image).
struct FoundImages {
  std::vector<size_t>& positions;
  std::vector<uint32_t>& pngSizes;
};

// One walk of the three directory levels. A well-formed file visits each of its directory
// entries once, so a walk that visits more entries than the file could hold distinct ones
// has met directories that point back into each other: the file is malformed.
class ResourceWalk {
 public:
  ResourceWalk(ByteView file, int64_t root, uint32_t base, FoundImages icons, FoundImages cursors, bool modern)
      : file_(file), root_(root), base_(base), icons_(icons), cursors_(cursors), modern_(modern),
        visitsLeft_(file.Size() / kResourceDirectoryEntrySize) {}

  void ReadTypeDirectory() {
    ForEachEntry(root_, [&](uint32_t name, int64_t target) {
      if ((name & kResourceNameIsString) == 0 && (name == kRtCursor || name == kRtIcon)) {
        ReadNameDirectory(name, target);
      }
    });
  }

 private:
  void ReadNameDirectory(uint32_t type, int64_t directory) {
    ForEachEntry(directory, [&](uint32_t, int64_t target) { ReadLanguageDirectory(type, target); });
  }

  void ReadLanguageDirectory(uint32_t type, int64_t directory) {
    ForEachEntry(directory, [&](uint32_t, int64_t target) { AddDataEntry(type, target); });
  }

  // The image's file position is PointerToRawData + (RVA - VirtualAddress); a cursor's data
  // starts with its 4-byte hot spot, and its image follows (GetCursor reads the hot spot there).
  void AddDataEntry(uint32_t type, int64_t entry) {
    const ByteView dataEntry = file_.Sub(entry, kResourceDataEntrySize);
    const uint32_t rva = dataEntry.U32(0);
    int64_t position = root_ + static_cast<int64_t>(rva) - static_cast<int64_t>(base_);
    if (type == kRtCursor) position += 4;
    FoundImages& found = type == kRtCursor ? cursors_ : icons_;
    if (modern_ && file_.Matches(position, kPngSignatureText)) {
      // PNG data: its length is the data entry's size (less a cursor's hot spot), clamped to
      // the file. Data that does not decode, or is larger than kMaxResourcePngSide a side, is
      // no image.
      const uint32_t hotSpot = type == kRtCursor ? 4 : 0;
      const uint32_t size = dataEntry.U32(4);
      const uint64_t length =
          std::min<uint64_t>(size > hotSpot ? size - hotSpot : 0, file_.Size() - static_cast<uint64_t>(position));
      if (!IsReadablePng(position, length)) return;
      found.positions.push_back(static_cast<size_t>(position));
      found.pngSizes.push_back(static_cast<uint32_t>(length));
      return;
    }
    if (!ImageInsideFile(position)) return;
    found.positions.push_back(static_cast<size_t>(position));
    if (modern_) found.pngSizes.push_back(0);
  }

  // Many entries may name the same data: each piece of PNG data is decoded once, taken up to
  // its IEND whatever length an entry gives it beyond that, and the bytes decoded are bounded.
  bool IsReadablePng(int64_t position, uint64_t length) {
    const ByteView png = file_.Sub(position, length);
    const uint64_t checked = std::min<uint64_t>(length, PngLengthThroughIend(png).value_or(length));
    const auto [it, added] = pngChecked_.try_emplace({position, checked}, false);
    if (added && checked <= decodeBudget_) {
      decodeBudget_ -= checked;
      it->second = IsReadablePngIcon(png.Sub(0, checked), kMaxResourcePngSide);
    }
    return it->second;
  }

  // An image whose data would run outside the file is skipped. One whose size cannot be
  // computed is kept, so that building its record reports the overflow or range error.
  bool ImageInsideFile(int64_t position) const {
    if (!file_.Contains(position, kInfoHeaderSize)) return false;
    try {
      const int32_t length = DibSize(file_.Sub(position, kInfoHeaderSize));
      return length < 0 || file_.Contains(position, static_cast<uint64_t>(length));
    } catch (const EIntOverflow&) {
      return true;
    }
  }

  template <typename Visit>
  void ForEachEntry(int64_t directory, Visit visit) {
    const ByteView header = file_.Sub(directory, kResourceDirectoryHeaderSize);
    const uint32_t count = uint32_t{header.U16(12)} + header.U16(14);
    const ByteView entries =
        file_.Sub(directory + static_cast<int64_t>(kResourceDirectoryHeaderSize), count * kResourceDirectoryEntrySize);
    for (uint32_t i = 0; i < count; ++i) {
      if (visitsLeft_ == 0) throw EBoundsError();
      --visitsLeft_;
      const int64_t at = static_cast<int64_t>(i * kResourceDirectoryEntrySize);
      const uint32_t name = entries.U32(at);
      const int64_t target = root_ + (entries.U32(at + 4) & kResourceOffsetMask);
      visit(name, target);
    }
  }

  ByteView file_;
  int64_t root_;
  uint32_t base_;
  FoundImages icons_;
  FoundImages cursors_;
  bool modern_;
  std::map<std::pair<int64_t, uint64_t>, bool> pngChecked_;
  uint64_t decodeBudget_ = PngDecodeBudget(file_.Size());
  uint64_t visitsLeft_;
};

// The first section header named `name`, as its file offset; the section table starts at
// `sectionTable`.
std::optional<int64_t> FindSection(ByteView file, int64_t ntHeaders, int64_t sectionTable, std::string_view name) {
  const uint16_t sections = file.U16(ntHeaders + 6);
  for (uint32_t i = 0; i < sections; ++i) {
    const int64_t at = sectionTable + static_cast<int64_t>(i * kPeSectionHeaderSize);
    if (SectionNameIs(file.Sub(at, kPeSectionHeaderSize), name)) return at;
  }
  return std::nullopt;
}

}  // namespace

void TDLLImage::AnalyzeStructure() {
  const ByteView file = FLoaded;
  if (!file.Matches(0, "MZ") || !file.Contains(kDosLfanewOffset, 4)) throw EAbort();
  const int64_t ntHeaders = file.I32(kDosLfanewOffset);
  // As specified the section table is taken to start 248 bytes after the NT headers, the
  // size of a 32-bit optional header; with modern images on it follows the optional header
  // whatever its size, so 64-bit files are read too.
  const uint64_t headersNeeded = FModernImages ? kPeFileHeaderEnd : kNtHeadersSize;
  if (!file.Contains(ntHeaders, headersNeeded) || !file.Matches(ntHeaders, std::string_view("PE\0\0", 4))) {
    throw EAbort();
  }
  const int64_t sectionTable =
      FModernImages ? ntHeaders + static_cast<int64_t>(kPeFileHeaderEnd) + file.U16(ntHeaders + kSizeOfOptionalHeaderOffset)
                    : ntHeaders + static_cast<int64_t>(kNtHeadersSize);
  const std::optional<int64_t> section = FindSection(file, ntHeaders, sectionTable, ".rsrc");
  if (!section) throw EAbort();
  const int64_t resRoot = file.U32(*section + 20);
  const uint32_t resBase = file.U32(*section + 12);
  ResourceWalk(file, resRoot, resBase, {FIcons, FIconPngSizes}, {FCursors, FCursorPngSizes}, FModernImages)
      .ReadTypeDirectory();
}

}  // namespace pictrove
