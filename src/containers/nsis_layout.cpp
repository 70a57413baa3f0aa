#include "containers/nsis_layout.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "containers/source_bytes.h"

namespace pictrove::containers {

namespace {

constexpr uint32_t kSignature = 0xDEADBEEF;
constexpr char kNullsoft[] = "NullsoftInst";
constexpr uint32_t kFlagsKnown = 0xF;
constexpr uint32_t kFlagNoCrc = 4;
constexpr uint32_t kFlagForceCrc = 8;
constexpr uint32_t kFirstHeaderSize = 28;
constexpr uint64_t kAlignment = 512;
// How far after the sections the first header is looked for: makensis puts it right there (a signed
// installer keeps its signature at the end, not before the data).
constexpr uint64_t kSearchReach = uint64_t{1} << 20;
constexpr size_t kWindow = 64 * 1024;
constexpr uint32_t kCompressed = 0x80000000u;

// LZMA's properties as NSIS writes them: lc=3 lp=0 pb=2 (0x5D), a dictionary below 2 GiB, and the
// range coder's first byte, always 0.
bool IsLzma(const unsigned char* p, size_t size) {
  return size >= 7 && p[0] == 0x5D && p[1] == 0 && p[2] == 0 && p[5] == 0 && (p[6] & 0x80) == 0;
}

// NSIS's bzip2 starts with its block marker and the first byte of a block's origin pointer, which
// is below 900000.
bool IsBzip2(const unsigned char* p, size_t size) { return size >= 2 && p[0] == 0x31 && p[1] < 14; }

}  // namespace

std::optional<NsisFirstHeader> FindNsisFirstHeader(pictrove_source& source, uint64_t imageEnd) {
  const uint64_t size = source.api->length(&source);
  const uint64_t from = std::max<uint64_t>((imageEnd + kAlignment - 1) / kAlignment * kAlignment, kAlignment);
  const uint64_t last = std::min(size, from + kSearchReach);
  std::vector<unsigned char> window(kWindow);
  for (uint64_t start = from; start + kFirstHeaderSize <= last; start += kWindow) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(kWindow, last - start));
    const int64_t got = source.api->read_at(&source, start, window.data(), want);
    if (got <= 0) return std::nullopt;
    for (size_t into = 0; into + kFirstHeaderSize <= static_cast<size_t>(got); into += kAlignment) {
      const unsigned char* bytes = window.data() + into;
      if (LoadLe32(bytes + 4) != kSignature || std::memcmp(bytes + 8, kNullsoft, 12) != 0) continue;
      const uint64_t at = start + into;
      NsisFirstHeader first;
      first.offset = at;
      first.flags = LoadLe32(bytes);
      first.headerSize = LoadLe32(bytes + 20);
      const uint32_t following = LoadLe32(bytes + 24);
      if ((first.flags & ~kFlagsKnown) != 0 || following < kFirstHeaderSize) continue;
      first.hasCrc = (first.flags & kFlagNoCrc) == 0 || (first.flags & kFlagForceCrc) != 0;
      if (first.hasCrc && following < kFirstHeaderSize + 4) continue;
      first.dataEnd = at + following - (first.hasCrc ? 4 : 0);
      if (following > size - at) {  // cut short: what there is is read, its CRC-32 is gone
        first.cut = true;
        first.hasCrc = false;
        first.dataEnd = size;
      }
      return first;
    }
  }
  return std::nullopt;
}

bool NsisCrcMatches(pictrove_source& source, const NsisFirstHeader& first, int64_t& failure) {
  std::vector<unsigned char> buffer(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t at = kAlignment; at < first.dataEnd;) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), first.dataEnd - at));
    const int64_t got = source.api->read_at(&source, at, buffer.data(), want);
    if (got <= 0) {
      failure = got < 0 ? got : int64_t{PICTROVE_SOURCE_FAILED};
      return false;
    }
    crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
    at += static_cast<uint64_t>(got);
  }
  unsigned char stated[4];
  if (source.api->read_at(&source, first.dataEnd, stated, sizeof stated) != 4) {
    failure = PICTROVE_SOURCE_FAILED;
    return false;
  }
  return static_cast<uint32_t>(crc) == LoadLe32(stated);
}

int64_t SourceStream::Fill(unsigned char* buffer, size_t size) {
  if (position_ >= end_) return 0;
  const auto want = static_cast<size_t>(std::min<uint64_t>(size, end_ - position_));
  const int64_t got = source_.api->read_at(&source_, position_, buffer, want);
  if (got < 0) return got;
  if (got == 0) return PICTROVE_SOURCE_FAILED;  // the source is shorter than it said
  position_ += static_cast<uint64_t>(got);
  return got;
}

std::vector<NsisCompression> NsisCompressionCandidates(const unsigned char* start, size_t size,
                                                       const NsisFirstHeader& first) {
  std::vector<NsisCompression> candidates;
  const uint32_t length = size >= 4 ? LoadLe32(start) : 0;
  const bool apart = (length & kCompressed) != 0;
  const unsigned char* after = start + std::min<size_t>(size, 4);
  const size_t afterSize = size - std::min<size_t>(size, 4);
  if (IsLzma(start, size)) candidates.push_back({PullMethod::Lzma, false, true});
  if (size > 1 && start[0] <= 1 && IsLzma(start + 1, size - 1))
    candidates.push_back({PullMethod::Lzma, start[0] == 1, true});
  if (apart && IsLzma(after, afterSize)) candidates.push_back({PullMethod::Lzma, false, false});
  if (apart && afterSize > 1 && after[0] <= 1 && IsLzma(after + 1, afterSize - 1)) {
    candidates.push_back({PullMethod::Lzma, after[0] == 1, false});
  }
  if (IsBzip2(start, size)) candidates.push_back({PullMethod::NsisBzip2, false, true});
  if (apart && IsBzip2(after, afterSize)) candidates.push_back({PullMethod::NsisBzip2, false, false});
  if (apart) candidates.push_back({PullMethod::RawDeflate, false, false});
  candidates.push_back({PullMethod::RawDeflate, false, true});
  // A header block stored as it is: its length without the compressed bit. The data blocks'
  // compression is then told by the first of them that is compressed.
  if (length == first.headerSize) candidates.push_back({PullMethod::RawDeflate, false, false, true});
  return candidates;
}

}  // namespace pictrove::containers
