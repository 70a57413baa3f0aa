// The container reader over arbitrary bytes, read from memory as a nested member is. The first
// input byte chooses whether each member also goes through the header search (bit 0); the
// rest is the container. Every member's path starts with the container's, its own name holds
// no '/', its bytes stay within the bound held in memory, and a warning names a path of the
// container. The cancel check stops the walk after a few members' worth of asking (before each
// member and every 4 MiB decompressed), so that bombs cost the fuzzer little time and memory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "resource/container_bounds.h"
#include "resource/container_walk.h"
#include "resource/dll_image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("PICTROVE_CONTAINER_MODULE", PICTROVE_CONTAINER_MODULE_FILE, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  const bool search = (data[0] & 1) != 0;
  ContainerWalk walk;
  if (!walk.OpenBytes(ByteView(data + 1, size - 1), "fuzz")) return 0;
  int asked = 0;
  ContainerVisit visit;
  visit.cancelled = [&asked] { return ++asked > 64; };
  visit.onWarning = [](const std::string& source, const std::string& reason) {
    if (source.rfind("fuzz", 0) != 0 || reason.empty()) __builtin_trap();
  };
  visit.onMember = [search](const ContainerMember& member) {
    if (member.source.rfind("fuzz!/", 0) != 0) __builtin_trap();
    if (member.name.find('/') != std::string::npos) __builtin_trap();
    if (member.bytes.Size() > container_bounds::kBytesInMemory) __builtin_trap();
    if (!search || member.bytes.Empty()) return;
    TDLLImage finder;
    finder.FHeaderSearch = true;
    try {
      const uint8_t* bytes = member.bytes.Bytes(0, member.bytes.Size());
      finder.LoadFromBytes(std::vector<uint8_t>(bytes, bytes + member.bytes.Size()));
    } catch (const Error&) {
    }
  };
  try {
    walk.Walk(visit);
  } catch (const ECancel&) {
  }
  return 0;
}
