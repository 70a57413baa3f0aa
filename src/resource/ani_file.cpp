/*
 * Reads an ACON RIFF file through the RandomSource, chunk by chunk. AniReader walks the top-level
 * chunks and descends into each "fram" list to collect frames. It keeps the first anih chunk of at
 * least 36 bytes and the last rate and seq tables, then builds the step sequence. A Fault thrown
 * anywhere in the walk ends it and becomes the layout's fault. The frames and tables read before
 * it stay, and MakeSequence still runs.
 */
#include "resource/ani_file.h"

#include <algorithm>

namespace pictrove {

namespace {

constexpr uint64_t kRiffHeaderSize = 12;  // "RIFF", size, form type
constexpr uint64_t kChunkHeaderSize = 8;  // four-character code, size
constexpr uint64_t kListTypeSize = 4;
constexpr uint32_t kAniHeaderSize = 36;   // cbSize, nFrames, nSteps, cx, cy, bits, planes, jifRate, flags
constexpr uint64_t kIconDirHeader = 6;

bool Is(const uint8_t* code, const char* text) { return std::equal(code, code + 4, text); }

// A chunk's header could not be believed: ends the reading.
struct Fault {
  std::string reason;
};

class AniReader {
 public:
  explicit AniReader(RandomSource& source) : source_(source) {}

  AniLayout Read() {
    const std::vector<uint8_t> riff = source_.Bytes(0, kRiffHeaderSize);
    // A RIFF size past the file is taken as far as the file goes; the chunks are checked.
    const uint64_t riffEnd = uint64_t{ByteView(riff).U32(4)} + 8;
    const uint64_t end = std::min(riffEnd, source_.Size());
    try {
      WalkChunks(kRiffHeaderSize, end, false);
    } catch (const Fault& fault) {
      layout_.fault = fault.reason;
    }
    MakeSequence();
    return std::move(layout_);
  }

 private:
  // The chunks in [at, end); inside a "fram" list only "icon" chunks are frames.
  void WalkChunks(uint64_t at, uint64_t end, bool inFrameList) {
    // The position never passes end: a size is checked against end - data, and a pad byte is
    // skipped only below end. So end - at cannot wrap.
    while (end - at >= kChunkHeaderSize) {
      const std::vector<uint8_t> header = source_.Bytes(at, kChunkHeaderSize);
      const uint32_t size = ByteView(header).U32(4);
      const uint64_t data = at + kChunkHeaderSize;
      // For example, a chunk at 100 with end at 150 has its data at 108; a size of 60 exceeds 42
      // and faults.
      if (size > end - data) {
        // A cut frame list still gives the frames whole before the cut.
        if (!inFrameList && IsFrameList(header.data(), data, end)) WalkChunks(data + kListTypeSize, end, true);
        throw Fault{"a chunk size past the file"};
      }
      if (inFrameList) {
        if (Is(header.data(), "icon")) AddFrame(data, size);
      } else if (Is(header.data(), "anih")) {
        ReadHeader(data, size);
      } else if (Is(header.data(), "rate")) {
        rate_ = ReadTable(data, size);
      } else if (Is(header.data(), "seq ")) {
        seq_ = ReadTable(data, size);
      } else if (size >= kListTypeSize && IsFrameList(header.data(), data, end)) {
        WalkChunks(data + kListTypeSize, data + size, true);
      }
      // Chunks are padded to an even length; the pad byte of the last one may be missing.
      at = data + size;
      // A chunk of size 7 at 100 is followed at 116: 8 + 7 bytes, plus the pad.
      if (size % 2 != 0 && at < end) ++at;
    }
  }

  bool IsFrameList(const uint8_t* code, uint64_t data, uint64_t end) {
    if (!Is(code, "LIST") || end - data < kListTypeSize) return false;
    const std::vector<uint8_t> form = source_.Bytes(data, kListTypeSize);
    return Is(form.data(), "fram");
  }

  void ReadHeader(uint64_t data, uint32_t size) {
    // The header is read only from the first chunk of at least 36 bytes. Its fields at offsets 4,
    // 8 and 28 are nFrames, nSteps and jifRate.
    if (header_ || size < kAniHeaderSize) return;
    const std::vector<uint8_t> bytes = source_.Bytes(data, kAniHeaderSize);
    const ByteView fields(bytes);
    header_ = Header{fields.U32(4), fields.U32(8), fields.U32(28)};
  }

  std::vector<uint32_t> ReadTable(uint64_t data, uint32_t size) {
    // Trailing bytes short of a whole entry are dropped: a size of 10 gives 2 entries.
    const uint32_t count = size / 4;
    // For example, a size of 16388 gives 4097 entries and faults before anything is read.
    if (count > kMaxAniSteps) throw Fault{"more than 4096 steps"};
    const std::vector<uint8_t> bytes = source_.Bytes(data, size_t{count} * 4);
    const ByteView view(bytes);
    std::vector<uint32_t> table(count);
    for (uint32_t i = 0; i < count; ++i) table[i] = view.U32(int64_t{i} * 4);
    return table;
  }

  void AddFrame(uint64_t data, uint32_t size) {
    // The count is checked before the push, so at most kMaxAniFrames frames are ever kept.
    if (layout_.frames.size() == kMaxAniFrames) throw Fault{"more than 4096 frames"};
    if (size < kIconDirHeader) throw Fault{"a frame that is not an icon or cursor file"};
    const std::vector<uint8_t> bytes = source_.Bytes(data, kIconDirHeader);
    const ByteView head(bytes);
    const uint16_t type = head.U16(2);
    // The icon directory's first word must be 0, its type icon or cursor, and its image count
    // non-zero.
    if (head.U16(0) != 0 || (type != kResIcon && type != kResCursor) || head.U16(4) == 0) {
      throw Fault{"a frame that is not an icon or cursor file"};
    }
    layout_.frames.push_back({data, size, type});
  }

  void MakeSequence() {
    AnimationSequence& sequence = layout_.sequence;
    const uint32_t frames = static_cast<uint32_t>(layout_.frames.size());
    std::vector<uint32_t> order = seq_;
    if (seq_.empty()) {
      for (uint32_t i = 0; i < frames; ++i) order.push_back(i);
    }
    const uint32_t defaultRate = header_ ? header_->rate : 0;
    for (size_t i = 0; i < order.size(); ++i) {
      // The bad step and every step after it are dropped.
      if (order[i] >= frames) {
        // After an earlier fault the missing frames are that fault's loss, not a second one.
        if (!layout_.fault) layout_.fault = "a step naming a frame that does not exist";
        break;
      }
      // A rate entry goes with the step's index, not the frame's. With seq 2,0 and rate 5,9, frame
      // 2 shows for 5 jiffies and frame 0 for 9.
      sequence.steps.push_back({order[i], i < rate_.size() ? rate_[i] : defaultRate});
    }
    // Without a header, the count comparisons below have nothing to compare with.
    if (!header_) {
      sequence.notes.push_back("no anih header; each step shows for 0 jiffies unless rate says");
      return;
    }
    if (header_->frames != frames) {
      sequence.notes.push_back("anih gives " + std::to_string(header_->frames) + " frames, the file holds " +
                               std::to_string(frames));
    }
    if (header_->steps != order.size()) {
      sequence.notes.push_back("anih gives " + std::to_string(header_->steps) + " steps, the file holds " +
                               std::to_string(order.size()));
    }
    // An empty rate table is not noted, because the header's rate then serves every step.
    if (!rate_.empty() && rate_.size() != order.size()) {
      sequence.notes.push_back("rate holds " + std::to_string(rate_.size()) + " entries for " +
                               std::to_string(order.size()) + " steps");
    }
  }

  struct Header {
    uint32_t frames;
    uint32_t steps;
    uint32_t rate;
  };

  RandomSource& source_;
  AniLayout layout_;
  std::optional<Header> header_;
  std::vector<uint32_t> rate_;
  std::vector<uint32_t> seq_;
};

}  // namespace

bool IsAniFile(RandomSource& source) {
  if (source.Size() < kRiffHeaderSize) return false;
  const std::vector<uint8_t> riff = source.Bytes(0, kRiffHeaderSize);
  return Is(riff.data(), "RIFF") && Is(riff.data() + 8, "ACON");
}

AniLayout ReadAniLayout(RandomSource& source) { return AniReader(source).Read(); }

}  // namespace pictrove
