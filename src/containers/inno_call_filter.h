// Inno Setup's call filter, undone: before compressing a program, Inno Setup turns the relative
// addresses of x86 CALL and JMP instructions (E8, E9) into absolute ones, within blocks of 64 KiB,
// and, so that forward and backward jumps look alike, flips the high byte where bit 23 is set (the
// form of Inno Setup 5.3.9 on). This undoes it on bytes as they come.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictrove::containers {

class InnoCallFilter {
 public:
  // Undoes the filter on `bytes[0, size)`, which follow the bytes finished before. Returns how
  // many are finished: all of them when `last`, else those before an instruction whose address is
  // not all there yet (the caller gives them again with what follows).
  size_t Run(uint8_t* bytes, size_t size, bool last);

 private:
  uint64_t finished_ = 0;  // bytes of the file finished so far
};

}  // namespace pictrove::containers
