// The text the front ends without a window show for an error: the system's own text, then the
// cause in English where known, after the file it concerns when the text does not name it.
#pragma once

#include <exception>
#include <string>

namespace pictrove {

std::string ErrorText(const std::exception& error);

}  // namespace pictrove
