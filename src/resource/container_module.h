// The container reader module (pictrove-containers.so), opened with dlopen on first use so
// that programs start without the archive libraries and the thumbnailer never loads them.
#pragma once

#include <string>

#include "containers/container_api.h"

namespace pictrove {

inline constexpr const char* kContainerModuleName = "pictrove-containers.so";

// The module's calls; loads the module on the first call. Raises Error naming the module when
// it cannot be found or loaded. Looked for, in order: the file that the environment variable
// PICTROVE_CONTAINER_MODULE names; when the core is linked into a shared library (libpictrove),
// beside that library and in the folder it is installed to, relative to the library's; then
// beside the running program, and in the folder it is installed to, relative to the program's.
// A module of another major version, or older than this core, is not used.
const pictrove_containers_api& ContainerApi();

// The module's calls, or null when it cannot be loaded.
const pictrove_containers_api* LoadedContainerApi();

}  // namespace pictrove
