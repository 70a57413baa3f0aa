// The C table of a container module over its list of formats: every call of the table runs
// with the UTF-8 character type (names are converted by libarchive through it; a handle may
// move between threads, so it is set around each call, never for the process), and catches
// whatever the readers raise: out of memory is an error of its own, never "no container".
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <new>
#include <string>
#include <vector>

#include "containers/container_sniff.h"
#include "containers/format_reader.h"

struct pictrove_container {
  std::unique_ptr<pictrove::containers::FormatReader> reader;
  std::string error;  // what a reader raised, which then ends the container
};

namespace pictrove::containers {

namespace {

const FormatDescriptor* const* gFormats = nullptr;
size_t gFormatCount = 0;

// Sets the UTF-8 character type on this thread for the life of the object.
class Utf8Ctype {
 public:
  Utf8Ctype() : old_(Locale() != locale_t{} ? ::uselocale(Locale()) : locale_t{}) {}
  ~Utf8Ctype() {
    if (old_ != locale_t{}) ::uselocale(old_);
  }
  Utf8Ctype(const Utf8Ctype&) = delete;
  Utf8Ctype& operator=(const Utf8Ctype&) = delete;

 private:
  // Made once and kept for the life of the process: a locale object may serve every thread.
  static locale_t Locale() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return utf8;
  }
  locale_t old_;
};

bool SourceUsable(const pictrove_source* source) {
  return source != nullptr && source->api != nullptr && source->api->major == PICTROVE_SOURCE_MAJOR &&
         source->api->size >= sizeof(pictrove_source_api);
}

// The first and last bytes of the source, for the bids: pointers into it when it is in
// memory, else read into buffers kept by the thread.
Look LookAt(pictrove_source& source) {
  Look look;
  look.size = source.api->length(&source);
  if (const auto* base = static_cast<const unsigned char*>(source.api->base(&source))) {
    look.head = base;
    look.headSize = static_cast<size_t>(std::min<uint64_t>(look.size, kSniffHead));
    look.tailSize = static_cast<size_t>(std::min<uint64_t>(look.size, kSniffTail));
    look.tail = base + (look.size - look.tailSize);
    return look;
  }
  thread_local std::vector<unsigned char> head(kSniffHead);
  thread_local std::vector<unsigned char> tail(kSniffTail);
  const int64_t headRead = source.api->read_at(&source, 0, head.data(), head.size());
  look.head = head.data();
  look.headSize = headRead > 0 ? static_cast<size_t>(headRead) : 0;
  if (look.size <= look.headSize) {
    look.tail = look.head;
    look.tailSize = look.headSize;
    return look;
  }
  const uint64_t tailStart = look.size > tail.size() ? look.size - tail.size() : 0;
  const int64_t tailRead = source.api->read_at(&source, tailStart, tail.data(), static_cast<size_t>(look.size - tailStart));
  look.tail = tail.data();
  look.tailSize = tailRead > 0 ? static_cast<size_t>(tailRead) : 0;
  return look;
}

int MayContain(const void* head, size_t headSize, const void* tail, size_t tailSize, uint64_t size) {
  try {
    const Utf8Ctype ctype;
    const Look look{static_cast<const unsigned char*>(head), headSize, static_cast<const unsigned char*>(tail),
                    tailSize, size};
    for (size_t i = 0; i < gFormatCount; ++i) {
      if (gFormats[i]->bid(look) > 0) return 1;
    }
    return 0;
  } catch (...) {
    return 1;  // the readers will say what is wrong
  }
}

// The bidders in falling order of their bids, those that bid nothing left out; equal bids in
// the order of the list.
std::vector<const FormatDescriptor*> Bidders(const Look& look) {
  std::vector<std::pair<int, const FormatDescriptor*>> bids;
  for (size_t i = 0; i < gFormatCount; ++i) {
    const int bid = gFormats[i]->bid(look);
    if (bid > 0) bids.emplace_back(bid, gFormats[i]);
  }
  std::stable_sort(bids.begin(), bids.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<const FormatDescriptor*> out;
  for (const auto& bid : bids) out.push_back(bid.second);
  return out;
}

int Open(pictrove_source* source, pictrove_container** out) {
  if (out == nullptr) return PICTROVE_CONTAINER_NOT_CONTAINER;
  *out = nullptr;
  if (!SourceUsable(source)) return PICTROVE_CONTAINER_NOT_CONTAINER;
  try {
    const Utf8Ctype ctype;
    for (const FormatDescriptor* format : Bidders(LookAt(*source))) {
      Opened opened = format->open(*source);
      if (opened.status == PICTROVE_CONTAINER_NOT_CONTAINER) continue;
      auto container = std::make_unique<pictrove_container>();
      container->reader = std::move(opened.reader);
      *out = container.release();
      return opened.status;
    }
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  } catch (const std::bad_alloc&) {
    return PICTROVE_CONTAINER_NO_MEMORY;
  } catch (...) {
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
}

// Runs a call of an open container's reader; what it raises ends the container.
template <typename Call, typename Result>
Result Guarded(pictrove_container* container, Call call, Result failed, Result noMemory) {
  if (container->reader == nullptr) return failed;
  try {
    const Utf8Ctype ctype;
    return call(*container->reader);
  } catch (const std::bad_alloc&) {
    return noMemory;
  } catch (const std::exception& error) {
    container->error = error.what();
  } catch (...) {
    container->error = "unexpected failure";
  }
  container->reader.reset();
  return failed;
}

int Next(pictrove_container* container, pictrove_member* member) {
  return Guarded(
      container, [member](FormatReader& reader) { return reader.Next(*member); }, int{PICTROVE_CONTAINER_DAMAGED},
      int{PICTROVE_CONTAINER_NO_MEMORY});
}

int64_t Read(pictrove_container* container, void* buffer, size_t size) {
  return Guarded(
      container, [buffer, size](FormatReader& reader) { return reader.Read(buffer, size); },
      int64_t{PICTROVE_READ_DAMAGED}, int64_t{PICTROVE_READ_NO_MEMORY});
}

uint64_t Consumed(pictrove_container* container) {
  return Guarded(
      container, [](FormatReader& reader) { return reader.Consumed(); }, uint64_t{0}, uint64_t{0});
}

const char* SingleSuffix(pictrove_container* container) {
  return Guarded(
      container, [](FormatReader& reader) { return reader.SingleSuffix(); }, "", "");
}

const char* SingleReplacement(pictrove_container* container) {
  return Guarded(
      container, [](FormatReader& reader) { return reader.SingleReplacement(); }, "", "");
}

const char* Error(pictrove_container* container) {
  if (container->reader == nullptr) return container->error.c_str();
  return Guarded(
      container, [](FormatReader& reader) { return reader.Error(); }, "", "out of memory");
}

int DataExtent(pictrove_container* container, uint64_t* offset, uint64_t* size) {
  return Guarded(
      container, [offset, size](FormatReader& reader) { return reader.DataExtent(*offset, *size) ? 1 : 0; }, 0, 0);
}

const char* Warning(pictrove_container* container) {
  return Guarded(
      container, [](FormatReader& reader) { return reader.Warning(); }, static_cast<const char*>(nullptr),
      static_cast<const char*>(nullptr));
}

int ExtentCrc(pictrove_container* container, uint32_t* crc) {
  return Guarded(
      container, [crc](FormatReader& reader) { return reader.ExtentCrc(*crc) ? 1 : 0; }, 0, 0);
}

void Close(pictrove_container* container) {
  const Utf8Ctype ctype;
  delete container;
}

constexpr uint32_t kMinor = 2;

const pictrove_containers_api kTable = {
    sizeof(pictrove_containers_api), PICTROVE_CONTAINERS_MAJOR, kMinor, MayContain, Open, Next, Read, Consumed,
    SingleSuffix, Error, Close, DataExtent, Warning, ExtentCrc, SingleReplacement,
};

}  // namespace

const pictrove_containers_api* ModuleTable(const FormatDescriptor* const* formats, size_t count) {
  gFormats = formats;
  gFormatCount = count;
  return &kTable;
}

}  // namespace pictrove::containers
