// The setup headers of Inno Setup installers, from setup data version 5.5.0 to 6.1.x: the setup
// header, the file entries (what goes where) and the file location entries (where each file's
// bytes are in the data chunks). The loader's two compressed blocks are decompressed elsewhere;
// this reads their bytes, which come from the installer and are trusted in nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::containers {

struct InnoVersion {
  uint32_t number = 0;   // a.b.c.d as a*1000000 + b*10000 + c*100 + d: 6.0.0 -> 6000000, 5.5.7 -> 5050700
  bool unicode = false;  // "(u)" in the id
};

// The version the 64-byte id at the start of setup-0 names ("Inno Setup Setup Data (6.0.0) (u)", "Inno Setup
// Setup Data (5.5.7)"); none when the text is not one; known=false when it is one outside the versions read.
std::optional<InnoVersion> ParseInnoVersion(const unsigned char* id, size_t size, bool& known);

enum class InnoCompression { Stored, Zlib, Bzip2, Lzma1, Lzma2 };

struct InnoFile {
  std::string destination;  // as stored, UTF-8 (e.g. "{app}\\bin\\t32.exe")
  uint32_t location = 0;    // index of its data entry; UINT32_MAX when none (an outside file, the uninstaller)
  bool external = false;    // the file comes from outside the installer
};

struct InnoData {
  uint32_t firstSlice = 0, lastSlice = 0;
  uint32_t chunkOffset = 0;     // where its chunk starts in the first slice (or in setup-1)
  uint64_t chunkSubOffset = 0;  // where the file starts in the chunk's decompressed bytes
  uint64_t originalSize = 0;
  uint64_t chunkSize = 0;  // the chunk's compressed size
  enum class Checksum { None, Adler32, Crc32, Md5, Sha1 } checksumType = Checksum::None;
  std::array<uint8_t, 20> checksum{};
  bool chunkCompressed = false, chunkEncrypted = false, callFilter = false /* CallInstructionOptimized */;
};

struct InnoHeaders {
  InnoCompression compression = InnoCompression::Stored;
  uint32_t slicesPerDisk = 1;
  std::string baseName;         // BaseFilename if the header has it
  std::vector<InnoFile> files;  // in the file entries' order
  std::vector<InnoData> data;
};

// `first` is the decompressed first block (setup header and entries), `second` the decompressed second block
// (the file location entries). None when they cannot be read (`error` says why, in English, short).
std::optional<InnoHeaders> ReadInnoHeaders(const InnoVersion& version, const std::vector<uint8_t>& first,
                                           const std::vector<uint8_t>& second, std::string& error);

}  // namespace pictrove::containers
