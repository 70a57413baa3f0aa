// The extraction method options handed to the driver; the desktop program hands them over at
// every cancel check, and the driver takes them up when a file starts, so that a change in the
// settings applies from the next file on.
#pragma once

#include "workflow/extraction_driver.h"
#include "workflow/option_values.h"

namespace pictrove {

inline void ApplyExtractionOptions(const TOptionValues& options, ExtractionDriver& driver) {
  driver.FBmpHdrSearch = options.FBmpHdrSearch;
  driver.FDLL32Analize = options.FDLL32Analize;
  driver.FModernImages = options.FModernImages;
  driver.FOpenArchives = options.FOpenArchives;
  driver.FReadAni = options.FReadAni;
}

}  // namespace pictrove
