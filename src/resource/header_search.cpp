#include "resource/header_search.h"

#include <algorithm>

#include "platform/word_search.h"
#include "resource/dll_image.h"
#include "resource/png_search.h"

namespace pictrove {

namespace {

// The bytes asked of the source at a time: enough for a word or a signature to be told.
constexpr size_t kLookAhead = 64;

constexpr std::array<uint8_t, 4> SignatureStart() {
  return {static_cast<uint8_t>(kPngSignatureText[0]), static_cast<uint8_t>(kPngSignatureText[1]),
          static_cast<uint8_t>(kPngSignatureText[2]), static_cast<uint8_t>(kPngSignatureText[3])};
}

// One pass's course: the scan position, and for each search whether it is still on and the
// first position it looks at, past the last image it took.
class ImagePass {
 public:
  ImagePass(IScanSource& source, const ImageSearch& search, const std::function<bool()>& cancelled)
      : source_(source),
        search_(search),
        cancelled_(cancelled),
        bitmaps_(static_cast<bool>(search.takeBitmap)),
        pngs_(static_cast<bool>(search.takePng)),
        candidates_(source),
        checkAt_(cancelled ? kCancelInterval : UINT64_MAX) {}

  void Run() {
    while (bitmaps_ || pngs_) {
      // Nothing before the first position a search that is still on looks at is wanted.
      pos_ = std::max(pos_, std::min(bitmaps_ ? bitmapFrom_ : UINT64_MAX, pngs_ ? pngFrom_ : UINT64_MAX));
      if (cancelled_ && pos_ >= checkAt_) {
        if (cancelled_()) throw ECancel();
        checkAt_ = pos_ + kCancelInterval;
      }
      // Neither a header nor a signature starts with a zero byte, so runs of zeros may be
      // passed over.
      pos_ = source_.SkipTo(pos_);
      const ByteView bytes = source_.From(pos_, kLookAhead, true);
      if (bytes.Empty()) return;
      // Up to the next cancel check, and to where a search that stepped over an image looks
      // again: before that, only the other search looks. A word cut by the end of bytes that
      // more are to follow is looked at again with them.
      const size_t whole = bytes.Size() < kLookAhead ? bytes.Size() : bytes.Size() - 3;
      size_t span = static_cast<size_t>(std::min<uint64_t>(whole, checkAt_ - pos_));
      TWordOrBytes what;
      what.findWord = bitmaps_;
      what.word = kInfoHeaderSize;
      what.wordPhase = static_cast<size_t>((4 - pos_ % 4) % 4);
      what.findBytes = pngs_;
      what.bytes = SignatureStart();
      if (bitmaps_ && bitmapFrom_ > pos_) {
        what.findWord = false;
        span = static_cast<size_t>(std::min<uint64_t>(span, bitmapFrom_ - pos_));
      }
      if (pngs_ && pngFrom_ > pos_) {
        what.findBytes = false;
        span = static_cast<size_t>(std::min<uint64_t>(span, pngFrom_ - pos_));
      }
      const size_t at = FindWordOrBytes(bytes.Bytes(0, bytes.Size()), bytes.Size(), span, what);
      if (at == kNoWord) {
        pos_ += span;
        continue;
      }
      const uint64_t found = pos_ + at;
      const bool word = what.findWord && found % 4 == 0 && bytes.Size() - at >= 4 &&
                        bytes.U32(static_cast<int64_t>(at)) == kInfoHeaderSize;
      pos_ = found + 1;
      if (word) {
        TakeHeader(found);
      } else {
        TakePng(found);
      }
    }
  }

 private:
  // A value 40 whose 40-byte header is not acceptable is stepped over; one with fewer than 40
  // bytes after it ends the bitmap search.
  void TakeHeader(uint64_t at) {
    uint64_t from = at;
    const ByteView header = source_.From(from, kInfoHeaderSize, false);
    if (header.Size() < kInfoHeaderSize) {
      bitmaps_ = false;
      return;
    }
    if (!IsAcceptableIconHeader(header.Sub(0, kInfoHeaderSize))) return;
    const auto length = static_cast<size_t>(DibSize(header.Sub(0, kInfoHeaderSize)));
    if (search_.takeBitmap(at, length)) {
      bitmapFrom_ = at + length;
    } else {
      bitmaps_ = false;
    }
  }

  void TakePng(uint64_t at) {
    switch (candidates_.Judge(at, png_)) {
      case PngCandidate::Image:
        pngFrom_ = at + png_.size();
        search_.takePng(at, std::move(png_));
        png_ = {};
        break;
      case PngCandidate::NotImage: break;
      case PngCandidate::End: pngs_ = false; break;
    }
  }

  IScanSource& source_;
  const ImageSearch& search_;
  const std::function<bool()>& cancelled_;
  bool bitmaps_;
  bool pngs_;
  PngCandidates candidates_;
  std::vector<uint8_t> png_;
  uint64_t pos_ = 0;
  uint64_t bitmapFrom_ = 0;
  uint64_t pngFrom_ = 0;
  uint64_t checkAt_;
};

}  // namespace

void SearchImages(IScanSource& source, const ImageSearch& search, const std::function<bool()>& cancelled) {
  ImagePass(source, search, cancelled).Run();
}

std::vector<FoundImage> SearchIconImages(IScanSource& source, const std::function<bool()>& cancelled) {
  std::vector<FoundImage> found;
  ImageSearch search;
  search.takeBitmap = [&](uint64_t position, size_t length) {
    std::vector<uint8_t> bytes;
    if (!CopyFromScan(source, position, length, bytes, cancelled)) return false;
    found.push_back({position, std::move(bytes)});
    return true;
  };
  SearchImages(source, search, cancelled);
  return found;
}

}  // namespace pictrove
