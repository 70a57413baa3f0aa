// Where an NSIS installer keeps its data, and how it is compressed. After the installer's stub (a
// program) comes, on a 512-byte boundary, the first header: flags, the signatures 0xDEADBEEF and
// "NullsoftInst", the size of the header block and of all that follows the first header. Then
// either one compressed stream holding the header block and every data block ("solid"), or the
// header block and each data block compressed apart, each behind its length (bit 31: compressed). A
// CRC-32 of the bytes from offset 512 on closes the data unless the flags say there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "containers/container_api.h"
#include "containers/pull_decoders.h"

namespace pictrove::containers {

// The largest header block read.
inline constexpr uint32_t kNsisMaxHeader = 64u << 20;

struct NsisFirstHeader {
  uint64_t offset = 0;  // in the installer: the stub is what comes before
  uint32_t flags = 0;
  uint32_t headerSize = 0;
  uint64_t dataEnd = 0;  // the end of the data, before the CRC-32
  bool hasCrc = false;
  bool cut = false;  // the file ends before the data does
};

// The first header of the program `source`, looked for from the end of its sections on; none when
// it has none. `imageEnd` is where the program's sections end.
std::optional<NsisFirstHeader> FindNsisFirstHeader(pictrove_source& source, uint64_t imageEnd);

// False when the installer's CRC-32 does not match its bytes; `failure` is set when they cannot be
// read (a cancel, an I/O error).
bool NsisCrcMatches(pictrove_source& source, const NsisFirstHeader& first, int64_t& failure);

struct NsisCompression {
  PullMethod method = PullMethod::RawDeflate;
  bool x86 = false;  // LZMA with the x86 filter's flag byte
  bool solid = false;
  bool headerStored = false;  // apart only: the header block is not compressed
};

// Sequential reads of the source over [offset, end): the input of a decoder.
class SourceStream {
 public:
  SourceStream(pictrove_source& source, uint64_t offset, uint64_t end)
      : source_(source), position_(offset), end_(end) {}
  // A count, 0 at the end, or PICTROVE_SOURCE_* when the source failed.
  int64_t Fill(unsigned char* buffer, size_t size);
  uint64_t Position() const { return position_; }

 private:
  pictrove_source& source_;
  uint64_t position_;
  uint64_t end_;
};

// The compressions the bytes after the first header may be, most likely first, as 7-Zip tells them
// apart by those bytes; the caller tries each until the header block decodes to its size.
std::vector<NsisCompression> NsisCompressionCandidates(const unsigned char* start, size_t size,
                                                       const NsisFirstHeader& first);

}  // namespace pictrove::containers
