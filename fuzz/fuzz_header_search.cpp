// Header search over arbitrary bytes, and a record built for every image it finds. The first
// input byte chooses the modern-images switch (embedded PNG images, bit 0) and, without it,
// the window (the other bits) through which the same bytes are searched again as a file,
// which must find the same images; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resource/dll_image.h"
#include "resource/header_search.h"
#include "resource/png_icon.h"
#include "resource/res_to_icon.h"

namespace {

void SearchAsFile(const uint8_t* data, size_t size, size_t window, const std::vector<size_t>& want) {
  using namespace pictrove;
  const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return;
  }
  TFileReader reader("/proc/self/fd/" + std::to_string(fd));
  FileScanSource source(reader, window);
  const std::vector<FoundImage> found = SearchIconImages(source);
  ::close(fd);
  if (found.size() != want.size()) __builtin_trap();
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].position != want[i]) __builtin_trap();
    for (size_t k = 0; k < found[i].bytes.size(); ++k) {
      if (found[i].bytes[k] != data[want[i] + k]) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  TDLLImage finder;
  finder.FHeaderSearch = true;
  finder.FModernImages = (data[0] & 1) != 0;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data + 1, data + size));
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      TResource res;
      finder.GetIcon(i, res);
      if (res.FPngImage) {
        // The image runs through its IEND chunk, is icon-shaped and renders.
        const ByteView png = GetResImageData(res);
        if (PngLengthThroughIend(png) != png.Size()) __builtin_trap();
        const RgbaImage image = ResToIcon(res);
        if (image.width != image.height || image.width < 16 || image.width > 256) __builtin_trap();
      } else if (GetResDibSize(res) + 22 != static_cast<int32_t>(res.Size())) {
        __builtin_trap();
      }
    }
    if (!finder.FModernImages) SearchAsFile(data + 1, size - 1, 64 + (data[0] >> 1), finder.IconPositions());
  } catch (const Error&) {
  }
  return 0;
}
