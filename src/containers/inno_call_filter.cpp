#include "containers/inno_call_filter.h"

namespace pictrove::containers {

namespace {

constexpr uint64_t kBlock = 0x10000;

}  // namespace

size_t InnoCallFilter::Run(uint8_t* bytes, size_t size, bool last) {
  size_t i = 0;
  while (i < size) {
    const uint64_t position = finished_ + i;
    if ((bytes[i] != 0xE8 && bytes[i] != 0xE9) || kBlock - position % kBlock < 5) {
      ++i;
      continue;
    }
    if (size - i < 5) {
      if (last) break;  // the file ends inside the address: its bytes stay as they are
      finished_ += i;
      return i;
    }
    uint8_t* address = bytes + i + 1;
    // Only addresses whose high byte is 0x00 or 0xFF were turned.
    if (address[3] == 0x00 || address[3] == 0xFF) {
      const auto after = static_cast<uint32_t>((position + 5) & 0xFFFFFF);
      const uint32_t relative = (address[0] | address[1] << 8 | static_cast<uint32_t>(address[2]) << 16) - after;
      address[0] = static_cast<uint8_t>(relative);
      address[1] = static_cast<uint8_t>(relative >> 8);
      address[2] = static_cast<uint8_t>(relative >> 16);
      if ((relative & 0x800000) != 0) address[3] = static_cast<uint8_t>(~address[3]);
    }
    i += 5;
  }
  finished_ += size;
  return size;
}

}  // namespace pictrove::containers
