// Checked arithmetic: every size computed from outside data goes through these helpers, so an
// overflow raises EIntOverflow and a value that does not fit its target raises ERangeError.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/errors.h"

namespace pictrove {

inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline uint32_t CheckedAddU32(uint32_t a, uint32_t b) {
  uint32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline uint32_t CheckedMulU32(uint32_t a, uint32_t b) {
  uint32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline size_t CheckedAddSize(size_t a, size_t b) {
  size_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

inline size_t CheckedMulSize(size_t a, size_t b) {
  size_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

// True when `value` is representable as T.
template <typename T, typename V>
constexpr bool Fits(V value) {
  static_assert(std::is_integral_v<T> && std::is_integral_v<V>);
  return std::in_range<T>(value);
}

// Narrows `value` to T, raising ERangeError when it does not fit.
template <typename T, typename V>
T Narrow(V value) {
  if (!Fits<T>(value)) throw ERangeError();
  return static_cast<T>(value);
}

}  // namespace pictrove
