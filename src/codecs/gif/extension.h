// Extension blocks as read from a GIF file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pictrove {

enum class TExtensionKind : uint8_t {
  GraphicControl = 0,  // label 0xF9
  PlainText = 1,       // label 0x01
  Application = 2,     // label 0xFF
  Comment = 3,         // label 0xFE
};

class TExtension {
 public:
  explicit TExtension(TExtensionKind kind) : FKind(kind) {}

  TExtensionKind Kind() const { return FKind; }

  // The fixed part, starting with its block size byte: graphic control 6 bytes (size, packed
  // byte, delay, transparent colour index, terminator), plain text 13, application 12;
  // a comment has none.
  static size_t FixedSize(TExtensionKind kind);
  const uint8_t* Fixed() const { return FFixed.data(); }
  uint8_t* Fixed() { return FFixed.data(); }

  // Graphic control fields.
  uint8_t Packed() const { return FFixed[1]; }
  uint16_t Delay() const { return static_cast<uint16_t>(FFixed[2] | FFixed[3] << 8); }
  uint8_t TransparentIndex() const { return FFixed[4]; }

  // The data sub-blocks of a comment, plain text or application extension, one string each.
  const std::vector<std::string>& Data() const { return FData; }
  void AddData(std::string block) { FData.push_back(std::move(block)); }

 private:
  TExtensionKind FKind;
  std::array<uint8_t, 13> FFixed{};
  std::vector<std::string> FData;
};

// The extensions that preceded an image, in file order. Owns its items.
using TExtensionList = std::vector<std::unique_ptr<TExtension>>;

}  // namespace pictrove
