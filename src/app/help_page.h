// Where the help page is: installed beside the program, or in the source tree of a build
// that was not installed.
#pragma once

#include <QString>

namespace pictrove {

// <program folder>/../share/doc/pictrove/help/index.html when it exists, else the page in the
// source tree; index.en.html instead when the window's texts are English.
QString HelpPagePath();

}  // namespace pictrove
