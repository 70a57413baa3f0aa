// The bytes the header search reads: a file's bytes in memory, or a file read front to back
// through a window, so that a file of any size is searched in bounded memory; both give the
// same images.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/byte_view.h"
#include "platform/file_reader.h"
#include "platform/scratch_bytes.h"

namespace pictrove {

class IScanSource {
 public:
  virtual ~IScanSource() = default;
  // The bytes from `offset` on that are at hand: at least `need` of them (up to Capacity)
  // unless the file ends first. `offset` never goes back between calls. With `skipZeros`, the
  // source may move `offset` forward (to a multiple of 4) over bytes known to be zero.
  virtual ByteView From(uint64_t& offset, size_t need, bool skipZeros) = 0;
  // Moves on to `offset`, at or after the last From's, without looking at the bytes passed
  // over. Returns where the next From may start: `offset`, or further on over bytes known to
  // be zero.
  virtual uint64_t SkipTo(uint64_t offset) = 0;
  // Reads up to `count` bytes at any `offset` into `buffer`, fewer only where the file ends,
  // without moving on: for bytes ahead of the scan or behind it.
  virtual size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) = 0;
  // The most bytes one From can hold.
  virtual size_t Capacity() const = 0;
  // The file's size when it was opened; it may change while it is read.
  virtual uint64_t SizeHint() const = 0;
};

class MemoryScanSource : public IScanSource {
 public:
  explicit MemoryScanSource(ByteView bytes) : bytes_(bytes) {}
  ByteView From(uint64_t& offset, size_t need, bool skipZeros) override;
  uint64_t SkipTo(uint64_t offset) override { return offset; }
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override {
    return bytes_.CopyAt(offset, buffer, count);
  }
  size_t Capacity() const override { return SIZE_MAX; }
  uint64_t SizeHint() const override { return bytes_.Size(); }

 private:
  ByteView bytes_;
};

// A file read into one reused window. The window is small enough to stay in the processor's
// cache while it is searched; reads go straight from the page cache into it. A small file
// gets a window of its own size, and the thread keeps the window's memory for the next file,
// so that many small files cost no large buffers.
class FileScanSource : public IScanSource {
 public:
  static constexpr size_t kWindowSize = size_t{256} << 10;
  explicit FileScanSource(TFileReader& reader, size_t windowSize = kWindowSize);
  ByteView From(uint64_t& offset, size_t need, bool skipZeros) override;
  uint64_t SkipTo(uint64_t offset) override;
  size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override;
  size_t Capacity() const override { return capacity_; }
  uint64_t SizeHint() const override { return reader_.SizeHint(); }

 private:
  TFileReader& reader_;
  size_t capacity_;
  TScratchBytes window_;  // not cleared: only bytes read into it are looked at
  uint64_t base_ = 0;  // file offset of window_[0]
  size_t size_ = 0;    // bytes held; the reader stands at base_ + size_
  bool ended_ = false;  // a read found the end of the file
};

// How often a search asks whether to stop: every this many bytes searched or copied.
constexpr uint64_t kCancelInterval = uint64_t{4} << 20;

// Appends the `length` bytes at `offset` (at or after the last From's) to `out`: through the
// window when they fit in it, else read where they lie, a piece at a time, growing with what
// really arrives, so that a length claiming more than the file holds costs no more than the
// file. `cancelled`, when set, is asked after every few MiB; when it answers true the copy
// raises ECancel. False when the file ends first.
bool CopyFromScan(IScanSource& source, uint64_t offset, size_t length, std::vector<uint8_t>& out,
                  const std::function<bool()>& cancelled = {});

}  // namespace pictrove
