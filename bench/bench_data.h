// Inputs shared by the benchmarks: a large buffer of random bytes, a small icon image, and a
// folder of real Windows programs and DLLs with icons.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace pictrove::bench {

// 256 MiB of random bytes, made once per process.
inline const std::vector<uint8_t>& RandomBuffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(size_t{256} << 20);
    std::mt19937_64 random(42);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      const uint64_t v = random();
      std::memcpy(&bytes[i], &v, 8);
    }
    return bytes;
  }();
  return buffer;
}

// A 32 × 32, 4-bit icon image: its 40-byte info header, a 16-colour table, colour rows and
// mask, all but the header filled with 0x11.
inline std::vector<uint8_t> SmallIconImage() {
  std::vector<uint8_t> image(40 + 64 + 512 + 128, 0x11);
  const uint32_t header[] = {40, 32, 64};
  std::memcpy(image.data(), header, sizeof header);
  image[12] = 1;  // biPlanes 1, biBitCount 4
  image[13] = 0;
  image[14] = 4;
  image[15] = 0;
  return image;
}

// A folder of 32-bit Windows programs and DLLs with icons, made once per process by
// bench/make_pe_folder.sh (with PNG-compressed icons in the DLLs when `withPng`); empty when
// it cannot be made.
inline const std::string& PeFolder(bool withPng = false) {
  auto make = [](bool png) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (png ? "pictrove-bench-pe-png" : "pictrove-bench-pe")).string();
    std::filesystem::remove_all(path);
    const std::string command = std::string(PICTROVE_SOURCE_DIR) + "/bench/make_pe_folder.sh '" + path + "' '" +
                                PICTROVE_TESTDATA_DIR + "/icons'" + (png ? " 3 png" : "");
    return std::system(command.c_str()) == 0 ? path : std::string();
  };
  static const std::string plain = make(false);
  if (!withPng) return plain;
  static const std::string png = make(true);
  return png;
}

}  // namespace pictrove::bench
