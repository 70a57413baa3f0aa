// What an NSIS installer's header block says about its files: the entries of its script that
// extract a file (with the output folder that the last SetOutPath gave) and the one that writes the
// uninstaller, in the script's order, each with the place of its data. Names are those 7-Zip gives:
// the path under the install folder ($INSTDIR/ dropped), other roots kept by their variable's name
// ($PLUGINSDIR/splash.exe), '/' between folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::containers {

struct NsisFile {
  std::string name;
  uint32_t data = 0;  // the offset of its data block among the data blocks
  // The uninstaller: `data` is the block of its icon images, `iconsSize` their size; the
  // uninstaller's own data is the block after it.
  bool uninstaller = false;
  uint32_t iconsSize = 0;
};

struct NsisScript {
  std::vector<NsisFile> files;
};

// The files the header block names; none when its tables do not lie within it (`error` says why).
std::optional<NsisScript> ReadNsisScript(const std::vector<unsigned char>& header, std::string& error);

}  // namespace pictrove::containers
