// Microsoft cabinets written here, their data stored as it is: one cabinet of folders, or a set
// of volumes. Each is the header (CFHEADER, with the previous and next cabinets' names in a
// set), the folder table (CFFOLDER), the file table (CFFILE) and the data blocks (CFDATA: 32 KiB
// of a folder's data each, the last shorter; checksum 0, "none", unless asked for).
//
// A set lays the files one after another into as many volumes as it has names, each holding at
// most `capacity` bytes of their data (the last, the rest). A file that does not fit goes on in
// the next volume, as the cabinet maker lays out a set: its folder's block is split there (the
// part before the cut states no size of its own, the part after it the whole block's), the file
// is listed where it starts (folder index 0xFFFE), where it ends (0xFFFD) and in each volume it
// passes through (0xFFFF), at its offset in the whole folder, and the next file starts a folder
// of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove::test {

struct CabFile {
  std::string name;  // stored as it is ('\' separates folders)
  std::vector<uint8_t> data;
};

struct CabFolder {
  std::vector<CabFile> files;
  uint16_t compression = 0;  // typeCompress stated (the data is written as it is all the same)
};

namespace cab_detail {

constexpr size_t kBlock = 32768;
constexpr uint16_t kFromPrevious = 0xFFFD;
constexpr uint16_t kToNext = 0xFFFE;
constexpr uint16_t kBoth = 0xFFFF;

struct Block {
  std::vector<uint8_t> data;
  uint16_t uncompressed;  // 0: the block goes on in the next volume
};

struct Folder {
  uint16_t compression = 0;
  std::vector<Block> blocks;
};

struct Entry {
  std::string name;
  uint32_t size;
  uint32_t offset;
  uint16_t folder;
};

struct Volume {
  std::string previous;  // names; empty for none
  std::string next;
  std::vector<Folder> folders;
  std::vector<Entry> entries;
};

// The checksum of a data block as cabinets state it: the 32-bit little-endian words of its data
// XORed together, the last one to three bytes taken high byte first, then its two size fields.
inline uint32_t Checksum(const uint8_t* bytes, size_t size, uint32_t sum) {
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    sum ^= uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 | uint32_t{bytes[i + 3]} << 24;
  }
  uint32_t rest = 0;
  for (; i < size; ++i) rest = rest << 8 | bytes[i];
  return sum ^ rest;
}

inline void PutName(std::vector<uint8_t>& out, const std::string& name) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

inline std::vector<uint8_t> Write(const Volume& volume, uint16_t index, bool checksums) {
  const uint16_t flags = (volume.previous.empty() ? 0 : 1) | (volume.next.empty() ? 0 : 2);
  std::vector<uint8_t> names;
  for (const std::string* name : {&volume.previous, &volume.next}) {
    if (name->empty()) continue;
    PutName(names, *name);
    PutName(names, "disk");  // the disk's label
  }
  std::vector<uint8_t> files;
  for (const Entry& entry : volume.entries) {
    PutU32(files, entry.size);
    PutU32(files, entry.offset);
    PutU16(files, entry.folder);
    PutU16(files, 0x5A21);  // 1 January 2025
    PutU16(files, 0x6000);  // 12:00
    PutU16(files, 0x20);    // archived
    PutName(files, entry.name);
  }
  const size_t filesAt = 36 + names.size() + 8 * volume.folders.size();
  size_t dataAt = filesAt + files.size();
  std::vector<uint8_t> folders;
  std::vector<uint8_t> data;
  for (const Folder& folder : volume.folders) {
    PutU32(folders, static_cast<uint32_t>(dataAt + data.size()));
    PutU16(folders, static_cast<uint16_t>(folder.blocks.size()));
    PutU16(folders, folder.compression);
    for (const Block& block : folder.blocks) {
      std::vector<uint8_t> sizes;
      PutU16(sizes, static_cast<uint16_t>(block.data.size()));
      PutU16(sizes, block.uncompressed);
      const uint32_t sum = checksums ? Checksum(sizes.data(), 4, Checksum(block.data.data(), block.data.size(), 0)) : 0;
      PutU32(data, sum);
      data.insert(data.end(), sizes.begin(), sizes.end());
      data.insert(data.end(), block.data.begin(), block.data.end());
    }
  }
  std::vector<uint8_t> out = {'M', 'S', 'C', 'F'};
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(dataAt + data.size()));
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(filesAt));
  PutU32(out, 0);
  out.push_back(3);  // version 1.3
  out.push_back(1);
  PutU16(out, static_cast<uint16_t>(volume.folders.size()));
  PutU16(out, static_cast<uint16_t>(volume.entries.size()));
  PutU16(out, flags);
  PutU16(out, 0x1234);  // the set's ID
  PutU16(out, index);
  for (const auto* part : {&names, &folders, &files, &data}) out.insert(out.end(), part->begin(), part->end());
  return out;
}

// The blocks holding [start, end) of a folder's data; `more`: the folder goes on in the next
// volume, so the block the cut falls in (or, at a block's end, the next one, empty here) is split.
inline std::vector<Block> Blocks(const std::vector<uint8_t>& folder, size_t start, size_t end, bool more) {
  std::vector<Block> blocks;
  const size_t last = more ? end / kBlock : (end - 1) / kBlock;
  for (size_t block = start / kBlock; block <= last; ++block) {
    const size_t from = std::max(start, block * kBlock);
    const size_t blockEnd = std::min(folder.size(), (block + 1) * kBlock);
    const size_t to = std::min(end, blockEnd);
    blocks.push_back({std::vector<uint8_t>(folder.begin() + from, folder.begin() + to),
                      static_cast<uint16_t>(to == blockEnd ? blockEnd - block * kBlock : 0)});
  }
  return blocks;
}

}  // namespace cab_detail

inline std::vector<uint8_t> BuildCabinet(const std::vector<CabFolder>& folders, bool checksums = false) {
  cab_detail::Volume volume;
  for (const CabFolder& folder : folders) {
    std::vector<uint8_t> data;
    for (const CabFile& file : folder.files) {
      volume.entries.push_back({file.name, static_cast<uint32_t>(file.data.size()), static_cast<uint32_t>(data.size()),
                                static_cast<uint16_t>(volume.folders.size())});
      data.insert(data.end(), file.data.begin(), file.data.end());
    }
    volume.folders.push_back({folder.compression, cab_detail::Blocks(data, 0, data.size(), false)});
  }
  return cab_detail::Write(volume, 0, checksums);
}

inline std::vector<std::vector<uint8_t>> BuildCabinetSet(const std::vector<CabFile>& files,
                                                         const std::vector<std::string>& names, size_t capacity) {
  using namespace cab_detail;
  std::vector<Volume> volumes(names.size());
  for (size_t v = 0; v < names.size(); ++v) {
    if (v > 0) volumes[v].previous = names[v - 1];
    if (v + 1 < names.size()) volumes[v].next = names[v + 1];
  }
  // Each folder's data, and the part of it each volume holds.
  struct Part {
    size_t volume, start, end;
  };
  std::vector<uint8_t> folder;
  std::vector<Part> parts;
  size_t volume = 0;
  size_t used = 0;  // of the volume's capacity
  const auto flush = [&](bool more) {
    for (size_t i = 0; i < parts.size(); ++i) {
      Volume& holder = volumes[parts[i].volume];
      const bool goesOn = i + 1 < parts.size() || more;
      holder.folders.push_back({0, Blocks(folder, parts[i].start, parts[i].end, goesOn)});
    }
  };
  for (const CabFile& file : files) {
    const bool last = volume + 1 == volumes.size();
    if (!last && used == capacity) {  // a full volume: the next file starts in the next
      flush(false);
      folder.clear(), parts.clear();
      ++volume, used = 0;
    }
    const size_t offset = folder.size();
    const size_t first = volume;
    folder.insert(folder.end(), file.data.begin(), file.data.end());
    for (size_t placed = offset; placed < folder.size();) {
      const bool lastVolume = volume + 1 == volumes.size();
      const size_t take = lastVolume ? folder.size() - placed : std::min(folder.size() - placed, capacity - used);
      if (parts.empty() || parts.back().volume != volume) parts.push_back({volume, placed, placed});
      parts.back().end += take;
      placed += take;
      used += take;
      if (placed < folder.size()) ++volume, used = 0;
    }
    const auto size = static_cast<uint32_t>(file.data.size());
    for (size_t v = first; v <= volume; ++v) {
      Volume& holder = volumes[v];
      // Folder indices count the folders the volume holds so far, this one's among them.
      const uint16_t local = static_cast<uint16_t>(holder.folders.size());
      const uint16_t index = first == volume ? local : v == first ? kToNext : v == volume ? kFromPrevious : kBoth;
      holder.entries.push_back({file.name, size, static_cast<uint32_t>(offset), index});
    }
    if (first != volume) {  // a file that went on: the next starts a folder of its own
      flush(false);
      folder.clear(), parts.clear();
    }
  }
  flush(false);
  std::vector<std::vector<uint8_t>> out;
  for (size_t v = 0; v < volumes.size(); ++v) out.push_back(Write(volumes[v], static_cast<uint16_t>(v), false));
  return out;
}

}  // namespace pictrove::test
