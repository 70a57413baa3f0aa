// The language of the texts the front ends without a window show (the command line, the
// library): the system's own Japanese texts under the C and POSIX locales and Japanese ones,
// English under every other, from the window's English catalogue, so that a text is translated
// once. The language is decided from the environment each time (LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG), as the window decides it: hosts such as Python never set the C
// library's message locale.
#pragma once

#include <string>

namespace pictrove {

// True when the system's own (Japanese) texts are shown.
bool SourceTextsShown();

// `text`, one of the system's Japanese texts, in the language shown; a text the catalogue
// lacks stays as it is.
std::string Localised(const std::string& text);

}  // namespace pictrove
