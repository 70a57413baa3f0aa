// Our strings are UTF-8 std::string; Qt's are QString.
#pragma once

#include <QString>
#include <string>

namespace pictrove {

inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace pictrove
