// The header search: the scan of a file's bytes at 4-aligned offsets for icon-shaped bitmap
// info headers. It runs over bytes in memory or over a file read through a window, so that a
// file of any size is searched in bounded memory; both give the same images.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/byte_view.h"
#include "platform/file_reader.h"

namespace pictrove {

// The bytes the scan reads, front to back.
class IScanSource {
 public:
  virtual ~IScanSource() = default;
  // The bytes from `offset` on that are at hand: at least `need` of them unless the file ends
  // first. `offset` never goes back between calls. With `skipZeros`, the source may move
  // `offset` forward (to a multiple of 4) over bytes known to be zero.
  virtual ByteView From(uint64_t& offset, size_t need, bool skipZeros) = 0;
  // Appends the `length` bytes at `offset` (at hand since the last From) to `out`; false when
  // the file ends first.
  virtual bool CopyOut(uint64_t offset, size_t length, std::vector<uint8_t>& out) = 0;
  // Moves on to `offset`, at or after the last From's, without looking at the bytes passed
  // over. Returns where the next From may start: `offset`, or further on over bytes known to
  // be zero.
  virtual uint64_t SkipTo(uint64_t offset) = 0;
};

class MemoryScanSource : public IScanSource {
 public:
  explicit MemoryScanSource(ByteView bytes) : bytes_(bytes) {}
  ByteView From(uint64_t& offset, size_t need, bool skipZeros) override;
  bool CopyOut(uint64_t offset, size_t length, std::vector<uint8_t>& out) override;
  uint64_t SkipTo(uint64_t offset) override { return offset; }

 private:
  ByteView bytes_;
};

// A file read into one reused window. The window is small enough to stay in the processor's
// cache while it is searched; reads go straight from the page cache into it. A small file
// gets a window of its own size, so that many small files cost no large buffers.
class FileScanSource : public IScanSource {
 public:
  static constexpr size_t kWindowSize = size_t{256} << 10;
  explicit FileScanSource(TFileReader& reader, size_t windowSize = kWindowSize);
  ByteView From(uint64_t& offset, size_t need, bool skipZeros) override;
  bool CopyOut(uint64_t offset, size_t length, std::vector<uint8_t>& out) override;
  uint64_t SkipTo(uint64_t offset) override;

 private:
  TFileReader& reader_;
  std::unique_ptr<uint8_t[]> window_;  // not cleared: only bytes read into it are looked at
  size_t capacity_;
  uint64_t base_ = 0;  // file offset of window_[0]
  size_t size_ = 0;    // bytes held; the reader stands at base_ + size_
  bool ended_ = false;  // a read found the end of the file
};

// How often the scan asks whether to stop: every this many bytes searched.
constexpr uint64_t kCancelInterval = uint64_t{4} << 20;

// Calls `take` (position, length) for every image found, in file order. `take` returns false
// when the image runs past the end of the file, which ends the search. `cancelled`, when set,
// is asked every kCancelInterval bytes; when it answers true the search raises ECancel.
void ScanIconHeaders(IScanSource& source, const std::function<bool(uint64_t, size_t)>& take,
                     const std::function<bool()>& cancelled = {});

// An image found in a file: its position and its bytes.
struct FoundImage {
  uint64_t position;
  std::vector<uint8_t> bytes;
};

// The images the header search finds in the file `source` reads.
std::vector<FoundImage> SearchIconImages(IScanSource& source, const std::function<bool()>& cancelled = {});

}  // namespace pictrove
