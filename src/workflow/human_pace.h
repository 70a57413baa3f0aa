// What a person sees and presses during a long command, kept at a human pace: a status line
// repainted for every file, or pending events processed for every row, would cost more than
// reading the files. A gate opens at most once per interval; a display shows the value set
// last at most once per interval, and at once when asked.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace pictrove {

using PaceClock = std::function<std::chrono::steady_clock::time_point()>;

inline std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }

// The status line and the progress counter are repainted at most this often; pending events
// are processed at most this often while a command runs.
inline constexpr std::chrono::milliseconds kRepaintInterval{50};
inline constexpr std::chrono::milliseconds kEventInterval{20};

class PaceGate {
 public:
  explicit PaceGate(std::chrono::steady_clock::duration interval, PaceClock clock = SteadyNow)
      : interval_(interval), clock_(std::move(clock)) {}

  // True when the interval has passed since the gate last opened; the first call after
  // construction or Reset opens it.
  bool Open() {
    const auto now = clock_();
    if (opened_ && now - last_ < interval_) return false;
    opened_ = true;
    last_ = now;
    return true;
  }
  // Counts as opened now, whatever the interval.
  void Mark() {
    opened_ = true;
    last_ = clock_();
  }
  void Reset() { opened_ = false; }
  void SetInterval(std::chrono::steady_clock::duration interval) { interval_ = interval; }

 private:
  std::chrono::steady_clock::duration interval_;
  PaceClock clock_;
  bool opened_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// A value shown through `show` at the gate's pace.
template <typename T>
class PacedDisplay {
 public:
  PacedDisplay(std::chrono::steady_clock::duration interval, std::function<void(const T&)> show,
               PaceClock clock = SteadyNow)
      : gate_(interval, std::move(clock)), show_(std::move(show)) {}

  // Shows `value` when the gate opens; otherwise it waits for Poll or Flush.
  void Set(T value) {
    pending_ = std::move(value);
    Poll();
  }
  // Shows the waiting value when the gate opens.
  void Poll() {
    if (pending_ && gate_.Open()) ShowPending();
  }
  // Shows the waiting value now.
  void Flush() {
    if (!pending_) return;
    gate_.Mark();
    ShowPending();
  }
  // Forgets the waiting value; the next one set is shown at once.
  void Reset() {
    pending_.reset();
    gate_.Reset();
  }
  void SetInterval(std::chrono::steady_clock::duration interval) { gate_.SetInterval(interval); }

 private:
  void ShowPending() {
    T value = std::move(*pending_);
    pending_.reset();
    show_(value);
  }

  PaceGate gate_;
  std::function<void(const T&)> show_;
  std::optional<T> pending_;
};

}  // namespace pictrove
