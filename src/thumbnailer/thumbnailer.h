// pictrove-thumbnailer: the freedesktop.org thumbnailer for Windows programs and libraries.
// File managers run it as `pictrove-thumbnailer -s SIZE INPUT OUTPUT` on every such file, in
// a sandbox: it reads nothing but INPUT and writes nothing but OUTPUT.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace pictrove::thumbnailer {

// The path of INPUT: a path as it is, or a local file:// URI decoded; "" for another URI.
std::string InputPath(const std::string& input);

// Runs one command line (without the program name); returns the exit status: 0 the thumbnail
// is written, 1 no thumbnail (no usable icon group, or INPUT or OUTPUT failed; nothing is
// written), 2 a usage error.
int RunThumbnailer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pictrove::thumbnailer
