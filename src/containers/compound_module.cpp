// Compound files (MSI packages) as a format of the container module: libmsi and the thirty-odd
// libraries it pulls in live in a module of their own, pictrove-msi.so beside this one, loaded
// only when a compound file wins the bid. Its members are handed through as its table gives
// them.
#include "containers/compound_module.h"

#include <dlfcn.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "containers/container_sniff.h"

namespace pictrove::containers {

namespace {

constexpr const char* kModuleName = "pictrove-msi.so";

const char kThisModule = 0;  // an address inside this module

// The folder of this module, with its trailing '/'.
std::string ModuleFolder() {
  Dl_info info{};
  if (::dladdr(&kThisModule, &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

struct Loaded {
  const pictrove_containers_api* api = nullptr;
  std::string error;
};

const Loaded& Module() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] {
    const std::string path = ModuleFolder() + kModuleName;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      loaded.error = std::string(kModuleName) + " cannot be loaded: " + (why != nullptr ? why : path);
      return;
    }
    auto entry = reinterpret_cast<pictrove_containers_entry>(::dlsym(handle, PICTROVE_CONTAINERS_ENTRY));
    const pictrove_containers_api* api = entry != nullptr ? entry() : nullptr;
    // Built with this module: the same table, whatever its version says of others.
    if (api == nullptr || api->major != PICTROVE_CONTAINERS_MAJOR || api->size < sizeof(pictrove_containers_api)) {
      loaded.error = path + ": not a compound-file module of this version";
      ::dlclose(handle);
      return;
    }
    loaded.api = api;  // kept loaded until the program ends
  });
  return loaded;
}

// A container of the compound-file module, through its table.
class ForwardedReader final : public FormatReader {
 public:
  ForwardedReader(const pictrove_containers_api& api, pictrove_container* handle) : api_(api), handle_(handle) {}
  ~ForwardedReader() override { api_.close(handle_); }
  ForwardedReader(const ForwardedReader&) = delete;
  ForwardedReader& operator=(const ForwardedReader&) = delete;

  int Next(pictrove_member& member) override { return Checked(api_.next(handle_, &member)); }
  int64_t Read(void* buffer, size_t size) override {
    const int64_t got = api_.read(handle_, buffer, size);
    if (got == PICTROVE_READ_NO_MEMORY) throw std::bad_alloc();
    return got;
  }
  bool DataExtent(uint64_t& offset, uint64_t& size) override {
    return api_.data_extent != nullptr && api_.data_extent(handle_, &offset, &size) != 0;
  }
  uint64_t Consumed() override { return api_.consumed(handle_); }
  const char* SingleSuffix() override { return api_.single_suffix(handle_); }
  const char* Error() override { return api_.error(handle_); }
  const char* Warning() override {
    const bool has = api_.size >= offsetof(pictrove_containers_api, warning) + sizeof api_.warning;
    return has && api_.warning != nullptr ? api_.warning(handle_) : nullptr;
  }
  bool ExtentCrc(uint32_t& crc) override {
    const bool has = api_.size >= offsetof(pictrove_containers_api, extent_crc) + sizeof api_.extent_crc;
    return has && api_.extent_crc != nullptr && api_.extent_crc(handle_, &crc) != 0;
  }

 private:
  static int Checked(int status) {
    if (status == PICTROVE_CONTAINER_NO_MEMORY) throw std::bad_alloc();
    return status;
  }

  const pictrove_containers_api& api_;
  pictrove_container* const handle_;
};

// Reports only why the module could not be loaded.
class Unloadable final : public FormatReader {
 public:
  explicit Unloadable(std::string why) : why_(std::move(why)) {}
  int Next(pictrove_member&) override { return PICTROVE_CONTAINER_DAMAGED; }
  int64_t Read(void*, size_t) override { return PICTROVE_READ_DAMAGED; }
  uint64_t Consumed() override { return 0; }
  const char* Error() override { return why_.c_str(); }

 private:
  std::string why_;
};

int Bid(const Look& look) { return IsCompoundFile(look.head, look.headSize) ? 64 : 0; }

Opened Open(pictrove_source& source) {
  Opened opened;
  const Loaded& module = Module();
  if (module.api == nullptr) {
    opened.status = PICTROVE_CONTAINER_DAMAGED;
    opened.reader = std::make_unique<Unloadable>(module.error);
    return opened;
  }
  pictrove_container* handle = nullptr;
  opened.status = module.api->open(&source, &handle);
  if (opened.status == PICTROVE_CONTAINER_NO_MEMORY) throw std::bad_alloc();
  if (handle != nullptr) opened.reader = std::make_unique<ForwardedReader>(*module.api, handle);
  return opened;
}

}  // namespace

const FormatDescriptor kCompoundFormat = {"msi", Bid, Open};

}  // namespace pictrove::containers
