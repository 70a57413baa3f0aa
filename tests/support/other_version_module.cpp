// A container reader module of another version, for the core's check of the module it loads:
// the table of the module built here, with its minor version raised and a call added at its
// end (a newer module of the same major version, which must serve), or with its major
// version raised (which must not).
#include <dlfcn.h>

#include "containers/container_api.h"

namespace {

struct NewerTable {
  pictrove_containers_api api;
  int (*later_call)(void);
};

int LaterCall(void) { return 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const pictrove_containers_api* pictrove_containers(void) {
  static const NewerTable table = [] {
    NewerTable made{};
    void* real = ::dlopen(PICTROVE_REAL_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = real != nullptr ? reinterpret_cast<pictrove_containers_entry>(::dlsym(real, PICTROVE_CONTAINERS_ENTRY))
                                 : nullptr;
    if (entry == nullptr) return made;
    made.api = *entry();
    made.api.size = sizeof made;
    made.api.minor += PICTROVE_MINOR_STEP;
    made.api.major += PICTROVE_MAJOR_STEP;
    made.later_call = LaterCall;
    return made;
  }();
  return table.api.open != nullptr ? &table.api : nullptr;
}
