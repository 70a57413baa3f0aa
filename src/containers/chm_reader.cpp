/*
 * Lists and reads the files of a compiled HTML help file (an "ITSF" file) through libmspack.
 * OpenDirectory creates the decompressor over the channel and reads the directory as a linked list
 * of files. Next walks that list, skipping folder entries, and hands out each name without its
 * leading slashes. Read extracts the current file through the channel. next_ always points past
 * folders, so an empty directory is known at open.
 */
#include "containers/chm_reader.h"

#include <cstring>
#include <new>
#include <string>

#include "containers/mspack_channel.h"

namespace pictrove::containers {

namespace {

class ChmReader final : public FormatReader {
 public:
  explicit ChmReader(pictrove_source& source) : channel_(source) {}

  // The channel is ended before the header is closed, and the header is closed before its
  // decompressor is destroyed.
  ~ChmReader() override {
    channel_.End();
    if (header_ != nullptr) chm_->close(chm_, header_);
    if (chm_ != nullptr) mspack_destroy_chm_decompressor(chm_);
  }
  ChmReader(const ChmReader&) = delete;
  ChmReader& operator=(const ChmReader&) = delete;

  // Reads the directory; false when libmspack does not take the bytes or it lists no file.
  bool OpenDirectory() {
    chm_ = mspack_create_chm_decompressor(channel_.System());
    // Only a failure to create the decompressor is raised; unreadable bytes just make the open
    // return false.
    if (chm_ == nullptr) throw std::bad_alloc();
    header_ = chm_->open(chm_, MspackChannel::kInput);
    if (header_ == nullptr) return false;
    next_ = header_->files;
    SkipFolders();
    return next_ != nullptr;
  }

  int Next(pictrove_member& member) override {
    channel_.End();
    if (next_ == nullptr) return PICTROVE_CONTAINER_END;
    current_ = next_;
    next_ = next_->next;
    SkipFolders();
    name_ = current_->filename;
    while (!name_.empty() && name_.front() == '/') name_.erase(0, 1);
    FileMember(member, name_, current_->length);
    return PICTROVE_CONTAINER_OK;
  }

  int64_t Read(void* buffer, size_t size) override {
    return channel_.Read(
        buffer, size, error_, [this] { return chm_->extract(chm_, current_, MspackChannel::kOutput); }, current_->length);
  }
  uint64_t Consumed() override { return channel_.Consumed(); }
  const char* Error() override { return error_.c_str(); }

 private:
  // Folders are entries too, with names that end in '/'.
  void SkipFolders() {
    // Entries with no name or an empty one are skipped too. The empty test comes first, so
    // strlen(...) - 1 never wraps.
    while (next_ != nullptr && (next_->filename == nullptr || next_->filename[0] == '\0' ||
                                next_->filename[std::strlen(next_->filename) - 1] == '/')) {
      next_ = next_->next;
    }
  }

  MspackChannel channel_;
  mschm_decompressor* chm_ = nullptr;
  mschmd_header* header_ = nullptr;
  mschmd_file* next_ = nullptr;
  mschmd_file* current_ = nullptr;
  std::string name_;
  std::string error_;
};

// "ITSF" and a version libmspack reads (2 or 3).
int Bid(const Look& look) {
  if (look.headSize < 8 || std::memcmp(look.head, "ITSF", 4) != 0) return 0;
  // The version is the little-endian 32-bit value at bytes 4 to 7.
  const unsigned version = look.head[4] | look.head[5] << 8 | look.head[6] << 16 | static_cast<unsigned>(look.head[7]) << 24;
  return version == 2 || version == 3 ? 40 : 0;
}

Opened OpenSource(pictrove_source& source) {
  auto reader = std::make_unique<ChmReader>(source);
  return reader->OpenDirectory() ? Found(std::move(reader)) : Opened{};
}

}  // namespace

const FormatDescriptor kChmFormat = {"CHM", Bid, OpenSource};

}  // namespace pictrove::containers
