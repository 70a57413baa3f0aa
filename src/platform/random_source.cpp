#include "platform/random_source.h"

#include "platform/errors.h"

namespace pictrove {

void RandomSource::Read(uint64_t offset, uint8_t* buffer, size_t count) {
  if (!Contains(offset, count) || ReadAt(offset, buffer, count) != count) throw EBoundsError();
}

std::vector<uint8_t> RandomSource::Bytes(uint64_t offset, size_t count) {
  if (!Contains(offset, count)) throw EBoundsError();
  std::vector<uint8_t> bytes(count);
  Read(offset, bytes.data(), count);
  return bytes;
}

}  // namespace pictrove
