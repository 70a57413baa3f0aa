// The numbers a PE file's resource directory gives the icon and cursor resources.
#pragma once

#include <cstdint>

namespace pictrove {

constexpr uint32_t kRtCursor = 1;
constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupCursor = 12;
constexpr uint32_t kRtGroupIcon = 14;

}  // namespace pictrove
