// The PNG codec's error class and its fixed messages, one definition each.
#pragma once

#include <string>

#include "platform/errors.h"

namespace pictrove {

// Every error the PNG encoder and decoder raise is an EPngError with one of the texts below;
// it is an invalid-graphic error like the bitmap's own.
class EPngError : public EInvalidGraphic {
 public:
  explicit EPngError(const char* message) : EInvalidGraphic(message) {}
};

namespace png_messages {
// Encoder.
inline constexpr const char* kIdatSize = "Write PNG Param: Err IDAT Size(min:256  max:100000)";
inline constexpr const char* kWriteError = "Write Image (PNG): Write Error";
// Decoder.
inline constexpr const char* kNotPng = "PNG LoadStream: Not PNG Format";
inline constexpr const char* kTwoIhdr = "Read Header(PNG): appear two IHDR";
inline constexpr const char* kColorType = "Read Header(PNG): Error ColorType";
inline constexpr const char* kCompression = "Read Header(PNG): not support Compression";
inline constexpr const char* kFilter = "Read Header(PNG): not supprt Filter";
inline constexpr const char* kInterlace = "Read Header(PNG): not interlace type";
inline constexpr const char* kGreyBitDepth = "Read Header(PNG): Error Bitdepth";
inline constexpr const char* kAlphaChannel = "Read Header(PNG): not Use AlphaChannel";
inline constexpr const char* kBitDepth = "Read Header(PNG): Error BitDepth";
inline constexpr const char* kZlib = "PNG LoadStream: Error ZLIB";
inline constexpr const char* kReadError = "Read Image (PNG): Read Error";
}  // namespace png_messages

}  // namespace pictrove
