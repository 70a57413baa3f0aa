// The options the commands read while they run: the confirmations, the export background
// colour (or transparency) and the extraction method. The settings dialog edits them; the
// settings store keeps them between runs.
#pragma once

#include <cstdint>

namespace pictrove {

struct TOptionValues {
  bool FDeleteConfirm = false;     // ask before deleting rows and before clearing the list
  bool FOverWriteConfirm = false;  // ask before a save replaces existing files
  int32_t FBackColorIndex = 0;     // colour-grid index (0..15) drawn behind exported pictures
  bool FDLL32Analize = false;      // read non-icon files by PE structure analysis
  bool FBmpHdrSearch = true;       // read non-icon files by header search
  bool FModernImages = false;      // also read PNG-compressed icons and 64-bit PE files
  bool FTransparentExport = false;  // PNG and GIF saves keep the icon's transparency
  bool FOpenArchives = false;      // also read the members of archives and disk images
  bool FReadAni = false;           // animated cursors give their frames as a cursor file's rows
};

}  // namespace pictrove
