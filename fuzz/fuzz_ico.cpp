// Icon-file reading of arbitrary bytes; the records are written as a library and a DLL.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/dll_image.h"
#include "resource/res_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  TResImage images;
  try {
    images.LoadFromBytes(std::vector<uint8_t>(data, data + size), ".ico");
  } catch (const Error&) {
    return 0;
  }
  TResImage library;
  TDLLImage dll;
  for (size_t i = 0; i < images.Count(); ++i) {
    try {
      GetResWidth(images.Items(i));
      GetResColors(images.Items(i));
    } catch (const Error&) {
    }
    library.Add(images.Items(i));
    dll.Add(images.Items(i));
  }
  try {
    library.BuildLibrary();
  } catch (const Error&) {
  }
  try {
    dll.BuildFile();
  } catch (const Error&) {
  }
  return 0;
}
