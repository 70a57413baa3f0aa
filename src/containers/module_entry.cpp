// The container module's entry: its formats, in the order equal bids are tried.
#include <iterator>

#include "containers/archive_reader.h"
#include "containers/cab_reader.h"
#include "containers/chm_reader.h"
#include "containers/inno_reader.h"
#include "containers/compound_module.h"
#include "containers/ms_compressed_reader.h"
#include "containers/nsis_reader.h"

namespace {

// Order here only decides between formats whose bids are equal: the bidders are sorted by a stable
// sort on the bid alone, so an earlier entry is opened first on a tie.
const pictrove::containers::FormatDescriptor* const kFormats[] = {
    &pictrove::containers::kCompoundFormat,
    &pictrove::containers::kInnoFormat,
    &pictrove::containers::kNsisFormat,
    &pictrove::containers::kArchiveFormat,
    &pictrove::containers::kMsCompressedFormat,
    &pictrove::containers::kChmFormat,
    &pictrove::containers::kMspackCabinetFormat,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pictrove_containers_api* pictrove_containers(void) {
  // Each call stores this list as the module's shared format list and returns the same static call
  // table over it.
  return pictrove::containers::ModuleTable(kFormats, std::size(kFormats));
}
