// Header search over arbitrary bytes, and a record built for every image it finds. The first
// input byte chooses the modern-images switch (embedded PNG images, bit 0) and the window (the
// other bits) through which the same bytes are searched again as a file, in one pass for both
// kinds, which must find what the search for each kind alone finds in memory; the rest is the
// file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// An image one pass took: its position, whether it is PNG data, and its bytes.
struct Taken {
  size_t position;
  bool png;
  std::vector<uint8_t> bytes;
};

// Traps unless the images taken are those wanted, in order, each with the input's bytes at
// its position.
void ExpectTaken(const std::vector<Taken>& taken, const std::vector<std::pair<size_t, bool>>& want,
                 const uint8_t* data, size_t size) {
  if (taken.size() != want.size()) __builtin_trap();
  for (size_t i = 0; i < taken.size(); ++i) {
    if (taken[i].position != want[i].first || taken[i].png != want[i].second) __builtin_trap();
    if (taken[i].bytes.size() > size - taken[i].position) __builtin_trap();
    for (size_t k = 0; k < taken[i].bytes.size(); ++k) {
      if (taken[i].bytes[k] != data[taken[i].position + k]) __builtin_trap();
    }
  }
}

// Searches the input again as a file through a window, in one pass for bitmaps and, with
// `modern`, PNG images: it must take what the searches over the input in memory find each
// alone.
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
  std::vector<Taken> taken;
  ImageSearch search;
  search.takeBitmap = [&](uint64_t position, size_t length) {
    std::vector<uint8_t> bytes;
    if (!CopyFromScan(source, position, length, bytes)) return false;
    taken.push_back({static_cast<size_t>(position), false, std::move(bytes)});
    return true;
  };
  std::vector<std::pair<size_t, bool>> want;
  for (size_t position : SearchIconHeaders(ByteView(data, size))) want.emplace_back(position, false);
  if (modern) {
    search.takePng = [&](uint64_t position, std::vector<uint8_t> png) {
      taken.push_back({static_cast<size_t>(position), true, std::move(png)});
    };
    for (const FoundPng& png : SearchPngImages(ByteView(data, size))) want.emplace_back(png.position, true);
    std::sort(want.begin(), want.end());
  }
  SearchImages(source, search);
  ExpectTaken(taken, want, data, size);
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
