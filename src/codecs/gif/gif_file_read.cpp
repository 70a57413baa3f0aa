// The reading side of TGifFile: header, logical screen, global colour table, then extensions
// and images until the trailer.
#include <cstdio>
#include <cstring>

#include "codecs/gif/gif_errors.h"
#include "codecs/gif/gif_file.h"
#include "codecs/gif/gif_limits.h"
#include "codecs/gif/gif_source.h"

namespace pictrove {
namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr uint8_t kImageSeparator = 0x2C;       // ','
constexpr uint8_t kTrailer = 0x3B;              // ';'

bool KnownVersion(const std::array<char, 3>& version) {
  for (const char* known : {"87a", "89a", "87A", "89A"}) {
    if (std::memcmp(version.data(), known, 3) == 0) return true;
  }
  return false;
}

TExtensionKind ExtensionKind(uint8_t label) {
  switch (label) {
    case 0xF9: return TExtensionKind::GraphicControl;
    case 0xFE: return TExtensionKind::Comment;
    case 0x01: return TExtensionKind::PlainText;
    case 0xFF: return TExtensionKind::Application;
  }
  char code[3];
  std::snprintf(code, sizeof code, "%02X", label);
  throw EGifException(std::string("Unrecognized extension block.\r\nCode = $") + code);
}

std::unique_ptr<TExtension> ReadExtension(TGifSource& source, uint8_t label) {
  const TExtensionKind kind = ExtensionKind(label);
  auto extension = std::make_unique<TExtension>(kind);
  const size_t fixed = TExtension::FixedSize(kind);
  const ByteView bytes = source.Take(fixed);
  if (fixed != 0) std::memcpy(extension->Fixed(), bytes.Bytes(0, fixed), fixed);
  if (kind != TExtensionKind::GraphicControl) {
    // Data sub-blocks: a length byte and that many bytes, until a zero length.
    for (uint8_t length = source.Byte(); length != 0; length = source.Byte()) {
      const ByteView block = source.Take(length);
      extension->AddData(std::string(reinterpret_cast<const char*>(block.Bytes(0, length)), length));
    }
  }
  return extension;
}

}  // namespace

void TGifFile::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  std::vector<uint8_t> bytes(stream.Size());
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  TGifSource source{ByteView(bytes)};

  // Header, screen descriptor and global table read what is there; missing bytes read as 0.
  uint8_t head[13];
  source.ReadPadded(head, sizeof head);
  std::copy(head, head + 3, FSignature.begin());
  std::copy(head + 3, head + 6, FVersion.begin());
  if (!KnownVersion(FVersion)) throw EGifException("Gif Version must be 87a or 89a");
  FScreenWidth = static_cast<uint16_t>(head[6] | head[7] << 8);
  FScreenHeight = static_cast<uint16_t>(head[8] | head[9] << 8);
  FScreenFlags = head[10];
  FBackgroundColorIndex = head[11];
  FAspectRatio = head[12];
  UnpackScreenFlags();
  if (FHasGlobalColorTable) {
    source.ReadPadded(FGlobalColorTable->Triples(), 3 * static_cast<size_t>(FGlobalColorTable->Count()));
    FGlobalColorTable->TriplesToValues();
  }

  try {
    ReadBlocks(source);
  } catch (const ETruncatedGif&) {
    // A file cut short ends reading quietly with the images read so far.
  }
}

// Reads blocks until the trailer, the end of the file, or an introducer that is neither an
// extension nor an image, which ends reading quietly.
void TGifFile::ReadBlocks(TGifSource& source) {
  uint64_t pixelBudget = kMaxGifFilePixels;
  uint8_t introducer = source.Byte();
  while (introducer != kTrailer && !source.AtEnd()) {
    TExtensionList extensions = ReadExtensions(source, introducer);
    if (introducer != kImageSeparator) return;
    auto image = std::make_unique<TGifSubImage>(FGlobalColorTable->Count(), this);
    image->ApplyExtensions(std::move(extensions));
    image->ReadImage(source, pixelBudget);
    FSubImages.push_back(std::move(image));
    introducer = source.AtEnd() ? kTrailer : source.Byte();
  }
}

TExtensionList TGifFile::ReadExtensions(TGifSource& source, uint8_t& introducer) {
  TExtensionList extensions;
  while (introducer == kExtensionIntroducer) {
    const uint8_t label = source.Byte();
    extensions.push_back(ReadExtension(source, label));
    introducer = source.Byte();
  }
  return extensions;
}

}  // namespace pictrove
