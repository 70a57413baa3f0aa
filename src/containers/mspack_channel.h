// libmspack over a source of the module: an mspack_system of ours whose "file names" are
// handles (kInput is the source, kOutput the member being extracted, and a name Adopt gives
// another source, such as the next cabinet of a set), so no temporary file is made. libmspack pushes a member's bytes through write() while the walk pulls them: the
// extraction runs on a thread of its own, at most 1 MiB ahead of the reads, and every read of
// the source is made on the thread that calls Read (the extraction asks for it and waits), so
// the walk's cancel check is only ever asked where the walk runs.
#pragma once

#include <mspack.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers/container_api.h"

namespace pictrove::containers {

class MspackChannel {
 public:
  static constexpr const char* kInput = "input";
  static constexpr const char* kOutput = "output";

  explicit MspackChannel(pictrove_source& source);
  // Ends the extraction under way.
  ~MspackChannel();
  MspackChannel(const MspackChannel&) = delete;
  MspackChannel& operator=(const MspackChannel&) = delete;

  // The system to create libmspack's decompressors with.
  mspack_system* System() { return &system_; }

  // Makes `source`, which the channel then closes, a file libmspack may open for reading by the
  // name returned (valid as long as the channel). Only while no extraction runs.
  const char* Adopt(pictrove_source* source);

  // Runs `extract` (a libmspack call that writes kOutput; its status) on a thread of its own.
  void Start(std::function<int()> extract);
  // Ends the extraction under way, if any: what it has not handed over is passed over.
  void End();
  // The member's bytes: a count, 0 at its end, or PICTROVE_READ_*, with `error` saying why.
  int64_t Read(void* buffer, size_t size, std::string& error);
  // The same, the extraction started with `extract` by the first read since End; a member
  // whose data ends before the `stated` size (-1: none stated) is damaged (libmspack ends a cut
  // stream without a word).
  int64_t Read(void* buffer, size_t size, std::string& error, const std::function<int()>& extract, int64_t stated);
  // The bytes of the sources read so far, up to the furthest of each.
  uint64_t Consumed() const;

 private:
  struct OwnedSystem : mspack_system {
    MspackChannel* owner = nullptr;
  };
  struct File : mspack_file {
    MspackChannel* owner = nullptr;
    pictrove_source* source = nullptr;  // none for the output
    uint64_t position = 0;
  };
  struct Adopted {
    std::string name;
    pictrove_source* source = nullptr;
    uint64_t consumed = 0;
  };
  struct Request {
    pictrove_source* source = nullptr;
    uint64_t offset = 0;
    void* buffer = nullptr;
    size_t size = 0;
    int64_t result = 0;
    bool asked = false;
    bool answered = false;
  };

  static mspack_file* Open(mspack_system* self, const char* name, int mode);
  static void Close(mspack_file* file);
  static int ReadFile(mspack_file* file, void* buffer, int bytes);
  static int WriteFile(mspack_file* file, void* buffer, int bytes);
  static int Seek(mspack_file* file, off_t offset, int mode);
  static off_t Tell(mspack_file* file);
  static void Message(mspack_file* file, const char* format, ...);
  static void* Alloc(mspack_system* self, size_t bytes);
  static void Copy(void* from, void* to, size_t bytes);

  int64_t Input(pictrove_source* source, uint64_t offset, void* buffer, size_t size);
  int64_t Ask(pictrove_source* source, uint64_t offset, void* buffer, size_t size);
  int64_t ReadSource(pictrove_source* source, uint64_t offset, void* buffer, size_t size);
  bool Output(const unsigned char* bytes, size_t size);
  bool HandOver();

  pictrove_source& source_;
  OwnedSystem system_{};
  uint64_t consumed_ = 0;  // of source_
  std::deque<Adopted> adopted_;  // a deque: the names handed out stay where they are
  uint64_t given_ = 0;  // of the member being extracted

  std::thread worker_;
  bool threaded_ = false;  // an extraction runs: the source is read through requests
  std::vector<unsigned char> gathered_;  // by the extraction's thread alone
  // What the extraction's last round trip read ahead: written on the walk's thread while the
  // extraction waits for it, read by the extraction.
  std::vector<unsigned char> ahead_;
  pictrove_source* aheadSource_ = nullptr;
  uint64_t aheadOffset_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<unsigned char>> chunks_;
  size_t queued_ = 0;
  size_t chunkOffset_ = 0;  // into the first chunk
  Request request_;
  bool finished_ = false;
  int status_ = MSPACK_ERR_OK;
  bool closed_ = false;
};

}  // namespace pictrove::containers
