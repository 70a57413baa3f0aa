// Animated cursor (.ani) files built in memory from whole cursor or icon files: a RIFF file of
// form ACON with an "anih" header, optional "rate" and "seq " tables, an optional LIST "INFO"
// title, and a LIST "fram" of "icon" chunks, in that order. Chunks of odd length are padded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_view.h"

namespace pictrove::test {

struct AniParts {
  std::vector<std::vector<uint8_t>> frames;
  std::optional<std::vector<uint32_t>> rate;
  std::optional<std::vector<uint32_t>> seq;
  uint32_t defaultRate = 10;  // anih's jifRate
  std::optional<std::string> title;  // LIST INFO INAM
  // anih's counts; by default the frames and steps given.
  std::optional<uint32_t> headerFrames;
  std::optional<uint32_t> headerSteps;
};

inline void PutChunk(std::vector<uint8_t>& out, const char* code, const std::vector<uint8_t>& data) {
  out.insert(out.end(), code, code + 4);
  PutU32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
}

inline std::vector<uint8_t> Table(const std::vector<uint32_t>& values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) PutU32(out, v);
  return out;
}

inline std::vector<uint8_t> BuildAni(const AniParts& parts) {
  const auto frames = static_cast<uint32_t>(parts.frames.size());
  const uint32_t steps = parts.seq ? static_cast<uint32_t>(parts.seq->size()) : frames;
  std::vector<uint8_t> header;
  for (uint32_t v : {36u, parts.headerFrames.value_or(frames), parts.headerSteps.value_or(steps), 0u, 0u, 0u, 0u,
                     parts.defaultRate, parts.seq ? 3u : 1u}) {
    PutU32(header, v);
  }
  std::vector<uint8_t> body = {'A', 'C', 'O', 'N'};
  PutChunk(body, "anih", header);
  if (parts.title) {
    std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
    std::vector<uint8_t> name(parts.title->begin(), parts.title->end());
    name.push_back(0);
    PutChunk(info, "INAM", name);
    PutChunk(body, "LIST", info);
  }
  if (parts.rate) PutChunk(body, "rate", Table(*parts.rate));
  if (parts.seq) PutChunk(body, "seq ", Table(*parts.seq));
  std::vector<uint8_t> list = {'f', 'r', 'a', 'm'};
  for (const std::vector<uint8_t>& frame : parts.frames) PutChunk(list, "icon", frame);
  PutChunk(body, "LIST", list);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace pictrove::test
