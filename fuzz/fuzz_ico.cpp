// Icon-file reading of arbitrary bytes; the records are written as a library and a DLL. The
// first input byte chooses the modern-images switch (PNG entries); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/dll_image.h"
#include "resource/res_image.h"
#include "resource/res_to_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  TResImage images;
  images.FModernImages = (data[0] & 1) != 0;
  try {
    images.LoadFromBytes(std::vector<uint8_t>(data + 1, data + size), ".ico");
  } catch (const Error&) {
    return 0;
  }
  TResImage library;
  TDLLImage dll;
  for (size_t i = 0; i < images.Count(); ++i) {
    // A PNG entry was checked by decoding it when it was split off: it must render.
    if (images.Items(i).FPngImage) (void)ResToIcon(images.Items(i));
    try {
      GetResImageWidth(images.Items(i));
      GetResImageHeight(images.Items(i));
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
