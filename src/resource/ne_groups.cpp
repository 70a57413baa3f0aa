#include "resource/ne_groups.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "resource/pe_resource_types.h"

namespace pictrove {

namespace {

using namespace group_reading;

constexpr uint64_t kNeHeaderSize = 64;
constexpr int64_t kResourceTableField = 0x24;  // ne_rsrctab: from the NE header
constexpr int64_t kResidentNamesField = 0x26;  // ne_restab: the table after it, which ends it
constexpr uint64_t kTypeRecordSize = 8;        // rtTypeID, rtResourceCount, rtReserved
constexpr uint64_t kNameRecordSize = 12;       // rnOffset, rnLength, rnFlags, rnID, rnHandle, rnUsage
// A type or resource ID with this bit is a number; without it, the offset of a name in the table.
constexpr uint16_t kIntegerId = 0x8000;
// Offsets and lengths are counted in units of 2^shift bytes; Windows takes no shift above 15.
constexpr uint16_t kMaxAlignShift = 15;

// One name record of the table.
struct NeResource {
  uint16_t type = 0;      // the type ID as stored
  uint16_t nameId = 0;    // rnID as stored
  uint16_t offsetUnits = 0;
  uint16_t lengthUnits = 0;
};

class NeGroupReader {
 public:
  NeGroupReader(RandomSource& source, GroupSink& sink) : source_(source), sink_(sink) {}

  void Read(uint64_t header) {
    const std::vector<uint8_t> headerBytes = source_.Bytes(header, kNeHeaderSize);
    const ByteView fields(headerBytes);
    const uint16_t tableStart = fields.U16(kResourceTableField);
    const uint16_t tableEnd = fields.U16(kResidentNamesField);
    if (tableStart == tableEnd) return;  // no resources
    if (tableEnd < tableStart) throw EBoundsError();
    table_ = source_.Bytes(header + tableStart, tableEnd - tableStart);
    const bool complete = ReadRecords();
    for (const NeResource& resource : resources_) {
      if ((resource.type & kIntegerId) == 0) continue;
      const uint16_t type = resource.type & ~kIntegerId;
      uint16_t groupType = 0;
      if (type == kRtGroupIcon) groupType = kResIcon;
      if (type == kRtGroupCursor) groupType = kResCursor;
      if (groupType == 0 || !sink_.Wanted(groupType)) continue;
      if (!ReadGroup(groupType, resource)) return;
    }
    if (!complete) throw EBoundsError();
  }

 private:
  // The type and name records, in stored order, up to the type ID 0 that ends them; false when
  // they run past the table before it.
  bool ReadRecords() {
    const ByteView table(table_);
    if (!table.Contains(0, 2)) return false;
    shift_ = table.U16(0);
    uint64_t at = 2;
    while (true) {
      if (!table.Contains(static_cast<int64_t>(at), 2)) return false;
      const uint16_t type = table.U16(static_cast<int64_t>(at));
      if (type == 0) return true;
      if (!table.Contains(static_cast<int64_t>(at), kTypeRecordSize)) return false;
      const uint16_t count = table.U16(static_cast<int64_t>(at + 2));
      GroupSink::Spend(uint64_t{count} + 1, sink_.entriesLeft);
      at += kTypeRecordSize;
      // A count that runs past the table is not believed for any of its records.
      if (!table.Contains(static_cast<int64_t>(at), count * kNameRecordSize)) return false;
      for (uint32_t i = 0; i < count; ++i, at += kNameRecordSize) {
        const auto field = [&](uint64_t offset) { return table.U16(static_cast<int64_t>(at + offset)); };
        resources_.push_back({type, field(6), field(0), field(2)});
      }
    }
  }

  // A resource's name: a number, or the counted string at that offset of the table, one unit
  // per byte as stored.
  ResourceName Name(uint16_t nameId) {
    ResourceName name;
    if ((nameId & kIntegerId) != 0) {
      name.id = nameId & ~kIntegerId;
      return name;
    }
    name.isString = true;
    const ByteView table(table_);
    if (!table.Contains(nameId, 1) || !table.Contains(int64_t{nameId} + 1, table.U8(nameId))) {
      throw GroupFault("a resource name outside the resource table");
    }
    const uint8_t length = table.U8(nameId);
    GroupSink::Spend(length, sink_.nameUnitsLeft);
    const uint8_t* text = table.Bytes(int64_t{nameId} + 1, length);
    name.text.assign(text, text + length);
    return name;
  }

  // The file offset and padded length of a resource's data.
  std::pair<uint64_t, uint64_t> Extent(const NeResource& resource) const {
    if (shift_ > kMaxAlignShift) throw GroupFault("an alignment shift above 15");
    return {uint64_t{resource.offsetUnits} << shift_, uint64_t{resource.lengthUnits} << shift_};
  }

  bool ReadGroup(uint16_t groupType, const NeResource& resource) {
    PassedOverGroup key;
    key.type = groupType;
    key.source = GroupSourceKind::Ne;
    key.entry.nameField = resource.nameId;
    key.entry.offsetField = resource.offsetUnits;
    try {
      key.name = Name(resource.nameId);
    } catch (const GroupFault& fault) {
      key.name.isString = true;
      key.reason = fault.what();
      sink_.PassOver(key);
      return true;
    }
    return sink_.Deliver(key, [&](IconGroup& group) {
      // Only the directory must lie in the file: the padding after the last resource may not.
      const auto [offset, length] = Extent(resource);
      if (length < kGroupHeaderSize || !source_.Contains(offset, kGroupHeaderSize)) {
        throw GroupFault("resource data outside the file");
      }
      const uint16_t count = ByteView(source_.Bytes(offset, kGroupHeaderSize)).U16(4);
      if (count == 0) throw GroupFault("no images");
      if (kGroupHeaderSize + count * kGroupEntrySize > length) throw GroupFault("group data shorter than its entries");
      if (!source_.Contains(offset, kGroupHeaderSize + count * kGroupEntrySize)) {
        throw GroupFault("resource data outside the file");
      }
      GroupSink::Spend(count, sink_.entriesLeft);
      const std::vector<uint8_t> entries = source_.Bytes(offset + kGroupHeaderSize, count * kGroupEntrySize);
      const ByteView view(entries);
      for (uint32_t i = 0; i < count; ++i) {
        const ByteView entry = view.Sub(static_cast<int64_t>(i * kGroupEntrySize), kGroupEntrySize);
        GroupImage image = ResolveImage(groupType, entry);
        if (groupType == kResIcon) image.stored = ReadStoredIconEntry(entry.Sub(0, kStoredIconEntrySize));
        group.images.push_back(image);
      }
    });
  }

  // The image a group entry names: the first RT_ICON or RT_CURSOR resource of that number. Its
  // data runs for the entry's byte count where that fits the resource (the length the table
  // gives is padded to the alignment unit), else for the resource's whole length, as far as the
  // file holds it.
  GroupImage ResolveImage(uint16_t groupType, ByteView entry) {
    const uint16_t id = entry.U16(kGroupEntryIdOffset);
    const uint16_t imageType = (groupType == kResCursor ? kRtCursor : kRtIcon) | kIntegerId;
    const uint16_t nameId = id | kIntegerId;
    const NeResource* found = Find(imageType, nameId);
    if (found == nullptr || id >= kIntegerId) {
      throw GroupFault(std::string("no ") + (groupType == kResCursor ? "RT_CURSOR" : "RT_ICON") + " resource " +
                       std::to_string(id));
    }
    const auto [offset, length] = Extent(*found);
    const uint32_t stored = entry.U32(kGroupEntryBytesOffset);
    GroupImage image;
    image.id = id;
    image.offset = offset;
    // The padding after the last resource may be missing from the file.
    const uint64_t held = offset < source_.Size() ? std::min(length, source_.Size() - offset) : 0;
    image.size = static_cast<uint32_t>(stored > 0 && stored <= length ? stored : held);
    if (!source_.Contains(image.offset, image.size)) throw GroupFault("resource data outside the file");
    if (groupType == kResCursor) TakeCursorHotSpot(source_, image);
    ReadImageHead(source_, image);
    return image;
  }

  // The first resource of that type and rnID, through an index sorted once.
  const NeResource* Find(uint16_t type, uint16_t nameId) {
    const auto keyOf = [](uint16_t t, uint16_t n) { return uint32_t{t} << 16 | n; };
    if (index_.empty() && !resources_.empty()) {
      index_.reserve(resources_.size());
      for (uint32_t i = 0; i < resources_.size(); ++i) index_.push_back({keyOf(resources_[i].type, resources_[i].nameId), i});
      std::stable_sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const uint32_t key = keyOf(type, nameId);
    const auto it = std::lower_bound(index_.begin(), index_.end(), key,
                                     [](const std::pair<uint32_t, uint32_t>& a, uint32_t k) { return a.first < k; });
    return it != index_.end() && it->first == key ? &resources_[it->second] : nullptr;
  }

  RandomSource& source_;
  GroupSink& sink_;
  std::vector<std::pair<uint32_t, uint32_t>> index_;  // (type << 16 | rnID, record), sorted
  std::vector<uint8_t> table_;
  uint16_t shift_ = 0;
  std::vector<NeResource> resources_;
};

}  // namespace

void ReadNeGroups(RandomSource& source, uint64_t header, GroupSink& sink) {
  NeGroupReader(source, sink).Read(header);
}

}  // namespace pictrove
