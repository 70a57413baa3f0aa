#include "resource/png_search.h"

#include <cstring>

#include "resource/header_search.h"
#include "resource/png_icon.h"

namespace pictrove {

namespace {

constexpr uint32_t kMinSearchSide = 16;

bool IsIconShaped(const PngIconInfo& info) {
  return info.width == info.height && info.width >= kMinSearchSide && info.width <= kMaxPngIconSide;
}

}  // namespace

std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled) {
  std::vector<FoundPng> found;
  if (file.Size() < kPngSignatureText.size()) return found;
  const uint8_t* bytes = file.Bytes(0, file.Size());
  const auto first = static_cast<uint8_t>(kPngSignatureText[0]);
  size_t budget = PngDecodeBudget(file.Size());
  size_t at = 0;
  size_t checkAt = kCancelInterval;
  while (at + kPngSignatureText.size() <= file.Size()) {
    if (cancelled && at >= checkAt) {
      if (cancelled()) throw ECancel();
      checkAt = at + kCancelInterval;
    }
    const void* hit = std::memchr(bytes + at, first, file.Size() - at);
    if (hit == nullptr) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
    const ByteView rest = file.Sub(static_cast<int64_t>(at), file.Size() - at);
    const std::optional<PngIconInfo> info = ReadPngIconInfo(rest);
    if (info && IsIconShaped(*info)) {
      const std::optional<size_t> length = PngLengthThroughIend(rest);
      if (length && *length > budget) break;
      if (length && *length <= UINT32_MAX) {
        budget -= *length;
        if (IsReadablePngIcon(rest.Sub(0, *length))) {
          found.push_back({at, static_cast<uint32_t>(*length)});
          at += *length;
          continue;
        }
      }
    }
    ++at;
  }
  return found;
}

}  // namespace pictrove
