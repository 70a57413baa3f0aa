#include "codecs/png/png_zlib.h"

#include <utility>

namespace pictrove {

int ZlibLevel(TPNGCompression compression) {
  switch (compression) {
    case pcNone: return 0;
    case pcFastest: return 1;
    case pcBest: return 9;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

namespace {

// Starting deflate costs more than compressing a small image: a few hundred KiB of state, on
// fresh pages each time once the allocator has handed the last ones back to the system. So
// each thread keeps one started state and resets it for the next image; a reset state
// compresses exactly as a new one with the same settings does.
struct KeptDeflate {
  z_stream z{};
  int level = 0;
  bool started = false;
  bool inUse = false;
  ~KeptDeflate() {
    if (started) deflateEnd(&z);
  }
};

thread_local KeptDeflate tKept;

bool InitDeflate(z_stream& z, int level) {
  z = z_stream{};
  return deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

// The thread's kept state when it is free (`kept` true), else `own`, started; null when zlib
// cannot start.
z_stream* StartDeflate(int level, z_stream& own, bool& kept) {
  kept = !tKept.inUse;
  if (!kept) return InitDeflate(own, level) ? &own : nullptr;
  if (tKept.started && tKept.level != level) {
    deflateEnd(&tKept.z);
    tKept.started = false;
  }
  if (tKept.started) {
    if (deflateReset(&tKept.z) != Z_OK) return nullptr;
  } else {
    if (!InitDeflate(tKept.z, level)) return nullptr;
    tKept.started = true;
    tKept.level = level;
  }
  tKept.inUse = true;
  return &tKept.z;
}

}  // namespace

TZRowDeflater::~TZRowDeflater() { Release(); }

bool TZRowDeflater::Init(int level, size_t bufferSize, TFlushHandler onFlush) {
  Release();
  FOut.resize(bufferSize);
  FOnFlush = std::move(onFlush);
  FZ = StartDeflate(level, FOwnZ, FKept);
  if (FZ == nullptr) return false;
  FStarted = true;
  FZ->next_out = FOut.data();
  FZ->avail_out = static_cast<uInt>(FOut.size());
  return true;
}

bool TZRowDeflater::Deflate(std::span<const uint8_t> data, int flush) {
  FZ->next_in = const_cast<Bytef*>(data.data());
  FZ->avail_in = static_cast<uInt>(data.size());
  for (;;) {
    const int rc = deflate(FZ, flush);
    if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) return false;
    const bool full = FZ->avail_out == 0;
    if (full) {
      FOnFlush(FOut);
      FZ->next_out = FOut.data();
      FZ->avail_out = static_cast<uInt>(FOut.size());
    }
    if (rc == Z_STREAM_END) return true;
    if (full) continue;  // more output may be pending
    if (flush == Z_FINISH) {
      if (rc == Z_BUF_ERROR) return false;  // no progress possible: a broken stream
      continue;
    }
    if (FZ->avail_in == 0) return true;
  }
}

bool TZRowDeflater::Write(std::span<const uint8_t> row) { return Deflate(row, Z_NO_FLUSH); }

void TZRowDeflater::Finish() {
  if (!FStarted) return;
  const bool ended = Deflate({}, Z_FINISH);
  const size_t held = FOut.size() - FZ->avail_out;
  if (ended && held > 0) FOnFlush(std::span<const uint8_t>(FOut).first(held));
  deflateReset(FZ);
  FZ->next_out = FOut.data();
  FZ->avail_out = static_cast<uInt>(FOut.size());
}

void TZRowDeflater::Release() {
  if (FStarted && FKept) tKept.inUse = false;
  if (FStarted && !FKept) deflateEnd(&FOwnZ);
  FStarted = false;
  FZ = nullptr;
  FOut.clear();
  FOut.shrink_to_fit();
}

TZRowInflater::~TZRowInflater() { Release(); }

bool TZRowInflater::Init(TRefillHandler refill) {
  Release();
  FRefill = std::move(refill);
  FInput.resize(kInputSize);
  FZ = z_stream{};
  if (inflateInit(&FZ) != Z_OK) return false;
  FStarted = true;
  FEnded = false;
  return true;
}

bool TZRowInflater::Inflate(std::span<uint8_t> out) {
  FZ.next_out = out.data();
  FZ.avail_out = static_cast<uInt>(out.size());
  while (FZ.avail_out > 0) {
    if (FEnded) return false;  // the zlib stream ended before the image did
    if (FZ.avail_in == 0) {
      const size_t got = FRefill(FInput);
      if (got == 0 || got > FInput.size()) return false;
      FZ.next_in = FInput.data();
      FZ.avail_in = static_cast<uInt>(got);
    }
    const int rc = inflate(&FZ, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      FEnded = true;
    } else if (rc != Z_OK) {
      return false;
    }
  }
  return true;
}

void TZRowInflater::Release() {
  if (FStarted) inflateEnd(&FZ);
  FStarted = false;
  FInput.clear();
  FInput.shrink_to_fit();
}

}  // namespace pictrove
