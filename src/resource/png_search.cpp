/*
 * Decides, signature by signature, whether a PNG in the scanned file is an icon-shaped image, and
 * collects the images found. PngCandidates keeps the file's size and a shrinking decode budget
 * across the Judge calls of one search. SearchPngImages hands SearchImages a callback that gathers
 * each image with its position, and the in-memory overload keeps only positions and lengths.
 */
#include "resource/png_search.h"

#include <algorithm>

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

PngCandidates::PngCandidates(IScanSource& source)
    : source_(source),
      size_(source.SizeHint()),
      budget_(PngDecodeBudget(static_cast<size_t>(std::min<uint64_t>(size_, SIZE_MAX)))) {}

PngCandidate PngCandidates::Judge(uint64_t at, std::vector<uint8_t>& png) {
  uint64_t from = at;
  const ByteView head = source_.From(from, kHeadSize, false);
  // Fewer bytes left than a signature means no signature can start here or later.
  if (head.Size() < kPngSignatureText.size()) return PngCandidate::End;
  const std::optional<PngIconInfo> info = ReadPngIconInfo(head);
  // Tested before `size_ - at` below, which would wrap for a position past the recorded size.
  if (at >= size_) return PngCandidate::End;
  if (!info || !IsIconShaped(*info)) return PngCandidate::NotImage;
  const std::optional<uint64_t> length =
      PngLengthThroughIend(size_ - at, [this, at](uint64_t offset, uint8_t* buffer, size_t count) {
        return source_.ReadAt(at + offset, buffer, count);
      });
  // Every walked candidate's length is charged to the budget, whether or not it then decodes. Once
  // a length exceeds what is left, the search ends. Example: a 10 MiB file allows 21 MiB of
  // candidates.
  if (length && *length > budget_) return PngCandidate::End;
  if (!length || *length > UINT32_MAX) return PngCandidate::NotImage;
  const auto bytes = static_cast<size_t>(*length);
  budget_ -= bytes;
  // An image that fits the window is checked where it lies and copied only when it is one.
  if (bytes <= source_.Capacity()) {
    const ByteView data = source_.From(from, bytes, false);
    if (data.Size() < bytes || !IsReadablePngIcon(data.Sub(0, bytes))) return PngCandidate::NotImage;
    png.clear();
    PutBytes(png, data.Sub(0, bytes));
    return PngCandidate::Image;
  }
  png.resize(bytes);
  if (source_.ReadAt(at, png.data(), bytes) != bytes || !IsReadablePngIcon(ByteView(png))) return PngCandidate::NotImage;
  return PngCandidate::Image;
}

std::vector<FoundImage> SearchPngImages(IScanSource& source, const std::function<bool()>& cancelled) {
  std::vector<FoundImage> found;
  ImageSearch search;
  search.takePng = [&found](uint64_t position, std::vector<uint8_t> png) {
    found.push_back({position, std::move(png)});
  };
  SearchImages(source, search, cancelled);
  return found;
}

std::vector<FoundPng> SearchPngImages(ByteView file, const std::function<bool()>& cancelled) {
  MemoryScanSource source(file);
  std::vector<FoundPng> found;
  for (const FoundImage& image : SearchPngImages(source, cancelled)) {
    found.push_back({static_cast<size_t>(image.position), static_cast<uint32_t>(image.bytes.size())});
  }
  return found;
}

}  // namespace pictrove
