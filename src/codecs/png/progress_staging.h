// Turns step and row counts into percentages over consecutive stages (0..100 per cent).
// A stage takes a share of what is left; steps inside it move the percentage by that share.
#pragma once

#include <cstdint>

namespace pictrove {

class TProgressStaging {
 public:
  // Starts a run: nothing reported yet, 99 per cent to share out.
  void Begin() {
    FBase = FLast = FShare = 0;
    FRemaining = 99;
    FTotal = 1;
  }

  // Opens a stage over `total` steps worth `percent` of what remains (all of it when `percent`
  // is not within 1..99). A total of 0 or less counts as 1.
  void SetStage(int64_t total, int32_t percent) {
    FBase += FShare;
    FLast = FBase;
    FRemaining -= FShare;
    FTotal = total > 0 ? total : 1;
    FShare = (percent > 0 && percent < 100) ? percent * FRemaining / 100 : FRemaining;
  }

  // The percentage after `done` steps of the stage; true when it is above the last one
  // reported (which it then becomes).
  bool Step(int64_t done, int32_t& percent) {
    if (done > FTotal) done = FTotal;
    if (done < 0) done = 0;
    const int32_t v = FBase + static_cast<int32_t>(done * FShare / FTotal);
    if (v <= FLast) return false;
    FLast = v;
    percent = v;
    return true;
  }

 private:
  int32_t FBase = 0;
  int32_t FLast = 0;
  int32_t FShare = 0;
  int32_t FRemaining = 99;
  int64_t FTotal = 1;
};

}  // namespace pictrove
