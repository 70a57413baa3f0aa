// Header search over arbitrary bytes, and a record built for every image it finds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/dll_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  TDLLImage finder;
  finder.FHeaderSearch = true;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      TResource res;
      finder.GetIcon(i, res);
      if (GetResDibSize(res) + 22 != static_cast<int32_t>(res.Size())) __builtin_trap();
    }
  } catch (const Error&) {
  }
  return 0;
}
