// The desktop program's arguments: the paths it opens as a drop when it starts.
#pragma once

#include <string>
#include <vector>

namespace pictrove {

// argv[1..argc-1] as the system gave them, bytes and all (a name that is not UTF-8 stays
// whole), each made absolute with the working folder. Qt has taken its own options out.
std::vector<std::string> ArgumentPaths(int argc, char** argv);

}  // namespace pictrove
