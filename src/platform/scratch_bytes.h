// Working memory that a thread keeps between uses: the header search's window, and a PNG
// decode's compressed stream and filtered rows. Searching or checking one small file after
// another then maps no fresh memory for each, which costs more than the work on a small file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pictrove {

// Bytes of a known size whose memory is not cleared first: one of the thread's kept buffers
// when one is free and the size is at most kKeptSize, else allocated for the borrower alone
// (so a use that starts inside another, from an event, gets bytes of its own). The thread
// keeps at most kKeptBuffers buffers of at most kKeptSize bytes each.
class TScratchBytes {
 public:
  // A 256 x 256 icon at 64 bits per pixel takes 513 KiB of filtered rows.
  static constexpr size_t kKeptSize = size_t{1} << 20;
  static constexpr size_t kKeptBuffers = 3;

  explicit TScratchBytes(size_t size);
  TScratchBytes(TScratchBytes&& other) noexcept;
  TScratchBytes& operator=(TScratchBytes&&) = delete;
  TScratchBytes(const TScratchBytes&) = delete;
  TScratchBytes& operator=(const TScratchBytes&) = delete;
  ~TScratchBytes();

  uint8_t* Data() const { return FData; }
  size_t Size() const { return FSize; }
  std::span<uint8_t> Span() const { return {FData, FSize}; }

 private:
  std::unique_ptr<uint8_t[]> FOwn;
  uint8_t* FData = nullptr;
  size_t FSize = 0;
  int FKept = -1;  // the thread's kept buffer lent, given back on destruction; -1 for own bytes
};

}  // namespace pictrove
