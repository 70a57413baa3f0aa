// Running the independent tools the tests compare against (ImageMagick, icoutils).
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"

namespace pictrove::test {

// Standard output of a shell command; empty when it fails.
inline std::vector<uint8_t> Capture(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

inline std::string CaptureText(const std::string& command) {
  const std::vector<uint8_t> out = Capture(command);
  return std::string(out.begin(), out.end());
}

// ImageMagick's decoding of the first image of a picture file, as 8-bit RGBA rows top-down;
// width 0 when it cannot read the file.
struct MagickImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  TColor Color(int x, int y) const {
    const size_t at = 4 * static_cast<size_t>(y * width + x);
    return MakeColor(rgba.at(at), rgba.at(at + 1), rgba.at(at + 2));
  }
  uint8_t Alpha(int x, int y) const { return rgba.at(4 * static_cast<size_t>(y * width + x) + 3); }
};

inline MagickImage ReadWithMagick(const std::string& path) {
  MagickImage image;
  const std::string quoted = "'" + path + "[0]'";
  if (std::sscanf(CaptureText("identify -format '%w %h' " + quoted).c_str(), "%d %d", &image.width,
                  &image.height) != 2) {
    return {};
  }
  image.rgba = Capture("convert " + quoted + " -depth 8 rgba:-");
  if (image.rgba.size() != 4 * static_cast<size_t>(image.width * image.height)) return {};
  return image;
}

}  // namespace pictrove::test
