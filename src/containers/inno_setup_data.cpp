/*
 * Finds where an Inno Setup installer keeps its setup data, and reads that data's blocks.
 * FindInnoOffsets scans the start of the program image in overlapping windows for the table id,
 * and accepts the first table whose version and CRC-32 check out and whose offsets lie inside the
 * file. ReadInnoBlock checks a 9-byte header, joins the block's CRC-checked pieces, and
 * decompresses them with LZMA when the header's flag asks for it. It moves the caller's position
 * past the block, so two calls in a row read the two blocks.
 */
#include "containers/inno_setup_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "containers/embedded_archive.h"
#include "containers/pull_decoders.h"
#include "containers/source_bytes.h"

namespace pictrove::containers {

namespace {

// The offset table's id for the setup programs of Inno Setup 5.1.5 on, and the table's version.
constexpr unsigned char kTableId[12] = {'r', 'D', 'l', 'P', 't', 'S', 0xCD, 0xE6, 0xD7, 0x7B, 0x0B, 0x2A};
constexpr uint32_t kTableVersion = 1;
// id, version, total size, setup program's offset, size and CRC-32, setup-0, setup-1, table CRC-32.
constexpr size_t kTableSize = 12 + 8 * 4;
// How far into the setup program's image the table is looked for: it is among its resources.
constexpr uint64_t kTableReach = uint64_t{32} << 20;
constexpr size_t kWindow = 64 * 1024;
constexpr size_t kPiece = 4096;

bool ReadExactly(pictrove_source& source, uint64_t at, unsigned char* out, size_t size) {
  return source.api->read_at(&source, at, out, size) == static_cast<int64_t>(size);
}

// The table at `bytes` (kTableSize of them), when its version and CRC-32 check out.
std::optional<InnoOffsets> TableAt(const unsigned char* bytes, uint64_t fileSize) {
  // The version is at byte 12, setup-0 at 32 and setup-1 at 36, and a CRC-32 over the first 40
  // bytes fills the last four.
  if (LoadLe32(bytes + 12) != kTableVersion || Crc32(bytes, kTableSize - 4) != LoadLe32(bytes + kTableSize - 4)) {
    return std::nullopt;
  }
  InnoOffsets offsets;
  offsets.setupData = LoadLe32(bytes + 32);
  offsets.fileData = LoadLe32(bytes + 36);
  // A setup-1 of 0, which means the data is in slices, passes this check.
  if (offsets.setupData >= fileSize || offsets.fileData >= fileSize) return std::nullopt;
  return offsets;
}

}  // namespace

std::optional<InnoOffsets> FindInnoOffsets(pictrove_source& source) {
  const uint64_t size = source.api->length(&source);
  const std::optional<uint64_t> imageEnd = ProgramImageEnd(source);
  if (!imageEnd) return std::nullopt;
  // The scan stops at the smallest of the file size, the image end and 32 MiB.
  const uint64_t reach = std::min({size, *imageEnd, kTableReach});
  // The window runs kTableSize bytes past kWindow, so a table that starts within the first kWindow
  // bytes is read whole.
  std::vector<unsigned char> window(kWindow + kTableSize);
  for (uint64_t start = 0; start < reach; start += kWindow) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(window.size(), size - start));
    const int64_t got = source.api->read_at(&source, start, window.data(), want);
    if (got <= 0) return std::nullopt;
    const auto end = window.begin() + got;
    // Every match is tried, so a stray id that fails the version or CRC check does not end the
    // search.
    for (auto at = window.begin(); (at = std::search(at, end, kTableId, kTableId + sizeof kTableId)) != end; ++at) {
      if (end - at < static_cast<ptrdiff_t>(kTableSize)) break;  // the next window holds it whole
      if (std::optional<InnoOffsets> offsets = TableAt(&*at, size)) return offsets;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadInnoBlock(pictrove_source& source, uint64_t& at, std::string& error) {
  unsigned char header[9];
  if (!ReadExactly(source, at, header, sizeof header)) {
    error = "the installer's setup data is cut short";
    return std::nullopt;
  }
  // The first four header bytes are a CRC-32 over the next five: the stored size and the
  // compressed flag.
  if (Crc32(header + 4, 5) != LoadLe32(header)) {
    error = "the installer's setup data is damaged (a block's CRC-32 does not match)";
    return std::nullopt;
  }
  const uint32_t stored = LoadLe32(header + 4);
  const bool compressed = header[8] != 0;
  if (stored > kInnoMaxBlock) {
    error = "a block of the installer's setup data is larger than 64 MiB";
    return std::nullopt;
  }
  // The pieces' bytes, each piece's CRC-32 checked.
  std::vector<uint8_t> joined;
  joined.reserve(stored);
  std::vector<unsigned char> piece(4 + kPiece);
  uint64_t from = at + sizeof header;
  // Each piece is 4 CRC bytes and then up to 4096 data bytes. For example, stored 5000 gives
  // pieces of 4100 and 900 bytes, which join to 4992 data bytes.
  for (uint64_t left = stored; left != 0;) {
    // A piece of four bytes or fewer would hold only its CRC, or not even that.
    if (left <= 4) {
      error = "a block of the installer's setup data is damaged";
      return std::nullopt;
    }
    const auto size = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    if (!ReadExactly(source, from, piece.data(), size)) {
      error = "the installer's setup data is cut short";
      return std::nullopt;
    }
    if (Crc32(piece.data() + 4, size - 4) != LoadLe32(piece.data())) {
      error = "the installer's setup data is damaged (a CRC-32 does not match)";
      return std::nullopt;
    }
    joined.insert(joined.end(), piece.begin() + 4, piece.begin() + static_cast<ptrdiff_t>(size));
    from += size;
    left -= size;
  }
  // `at` moves past the stored bytes before decoding starts.
  at = from;
  if (!compressed) return joined;

  size_t given = 0;
  // Hands the joined bytes to the decoder, and returns 0 once they are used up.
  NsisFill fill = [&joined, &given](unsigned char* buffer, size_t size) -> int64_t {
    const size_t count = std::min(size, joined.size() - given);
    std::memcpy(buffer, joined.data() + given, count);
    given += count;
    return static_cast<int64_t>(count);
  };
  std::unique_ptr<PullDecoder> decoder = MakePullDecoder(PullMethod::Lzma, false, std::move(fill), error);
  if (decoder == nullptr) return std::nullopt;
  std::vector<uint8_t> block;
  for (;;) {
    const size_t old = block.size();
    // The output grows 64 KiB at a time, and is rejected once it already holds more than 64 MiB
    // before the next read.
    if (old > kInnoMaxBlock) {
      error = "a block of the installer's setup data is larger than 64 MiB";
      return std::nullopt;
    }
    block.resize(old + 65536);
    const int64_t got = decoder->Read(block.data() + old, 65536);
    if (got < 0) {
      error = std::string("the installer's setup data cannot be decoded: ") + decoder->Error();
      return std::nullopt;
    }
    block.resize(old + static_cast<size_t>(got));
    if (got == 0) return block;
  }
}

}  // namespace pictrove::containers
