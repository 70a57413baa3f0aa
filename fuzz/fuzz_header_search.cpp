// Header search over arbitrary bytes, and a record built for every image it finds. The first
// input byte chooses the modern-images switch (embedded PNG images, bit 0) and the window (the
// other bits) through which the same bytes are searched again as a file, which must find the
// same images: bitmap images, and with the switch PNG images too; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resource/dll_image.h"
#include "resource/header_search.h"
#include "resource/png_icon.h"
#include "resource/png_search.h"
#include "resource/res_to_icon.h"

namespace {

// Traps unless each image found lies at the wanted position with the input's bytes there.
template <typename Found>
void ExpectFound(const std::vector<Found>& found, const std::vector<size_t>& want, const uint8_t* data) {
  if (found.size() != want.size()) __builtin_trap();
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].position != want[i]) __builtin_trap();
    for (size_t k = 0; k < found[i].bytes.size(); ++k) {
      if (found[i].bytes[k] != data[want[i] + k]) __builtin_trap();
    }
  }
}

void SearchAsFile(const uint8_t* data, size_t size, size_t window, bool modern) {
  using namespace pictrove;
  const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return;
  }
  TFileReader reader("/proc/self/fd/" + std::to_string(fd));
  FileScanSource source(reader, window);
  if (modern) {
    std::vector<size_t> want;
    for (const FoundPng& png : SearchPngImages(ByteView(data, size))) want.push_back(png.position);
    const auto readAt = [&reader](uint64_t offset, uint8_t* buffer, size_t count) {
      return reader.ReadAt(offset, buffer, count);
    };
    ExpectFound(SearchPngImages(source, reader.SizeHint(), readAt), want, data);
  } else {
    ExpectFound(SearchIconImages(source), SearchIconHeaders(ByteView(data, size)), data);
  }
  ::close(fd);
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
    SearchAsFile(data + 1, size - 1, 64 + (data[0] >> 1), finder.FModernImages);
  } catch (const Error&) {
  }
  return 0;
}
