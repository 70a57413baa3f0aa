#include "resource/container_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/errors.h"
#include "resource/file_names.h"

#ifndef PICTROVE_CONTAINER_MODULE_RELDIR
#define PICTROVE_CONTAINER_MODULE_RELDIR "../lib/pictrove"
#endif
#ifndef PICTROVE_CONTAINER_MODULE_LIBRELDIR
#define PICTROVE_CONTAINER_MODULE_LIBRELDIR "pictrove"
#endif

namespace pictrove {

namespace {

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return "";
  return ExtractFilePath(std::string(buffer.data(), static_cast<size_t>(length)));
}

std::string RealPath(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (real == nullptr) return "";
  std::string result(real);
  std::free(real);
  return result;
}

const char kThisBinary = 0;  // an address inside the binary this code is linked into

// The folder of the shared library this code is linked into (libpictrove, loaded by some other
// program); "" when it is linked into the running program itself.
std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(&kThisBinary, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') return "";
  const std::string library = RealPath(info.dli_fname);
  if (library.empty() || library == RealPath("/proc/self/exe")) return "";
  return ExtractFilePath(library);
}

std::vector<std::string> Candidates() {
  std::vector<std::string> paths;
  if (const char* chosen = std::getenv("PICTROVE_CONTAINER_MODULE"); chosen != nullptr && *chosen != '\0') {
    paths.emplace_back(chosen);
    return paths;
  }
  // A library's module is the one installed with it, wherever the program that loaded it lies.
  if (const std::string library = LibraryFolder(); !library.empty()) {
    paths.push_back(library + kContainerModuleName);
    paths.push_back(library + PICTROVE_CONTAINER_MODULE_LIBRELDIR "/" + kContainerModuleName);
  }
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    paths.push_back(folder + kContainerModuleName);
    paths.push_back(folder + PICTROVE_CONTAINER_MODULE_RELDIR "/" + kContainerModuleName);
  }
  return paths;
}

struct Loaded {
  const pictrove_containers_api* api = nullptr;
  std::string error;
};

// The minor version whose calls this core uses; a module at least as new serves it.
constexpr uint32_t kMinorNeeded = 0;

// A table this core can use: its major version, at least its minor version, and every call
// that version has. Calls of later minor versions are optional and checked where used.
bool Usable(const pictrove_containers_api* api) {
  return api != nullptr && api->major == PICTROVE_CONTAINERS_MAJOR && api->minor >= kMinorNeeded &&
         api->size >= offsetof(pictrove_containers_api, data_extent) && api->may_contain != nullptr &&
         api->open != nullptr && api->next != nullptr && api->read != nullptr && api->consumed != nullptr &&
         api->single_suffix != nullptr && api->error != nullptr && api->close != nullptr;
}

Loaded Load() {
  Loaded loaded;
  std::string tried;
  for (const std::string& path : Candidates()) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      tried += (tried.empty() ? "" : "; ") + std::string(::dlerror());
      continue;
    }
    auto entry = reinterpret_cast<pictrove_containers_entry>(::dlsym(handle, PICTROVE_CONTAINERS_ENTRY));
    const pictrove_containers_api* api = entry != nullptr ? entry() : nullptr;
    if (!Usable(api)) {
      tried += (tried.empty() ? "" : "; ") + path + ": not a container reader module of this version";
      ::dlclose(handle);
      continue;
    }
    loaded.api = api;  // kept loaded until the program ends
    return loaded;
  }
  loaded.error = tried.empty() ? "no place to look for it" : tried;
  return loaded;
}

const Loaded& Module() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(); });
  return loaded;
}

}  // namespace

const pictrove_containers_api& ContainerApi() {
  const Loaded& loaded = Module();
  if (loaded.api == nullptr) {
    throw Error(std::string("the container reader module ") + kContainerModuleName + " cannot be loaded", loaded.error);
  }
  return *loaded.api;
}

const pictrove_containers_api* LoadedContainerApi() { return Module().api; }

}  // namespace pictrove
