// The exceptions of the GIF codec, each with its fixed English message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace pictrove {

// A GIF file or image that the codec cannot write or read.
class EGifException : public Error {
 public:
  explicit EGifException(const std::string& message) : Error(message) {}
};

// An index outside a dynamic byte array (also: more decoded rows than the image has).
class EIndexOutOfBounds : public Error {
 public:
  EIndexOutOfBounds() : Error("Dynamic array index out of bounds") {}
};

// A byte array whose memory cannot be obtained, or that exceeds the reader's pixel budget.
class ENotEnoughMemory : public Error {
 public:
  ENotEnoughMemory() : Error("Not enough contiguous memory available") {}
};

// A position outside a list of the model (the images of a file), 0-based in the message.
class EListError : public Error {
 public:
  explicit EListError(int32_t index);
};

}  // namespace pictrove
