#include "resource/png_search.h"

#include <algorithm>
#include <cstring>

#include "resource/png_icon.h"

namespace pictrove {

namespace {

constexpr uint32_t kMinSearchSide = 16;
// Signature and IHDR chunk: what tells a candidate.
constexpr size_t kHeadSize = 33;

bool IsIconShaped(const PngIconInfo& info) {
  return info.width == info.height && info.width >= kMinSearchSide && info.width <= kMaxPngIconSide;
}

}  // namespace

std::vector<FoundPngImage> SearchPngImages(IScanSource& source, uint64_t size, const ReadBytesAt& readAt,
                                           const std::function<bool()>& cancelled) {
  std::vector<FoundPngImage> found;
  const auto first = static_cast<uint8_t>(kPngSignatureText[0]);
  size_t budget = PngDecodeBudget(static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX)));
  uint64_t pos = 0;
  uint64_t checkAt = cancelled ? kCancelInterval : UINT64_MAX;
  for (;;) {
    if (cancelled && pos >= checkAt) {
      if (cancelled()) throw ECancel();
      checkAt = pos + kCancelInterval;
    }
    // No signature starts with a zero byte, so runs of zeros may be passed over.
    const ByteView bytes = source.From(pos, kHeadSize, true);
    if (bytes.Size() < kPngSignatureText.size()) break;
    const auto scanned = static_cast<size_t>(std::min<uint64_t>(bytes.Size(), checkAt - pos));
    // The next whole signature starting in the scanned bytes, or else a first byte too near
    // the view's end to tell. The first byte alone is common (an x86 instruction byte), so
    // the whole signature is searched for.
    const uint8_t* view = bytes.Bytes(0, bytes.Size());
    const size_t signature = kPngSignatureText.size();
    const size_t searched = std::min(bytes.Size(), scanned + signature - 1);
    size_t hit = scanned;
    if (const void* found = memmem(view, searched, kPngSignatureText.data(), signature)) {
      hit = static_cast<size_t>(static_cast<const uint8_t*>(found) - view);
    } else {
      for (size_t i = searched >= signature ? searched - signature + 1 : 0; i < scanned; ++i)
        if (view[i] == first) {
          hit = i;
          break;
        }
    }
    if (hit == scanned) {
      pos += scanned;
      continue;
    }
    const uint64_t at = pos + hit;
    pos = at;
    const ByteView head = source.From(pos, kHeadSize, false);
    if (head.Size() < kPngSignatureText.size()) break;
    const std::optional<PngIconInfo> info = ReadPngIconInfo(head);
    // A file that grew while it was read holds more than `size`; the search ends at `size`.
    if (at >= size) break;
    if (info && IsIconShaped(*info)) {
      const std::optional<uint64_t> length =
          PngLengthThroughIend(size - at, [&](uint64_t offset, uint8_t* buffer, size_t count) {
            return readAt(at + offset, buffer, count);
          });
      if (length && *length > budget) break;
      if (length && *length <= UINT32_MAX) {
        budget -= static_cast<size_t>(*length);
        std::vector<uint8_t> png(static_cast<size_t>(*length));
        if (readAt(at, png.data(), png.size()) == png.size() && IsReadablePngIcon(ByteView(png))) {
          found.push_back({at, std::move(png)});
          pos = source.SkipTo(at + *length);
          continue;
        }
      }
    }
    ++pos;
  }
  return found;
}

std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled) {
  MemoryScanSource source(file);
  const auto readAt = [file](uint64_t offset, uint8_t* buffer, size_t count) {
    return file.CopyAt(offset, buffer, count);
  };
  std::vector<FoundPng> found;
  for (const FoundPngImage& image : SearchPngImages(source, file.Size(), readAt, cancelled)) {
    found.push_back({static_cast<size_t>(image.position), static_cast<uint32_t>(image.bytes.size())});
  }
  return found;
}

}  // namespace pictrove
