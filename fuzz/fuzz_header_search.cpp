// Header search over arbitrary bytes, and a record built for every image it finds. The same
// bytes searched as a file through a small window (its size from the first byte) must give
// the same images.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resource/dll_image.h"
#include "resource/header_search.h"

namespace {

void SearchAsFile(const uint8_t* data, size_t size, const std::vector<size_t>& want) {
  using namespace pictrove;
  const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return;
  }
  TFileReader reader("/proc/self/fd/" + std::to_string(fd));
  FileScanSource source(reader, 64 + (size > 0 ? data[0] : 0));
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
  TDLLImage finder;
  finder.FHeaderSearch = true;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      TResource res;
      finder.GetIcon(i, res);
      if (GetResDibSize(res) + 22 != static_cast<int32_t>(res.Size())) __builtin_trap();
    }
    SearchAsFile(data, size, finder.IconPositions());
  } catch (const Error&) {
  }
  return 0;
}
