// The bytes of containers' members decompressed and not yet searched, counted for the whole
// process: a pipeline decompresses further only while the budget has room, and holds what it
// took until the member is searched (Hold releases it when it goes). The budget only delays:
// what is read never depends on it, and the pipeline the driver waits for may always take its
// share, so the command goes on whatever other pipelines hold.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace pictrove {

class ByteBudget {
 public:
  explicit ByteBudget(size_t limit) : limit_(limit) {}

  // The budget of every pipeline of the process.
  static ByteBudget& Process();

  // True when a pipeline holding `own` bytes may decompress more: the budget has room, or it
  // is the one the driver waits for and holds nothing yet.
  bool HasRoom(size_t own, bool front) const { return used_.load() < limit_ || (front && own == 0); }

  // Bytes taken from the budget, given back when the hold goes.
  class Hold {
   public:
    Hold() = default;
    Hold(ByteBudget& budget, size_t bytes) : budget_(&budget), bytes_(bytes) { budget.used_ += bytes; }
    ~Hold() { Release(); }
    Hold(Hold&& other) noexcept : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
    Hold& operator=(Hold&& other) noexcept {
      if (this != &other) {
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
      }
      return *this;
    }
    size_t Bytes() const { return budget_ != nullptr ? bytes_ : 0; }
    void Release() {
      if (budget_ != nullptr) budget_->used_ -= bytes_;
      budget_ = nullptr;
    }

   private:
    ByteBudget* budget_ = nullptr;
    size_t bytes_ = 0;
  };

  size_t Used() const { return used_.load(); }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

}  // namespace pictrove
