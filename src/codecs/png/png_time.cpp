#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "codecs/png/png_types.h"

namespace pictrove {

namespace {

// SOURCE_DATE_EPOCH as a time, when it is set to a whole number of seconds a year of four
// digits can hold; anything else leaves the system clock in charge.
bool SourceDateEpoch(std::time_t& time) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return false;
  const std::string_view digits(text);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  constexpr long long kYear9999 = 253402300799;  // 9999-12-31 23:59:59
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || seconds < 0 ||
      seconds > kYear9999)
    return false;
  time = static_cast<std::time_t>(seconds);
  return true;
}

}  // namespace

TPngTime TPngTime::Now() {
  std::time_t now = 0;
  if (!SourceDateEpoch(now)) now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint8_t>(utc.tm_mon + 1),
          static_cast<uint8_t>(utc.tm_mday),         static_cast<uint8_t>(utc.tm_hour),
          static_cast<uint8_t>(utc.tm_min),          static_cast<uint8_t>(utc.tm_sec)};
}

}  // namespace pictrove
