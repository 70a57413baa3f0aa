// The container reader module: libarchive and libmsi behind the small C table of
// container_api.h. Each libarchive format and filter is enabled by name; the catch-all set-up
// is never used, since its mtree reader bids on ordinary text files and some of its filters
// run outside programs. The raw format (a single compressed file) counts only under one of the
// filters enabled here. A compound file that no archive reader takes may be an MSI package.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "containers/container_api.h"
#include "containers/container_sniff.h"
#include "containers/msi_package.h"

struct pictrove_container {
  ~pictrove_container() {
    msi.reset();
    if (memoryFile >= 0) ::close(memoryFile);
    if (reader != nullptr) archive_read_free(reader);
    if (openFile >= 0) ::close(openFile);
  }
  std::unique_ptr<MsiPackage> msi;  // set for an MSI package, which `reader` is not used for
  int memoryFile = -1;              // an MSI package in memory, as libmsi reads it: a memfd
  int openFile = -1;                // the file the archive reader reads
  archive* reader = nullptr;
  archive_entry* pending = nullptr;  // the first header, read by open to recognise the bytes
  int pendingStatus = ARCHIVE_OK;
  std::string name;
  std::string error;
  std::string suffix;
};

namespace {

constexpr size_t kBlockSize = size_t{64} << 10;

archive* NewReader() {
  archive* reader = archive_read_new();
  if (reader == nullptr) return nullptr;
  archive_read_support_format_zip(reader);
  archive_read_support_format_7zip(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_format_xar(reader);
  archive_read_support_format_ar(reader);
  archive_read_support_format_raw(reader);
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzma(reader);
  archive_read_support_filter_zstd(reader);
  archive_read_support_filter_lz4(reader);
  archive_read_support_filter_compress(reader);
  archive_read_support_filter_rpm(reader);
  return reader;
}

const char* SuffixOf(int filter) {
  switch (filter) {
    case ARCHIVE_FILTER_GZIP: return ".gz";
    case ARCHIVE_FILTER_BZIP2: return ".bz2";
    case ARCHIVE_FILTER_XZ: return ".xz";
    case ARCHIVE_FILTER_LZMA: return ".lzma";
    case ARCHIVE_FILTER_ZSTD: return ".zst";
    case ARCHIVE_FILTER_LZ4: return ".lz4";
    case ARCHIVE_FILTER_COMPRESS: return ".Z";
    default: return "";
  }
}

void Close(pictrove_container* container) { delete container; }

std::string ErrorText(archive* reader, const char* fallback) {
  const char* text = archive_error_string(reader);
  return text != nullptr && *text != '\0' ? text : fallback;
}

// Reads the first header: a format must have recognised the bytes, and the raw format counts
// only under a compression filter (filter 0 is then not "none").
int Recognise(pictrove_container* container, pictrove_container** out) {
  archive* reader = container->reader;
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(reader, &entry);
  const int format = archive_format(reader);
  // A compression filter recognised the bytes but what it gives cannot be read: a damaged
  // compressed container (a truncated .tar.xz), not a plain file.
  const bool filtered = archive_filter_count(reader) >= 2 && *SuffixOf(archive_filter_code(reader, 0)) != '\0';
  if (status == ARCHIVE_EOF || (format == 0 && !(filtered && status < ARCHIVE_WARN))) {
    Close(container);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  if ((format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW) {
    const int filter = archive_filter_code(reader, 0);
    if (archive_filter_count(reader) < 2 || *SuffixOf(filter) == '\0') {
      Close(container);
      return PICTROVE_CONTAINER_NOT_CONTAINER;
    }
    container->suffix = SuffixOf(filter);
  }
  *out = container;
  if (status < ARCHIVE_WARN) {
    container->pendingStatus = status;
    container->error = ErrorText(reader, "damaged header");
    return PICTROVE_CONTAINER_DAMAGED;
  }
  container->pending = entry;
  return PICTROVE_CONTAINER_OK;
}

template <typename Open>
int OpenWith(pictrove_container** out, Open open) {
  *out = nullptr;
  auto* container = new (std::nothrow) pictrove_container;
  if (container == nullptr) return PICTROVE_CONTAINER_NOT_CONTAINER;
  container->reader = NewReader();
  if (container->reader == nullptr) {
    Close(container);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  if (open(container->reader) != ARCHIVE_OK) {
    // Opening reads only through the filters: one that recognised its bytes and then failed
    // on them (a truncated .xz) makes a damaged container; a file that cannot be read is no
    // container, and its reading as a file says why.
    // (libarchive's own "misc" and "file format" error numbers, which its header keeps private)
    const int error = archive_errno(container->reader);
    if (error != -1 && error != EILSEQ) {
      Close(container);
      return PICTROVE_CONTAINER_NOT_CONTAINER;
    }
    container->pendingStatus = ARCHIVE_FATAL;
    container->error = ErrorText(container->reader, "damaged compressed data");
    *out = container;
    return PICTROVE_CONTAINER_DAMAGED;
  }
  return Recognise(container, out);
}

// The signature of a compound file, which an MSI package is.
constexpr unsigned char kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

int OpenPackage(const char* path, int memoryFile, pictrove_container** out) {
  auto* container = new (std::nothrow) pictrove_container;
  if (container == nullptr) {
    if (memoryFile >= 0) ::close(memoryFile);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  container->memoryFile = memoryFile;
  container->msi = std::make_unique<MsiPackage>();
  if (!container->msi->Open(path)) {
    Close(container);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  *out = container;
  return PICTROVE_CONTAINER_OK;
}

// The first and last bytes of the open file, looked at before any reader is set up.
bool Sniff(int file, uint64_t size) {
  thread_local std::vector<unsigned char> head(kSniffHead);
  thread_local std::vector<unsigned char> tail(kSniffTail);
  const ssize_t headRead = ::pread(file, head.data(), head.size(), 0);
  if (headRead < 0) return true;  // the readers will say what is wrong
  const auto headSize = static_cast<size_t>(headRead);
  if (size <= headSize) return MayBeContainer(head.data(), headSize, head.data(), headSize, size);
  const uint64_t tailStart = size > tail.size() ? size - tail.size() : 0;
  const ssize_t tailRead = ::pread(file, tail.data(), static_cast<size_t>(size - tailStart), static_cast<off_t>(tailStart));
  return MayBeContainer(head.data(), headSize, tail.data(), tailRead > 0 ? static_cast<size_t>(tailRead) : 0, size) ||
         tailRead < 0;
}

// Only a regular file is looked at: opening a FIFO would wait for a writer, and a device is
// no container. The file is opened once, for the compound-file test and the archive readers.
int OpenFile(const char* path, pictrove_container** out) {
  *out = nullptr;
  const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return PICTROVE_CONTAINER_NOT_CONTAINER;
  struct stat status {};
  unsigned char start[sizeof kCompoundFile] = {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  if (::pread(file, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
      std::memcmp(start, kCompoundFile, sizeof start) == 0) {
    ::close(file);
    return OpenPackage(path, -1, out);
  }
  if (!Sniff(file, static_cast<uint64_t>(status.st_size))) {
    ::close(file);
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  const int found = OpenWith(out, [file](archive* reader) { return archive_read_open_fd(reader, file, kBlockSize); });
  if (*out != nullptr) {
    (*out)->openFile = file;  // read on while the container is
  } else {
    ::close(file);
  }
  return found;
}

int OpenMemory(const void* data, size_t size, pictrove_container** out) {
  *out = nullptr;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t tail = std::min(size, kSniffTail);
  if (!(size >= sizeof kCompoundFile && std::memcmp(data, kCompoundFile, sizeof kCompoundFile) == 0) &&
      !MayBeContainer(bytes, std::min(size, kSniffHead), bytes + (size - tail), tail, size)) {
    return PICTROVE_CONTAINER_NOT_CONTAINER;
  }
  const int status =
      OpenWith(out, [data, size](archive* reader) { return archive_read_open_memory(reader, data, size); });
  if (status != PICTROVE_CONTAINER_NOT_CONTAINER) return status;
  if (size < sizeof kCompoundFile || std::memcmp(data, kCompoundFile, sizeof kCompoundFile) != 0) return status;
  // libmsi reads packages by path: the bytes go into a file in memory, never to a disk.
  const int memoryFile = ::memfd_create("pictrove-msi", MFD_CLOEXEC);
  if (memoryFile < 0) return status;
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(memoryFile, bytes + done, size - done);
    if (wrote <= 0) {
      ::close(memoryFile);
      return status;
    }
    done += static_cast<size_t>(wrote);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(memoryFile);
  return OpenPackage(path.c_str(), memoryFile, out);
}

int Describe(pictrove_container* container, archive_entry* entry, pictrove_member* member) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  container->name = name != nullptr ? name : "";
  member->name = container->name.c_str();
  member->name_size = container->name.size();
  member->size = archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
  const bool regular = archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
  member->kind = regular ? PICTROVE_MEMBER_FILE : PICTROVE_MEMBER_OTHER;
  member->encrypted = archive_entry_is_encrypted(entry);
  return PICTROVE_CONTAINER_OK;
}

int NextInPackage(pictrove_container* container, pictrove_member* member) {
  const int status = container->msi->Next(container->name);
  if (status != 0) {
    container->error = container->msi->Error();
    return status > 0 ? PICTROVE_CONTAINER_END : PICTROVE_CONTAINER_DAMAGED;
  }
  member->name = container->name.c_str();
  member->name_size = container->name.size();
  member->size = -1;
  member->kind = PICTROVE_MEMBER_FILE;
  member->encrypted = 0;
  return PICTROVE_CONTAINER_OK;
}

int Next(pictrove_container* container, pictrove_member* member) {
  if (container->msi) return NextInPackage(container, member);
  if (container->pendingStatus < ARCHIVE_WARN) return PICTROVE_CONTAINER_DAMAGED;
  if (container->pending != nullptr) {
    archive_entry* entry = container->pending;
    container->pending = nullptr;
    return Describe(container, entry, member);
  }
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(container->reader, &entry);
  if (status == ARCHIVE_EOF) return PICTROVE_CONTAINER_END;
  if (status < ARCHIVE_WARN) {
    container->pendingStatus = status;
    container->error = ErrorText(container->reader, "damaged header");
    return PICTROVE_CONTAINER_DAMAGED;
  }
  return Describe(container, entry, member);
}

long Read(pictrove_container* container, void* buffer, size_t size) {
  if (container->msi) {
    const long got = container->msi->Read(buffer, size);
    if (got < 0) container->error = container->msi->Error();
    if (got == -2) return PICTROVE_READ_DAMAGED;
    return got < 0 ? long{PICTROVE_READ_UNDECODABLE} : got;
  }
  const la_ssize_t got = archive_read_data(container->reader, buffer, size);
  if (got >= 0) return static_cast<long>(got);
  container->error = ErrorText(container->reader, "undecodable data");
  if (got == ARCHIVE_FATAL) {
    container->pendingStatus = ARCHIVE_FATAL;
    return PICTROVE_READ_DAMAGED;
  }
  return PICTROVE_READ_UNDECODABLE;
}

uint64_t Consumed(pictrove_container* container) {
  if (container->msi) return container->msi->Consumed();
  const la_int64_t bytes = archive_filter_bytes(container->reader, -1);
  return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

const char* SingleSuffix(pictrove_container* container) { return container->suffix.c_str(); }

const char* Error(pictrove_container* container) { return container->error.c_str(); }

const pictrove_container_api kApi = {
    PICTROVE_CONTAINERS_VERSION, OpenFile, OpenMemory, Next, Read, Consumed, SingleSuffix, Error, Close,
};

}  // namespace

// Called once, when the core loads the module. Each file the readers look at costs libarchive
// a few hundred KiB of buffers, freed when the file is done; at the top of the heap, glibc
// would hand them back to the system and fault them in again for the next file, which made
// looking at many small files several times slower. Freed memory up to the bound below now
// stays with the process for the next file. Setting it ends glibc's own raising of the size
// from which blocks are mapped one by one, which kept members' buffers in the heap: that size
// is set too, to the largest glibc raises it to.
extern "C" __attribute__((visibility("default"))) const pictrove_container_api* pictrove_containers_v1(void) {
  constexpr int kMappedFromBytes = 32 << 20;
  constexpr int kKeptFreeBytes = 2 * kMappedFromBytes;
  ::mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  return &kApi;
}
