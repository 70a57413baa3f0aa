// Inside a container module: one descriptor per format, which bids on a file's first and last
// bytes and opens a reader of that format over a source; and the reader, which gives the
// members one by one. module_table.cpp turns a list of descriptors into the C table of
// container_api.h: it asks every bid, opens the highest bidder, and catches what the readers
// raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "containers/container_api.h"

namespace pictrove::containers {

// What a bid looks at: the first bytes of the source (all of them when it is short), its last
// bytes, and its size.
struct Look {
  const unsigned char* head = nullptr;
  size_t headSize = 0;
  const unsigned char* tail = nullptr;
  size_t tailSize = 0;
  uint64_t size = 0;
};

// One open container of some format. The calls mirror the C table; none of them throws
// except std::bad_alloc, which the table turns into PICTROVE_*_NO_MEMORY.
class FormatReader {
 public:
  virtual ~FormatReader() = default;
  // The next member's header: PICTROVE_CONTAINER_OK, _END or _DAMAGED (error() says why).
  virtual int Next(pictrove_member& member) = 0;
  // The current member's bytes: a count, 0 at its end, or PICTROVE_READ_*.
  virtual int64_t Read(void* buffer, size_t size) = 0;
  // True when the current member, not read yet, is one stored range of the source.
  virtual bool DataExtent(uint64_t& /*offset*/, uint64_t& /*size*/) { return false; }
  // After DataExtent answered: true when the container states the range's CRC-32.
  virtual bool ExtentCrc(uint32_t& /*crc*/) { return false; }
  virtual uint64_t Consumed() = 0;
  virtual const char* SingleSuffix() { return ""; }
  virtual const char* SingleReplacement() { return ""; }
  virtual const char* Error() = 0;
  // What the reader noticed and read past since the last call, once each; null for none.
  virtual const char* Warning() { return nullptr; }
};

// What a reader noticed and read past, handed out once each, as FormatReader::Warning does.
class WarningQueue {
 public:
  void Add(std::string text) { pending_.push_back(std::move(text)); }
  // The next one (valid until the next call), or null.
  const char* Next() {
    if (pending_.empty()) return nullptr;
    current_ = std::move(pending_.front());
    pending_.pop_front();
    return current_.c_str();
  }

 private:
  std::deque<std::string> pending_;  // not yet asked for
  std::string current_;              // the one handed out last
};

// What Open found: a reader (an empty container is none), or a damaged one with its reason.
struct Opened {
  int status = PICTROVE_CONTAINER_NOT_CONTAINER;
  std::unique_ptr<FormatReader> reader;  // set for OK and DAMAGED
};

// Sets `member` to a regular file named `name` (which must outlive the call's answer) of
// `size` bytes (-1 when not known).
inline void FileMember(pictrove_member& member, const std::string& name, int64_t size) {
  member.name = name.c_str();
  member.name_size = name.size();
  member.size = size;
  member.kind = PICTROVE_MEMBER_FILE;
  member.encrypted = 0;
}

// What Open gives for a reader that found its container.
inline Opened Found(std::unique_ptr<FormatReader> reader) { return {PICTROVE_CONTAINER_OK, std::move(reader)}; }

struct FormatDescriptor {
  const char* name;
  // 0 when the format cannot be there; else the higher, the surer.
  int (*bid)(const Look& look);
  // Opens the source; NOT_CONTAINER lets the next bidder try.
  Opened (*open)(pictrove_source& source);
};

// The table for a module holding `formats` (which must live as long as the module).
const pictrove_containers_api* ModuleTable(const FormatDescriptor* const* formats, size_t count);

}  // namespace pictrove::containers
