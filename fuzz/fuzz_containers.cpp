// The container reader over arbitrary bytes, read from memory as a nested member is. The first
// input byte chooses whether each member also goes through the header search (bit 0); the
// rest is the container. Every member's path starts with the container's, its own name holds
// no '/', its bytes stay within the bound held in memory, and a warning names a path of the
// container. The cancel check stops the walk after a few dozen askings (before each member,
// every 4 MiB decompressed and at each read of the source), so that bombs cost the fuzzer
// little time and memory.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "resource/container_bounds.h"
#include "resource/dll_image.h"
#include "resource/member_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("PICTROVE_CONTAINER_MODULE", PICTROVE_CONTAINER_MODULE_FILE, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  const bool search = (data[0] & 1) != 0;
  MemberSource members;
  if (!members.OpenBytes(MemberBytes(ByteView(data + 1, size - 1), nullptr), "fuzz")) return 0;
  int asked = 0;
  members.SetCancel([&asked] { return ++asked > 64; });
  try {
    while (std::optional<ContainerItem> item = members.Next()) {
      if (item->source.rfind("fuzz", 0) != 0) __builtin_trap();
      if (item->kind == ContainerItem::Kind::Warning) {
        if (item->reason.empty()) __builtin_trap();
        continue;
      }
      if (item->source.rfind("fuzz!/", 0) != 0) __builtin_trap();
      if (item->name.find('/') != std::string::npos) __builtin_trap();
      if (item->bytes.Size() > container_bounds::kBytesInMemory) __builtin_trap();
      if (!search) continue;
      TDLLImage finder;
      finder.FHeaderSearch = true;
      try {
        if (item->stream != nullptr) {
          finder.LoadFromScan(*item->stream);
        } else {
          finder.LoadFromBytes(item->bytes.Take());
        }
      } catch (const Error&) {
      }
    }
  } catch (const ECancel&) {
  }
  return 0;
}
