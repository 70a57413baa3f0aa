// Inno Setup's setup headers against innoextract and the files the installers were made from: the
// installers' own blocks, decompressed here by a small reader of the loader's layout, give the
// file entries innoextract lists and the data entries of the payload's sizes and SHA-1s; damaged
// blocks fail with a reason, never past the end.
#include "containers/inno_headers.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pictrove::containers {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kDir = PICTROVE_TESTDATA_DIR "/inno/";

Bytes Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const Bytes& bytes, size_t at) {
  return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// The decompressed bytes of the block at `at`: a CRC-32 of the next 5 bytes, the stored size, a
// compressed flag, then the stored bytes in pieces of a CRC-32 and up to 4096 bytes; together an LZMA
// stream of 5 property bytes and the raw data, or the bytes themselves where the installer compresses
// nothing. `at` moves past the block.
Bytes Block(const Bytes& file, size_t& at) {
  const uint32_t stored = Le32(file, at + 4);
  const bool compressed = file.at(at + 8) != 0;
  at += 9;
  Bytes joined;
  for (size_t end = at + stored; at < end;) {
    const size_t piece = std::min<size_t>(4096, end - at - 4);
    joined.insert(joined.end(), file.begin() + at + 4, file.begin() + at + 4 + piece);
    at += 4 + piece;
  }
  if (!compressed) return joined;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  EXPECT_EQ(lzma_properties_decode(&filters[0], nullptr, joined.data(), 5), LZMA_OK);
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_decoder(&stream, filters), LZMA_OK);
  free(filters[0].options);
  Bytes out(1 << 20);
  stream.next_in = joined.data() + 5;
  stream.avail_in = joined.size() - 5;
  stream.next_out = out.data();
  stream.avail_out = out.size();
  const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  EXPECT_TRUE(ret == LZMA_OK || ret == LZMA_STREAM_END || ret == LZMA_BUF_ERROR) << ret;
  out.resize(out.size() - stream.avail_out);
  lzma_end(&stream);
  return out;
}

struct Installer {
  Bytes file;
  uint32_t offset1 = 0;  // setup-1 in the file
  InnoVersion version;
  Bytes first, second;
};

// Reads the loader's offset table (its 12-byte id, the table's version, the total size, the setup program's
// offset, size and CRC-32, setup-0's and setup-1's offsets, the table's CRC-32), then setup-0.
Installer Open(const std::string& name) {
  Installer installer;
  installer.file = Load(kDir + name);
  const Bytes magic = {'r', 'D', 'l', 'P', 't', 'S', 0xCD, 0xE6, 0xD7, 0x7B, 0x0B, 0x2A};
  const auto found = std::search(installer.file.begin(), installer.file.end(), magic.begin(), magic.end());
  EXPECT_NE(found, installer.file.end()) << name;
  if (found == installer.file.end()) return installer;
  const size_t table = found - installer.file.begin();
  EXPECT_EQ(Le32(installer.file, table + 16), installer.file.size()) << "total size";
  size_t at = Le32(installer.file, table + 32);
  installer.offset1 = Le32(installer.file, table + 36);
  bool known = false;
  const auto version = ParseInnoVersion(installer.file.data() + at, 64, known);
  EXPECT_TRUE(version && known);
  if (version) installer.version = *version;
  at += 64;
  installer.first = Block(installer.file, at);
  installer.second = Block(installer.file, at);
  return installer;
}

std::vector<std::vector<std::string>> InnoextractGroups(const std::string& name) {
  std::vector<std::vector<std::string>> groups;
  const std::string listing = Output("innoextract -l '" + kDir + name + "' 2>&1");
  for (size_t line = 0; (line = listing.find("\n - \"", line)) != std::string::npos;) {
    const size_t end = listing.find('\n', line + 1);
    auto& group = groups.emplace_back();
    for (size_t open = listing.find('"', line); open < end; open = listing.find('"', listing.find('"', open + 1) + 1)) {
      const size_t close = listing.find('"', open + 1);
      group.push_back(listing.substr(open + 1, close - open - 1));
    }
    line = end;
  }
  EXPECT_FALSE(groups.empty()) << listing;
  return groups;
}

// "{app}\bin\t32.exe" as innoextract names it: "app/bin/t32.exe".
std::string AsInnoextract(std::string name) {
  std::erase_if(name, [](char c) { return c == '{' || c == '}'; });
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The payload file a destination was made from; empty for the random data.bin, which is not kept.
std::string Payload(const std::string& destination) {
  std::string base = destination.substr(destination.rfind('\\') + 1);
  if (base == "same-bytes.exe") base = "w32.exe";
  return base == "data.bin" ? "" : kDir + "payload/" + base;
}

std::string Hex(const std::array<uint8_t, 20>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
  return text;
}

struct Case {
  const char* name;
  InnoCompression compression;
  bool slices;
};

const Case kInstallers[] = {
    {"inno-lzma2-solid.exe", InnoCompression::Lzma2, false}, {"inno-lzma.exe", InnoCompression::Lzma1, false},
    {"inno-zlib.exe", InnoCompression::Zlib, false},         {"inno-bzip.exe", InnoCompression::Bzip2, false},
    {"inno-none.exe", InnoCompression::Stored, false},       {"inno-icon.exe", InnoCompression::Lzma2, false},
    {"inno-slices.exe", InnoCompression::Stored, true},
};

TEST(InnoHeaders, FilesAndDataAreWhatInnoextractAndThePayloadSay) {
  for (const Case& each : kInstallers) {
    SCOPED_TRACE(each.name);
    const Installer installer = Open(each.name);
    EXPECT_EQ(installer.version.number, 6000000u);
    EXPECT_TRUE(installer.version.unicode);
    std::string error;
    const auto headers = ReadInnoHeaders(installer.version, installer.first, installer.second, error);
    ASSERT_TRUE(headers) << error;
    EXPECT_EQ(headers->compression, each.compression);
    EXPECT_EQ(headers->slicesPerDisk, 1u);
    // The 6.0 compiler leaves it empty, slices too being named after the setup program; the texts
    // around it are not, so a text read one off would show.
    EXPECT_EQ(headers->baseName, "");

    // innoextract lists one line per data entry, in the order the files first use them, with the
    // names of all the files that share it.
    std::vector<uint32_t> order;
    std::map<uint32_t, std::set<std::string>> names;
    // The uninstaller's entry, which the compiler adds, has no data and is no outside file either.
    std::vector<InnoFile> located;
    for (const InnoFile& file : headers->files) {
      EXPECT_FALSE(file.external);
      if (file.location == UINT32_MAX) {
        EXPECT_EQ(file.destination, "");
        continue;
      }
      located.push_back(file);
    }
    EXPECT_EQ(located.size(), headers->files.size() - 1);
    for (const InnoFile& file : located) {
      ASSERT_LT(file.location, headers->data.size());
      if (names.find(file.location) == names.end()) order.push_back(file.location);
      names[file.location].insert(AsInnoextract(file.destination));
    }
    const auto groups = InnoextractGroups(each.name);
    ASSERT_EQ(groups.size(), order.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(std::set<std::string>(groups[i].begin(), groups[i].end()), names[order[i]]);
    }

    for (const InnoFile& file : located) {
      const InnoData& data = headers->data[file.location];
      EXPECT_EQ(data.checksumType, InnoData::Checksum::Sha1);
      EXPECT_EQ(data.chunkCompressed, each.compression != InnoCompression::Stored);
      EXPECT_FALSE(data.chunkEncrypted);
      const std::string payload = Payload(file.destination);
      if (payload.empty()) continue;
      EXPECT_EQ(data.originalSize, std::filesystem::file_size(payload)) << file.destination;
      EXPECT_EQ(Hex(data.checksum), Output("sha1sum '" + payload + "'").substr(0, 40)) << file.destination;
      // Every chunk starts with its signature, in setup-1 or in the slice it starts in.
      const Bytes slice = each.slices ? Load(kDir + "inno-slices-" + std::to_string(data.firstSlice + 1) + ".bin")
                                      : Bytes(installer.file.begin() + installer.offset1, installer.file.end());
      ASSERT_LE(uint64_t{data.chunkOffset} + 4, slice.size());
      EXPECT_EQ(std::string(slice.begin() + data.chunkOffset, slice.begin() + data.chunkOffset + 4), "zlb\x1a");
      if (each.compression == InnoCompression::Stored && !each.slices) {
        const Bytes bytes = Load(payload);
        const size_t from = data.chunkOffset + 4 + data.chunkSubOffset;
        ASSERT_LE(from + bytes.size(), slice.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), slice.begin() + from)) << file.destination;
        EXPECT_EQ(data.callFilter, false);
      }
    }
    if (each.slices) {
      EXPECT_TRUE(std::any_of(headers->data.begin(), headers->data.end(),
                              [](const InnoData& data) { return data.lastSlice > data.firstSlice; }))
          << "data.bin spans two slices";
    }
    // The programs are filtered where they are compressed, as the compiler does.
    if (each.compression == InnoCompression::Lzma1) {
      EXPECT_TRUE(headers->data[located.at(0).location].callFilter);
    }
  }
}

TEST(InnoHeaders, DamagedBlocksFailWithAReason) {
  const Installer installer = Open("inno-lzma.exe");
  std::string error;
  ASSERT_TRUE(ReadInnoHeaders(installer.version, installer.first, installer.second, error)) << error;

  // Cut anywhere, each block fails; the second also when it has a byte too many.
  for (size_t size = 0; size < installer.first.size(); size += 1 + size / 64) {
    const Bytes cut(installer.first.begin(), installer.first.begin() + size);
    const auto headers = ReadInnoHeaders(installer.version, cut, installer.second, error);
    // The entries after the files are not read: a cut there still reads.
    if (!headers) {
      EXPECT_FALSE(error.empty());
    }
  }
  for (size_t size = 0; size < installer.second.size(); ++size) {
    const Bytes cut(installer.second.begin(), installer.second.begin() + size);
    EXPECT_FALSE(ReadInnoHeaders(installer.version, installer.first, cut, error)) << size;
    EXPECT_FALSE(error.empty());
  }
  Bytes longer = installer.second;
  longer.push_back(0);
  EXPECT_FALSE(ReadInnoHeaders(installer.version, installer.first, longer, error));

  // Every four bytes of the setup header set to a huge number in turn: a length or a count then
  // reaches past the end and is refused before anything is made of it.
  size_t refused = 0;
  for (size_t at = 0; at + 4 <= std::min<size_t>(installer.first.size(), 2048); ++at) {
    Bytes huge = installer.first;
    std::fill_n(huge.begin() + at, 4, 0xFF);
    if (!ReadInnoHeaders(installer.version, huge, installer.second, error)) {
      ++refused;
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_GT(refused, 0u);
}

TEST(InnoHeaders, AHugeFileCountIsRefused) {
  const Installer installer = Open("inno-lzma.exe");
  // Among the counts after the header's texts: 6 files (the uninstaller's entry too), 4 data entries.
  Bytes first = installer.first;
  const uint8_t counts[] = {6, 0, 0, 0, 4, 0, 0, 0};
  const auto at = std::search(first.begin(), first.end(), std::begin(counts), std::end(counts));
  ASSERT_NE(at, first.end());
  std::fill_n(at, 4, 0xFF);
  std::string error;
  EXPECT_FALSE(ReadInnoHeaders(installer.version, first, installer.second, error));
  EXPECT_EQ(error, "a count needs more bytes than remain");
}

TEST(InnoHeaders, VersionIds) {
  struct Id {
    const char* text;
    bool parsed;
    uint32_t number;
    bool unicode;
    bool known;
  };
  const Id ids[] = {
      {"Inno Setup Setup Data (6.0.0) (u)", true, 6000000, true, true},
      {"Inno Setup Setup Data (6.1.0) (u)", true, 6010000, true, true},
      {"Inno Setup Setup Data (5.5.7)", true, 5050700, false, true},
      {"Inno Setup Setup Data (5.5.7) (U)", true, 5050700, true, true},
      {"Inno Setup Setup Data (5.5.8) (u)", true, 5050700, true, true},
      {"Inno Setup Setup Data (5.5.0)", true, 5050000, false, true},
      {"Inno Setup Setup Data (5.6.2) (u)", true, 5060200, true, true},
      {"Inno Setup Setup Data (5.4.2) (u)", true, 5040200, true, false},
      {"Inno Setup Setup Data (6.2.0) (u)", true, 6020000, true, false},
      {"Inno Setup Setup Data (2.0.6a)", true, 2000600, false, false},
      {"Inno Setup Setup Data (1.3.21) with ISX (1.3.17)", true, 1032100, false, false},
      {"Inno Setup Setup Data (6.0.0", false, 0, false, false},
      {"Inno Setup Setup Data (6.0.100) (u)", false, 0, false, false},
      {"Nullsoft Install System v3.0", false, 0, false, false},
      {"", false, 0, false, false},
  };
  for (const Id& id : ids) {
    SCOPED_TRACE(id.text);
    unsigned char stored[64] = {};
    std::memcpy(stored, id.text, std::strlen(id.text));
    bool known = true;
    const auto version = ParseInnoVersion(stored, sizeof stored, known);
    ASSERT_EQ(version.has_value(), id.parsed);
    EXPECT_EQ(known, id.known);
    if (!version) continue;
    EXPECT_EQ(version->number, id.number);
    EXPECT_EQ(version->unicode, id.unicode);
  }
  // An id that fills its 64 bytes has no terminating zero to stop at; nothing past it is read.
  unsigned char full[64];
  std::memset(full, 'x', sizeof full);
  bool known = true;
  EXPECT_FALSE(ParseInnoVersion(full, sizeof full, known));
}

}  // namespace
}  // namespace pictrove::containers
