// Progress and view hooks that record what the extraction driver asks of them.
#pragma once

#include <string>
#include <vector>

#include "workflow/extraction_hooks.h"

namespace pictrove::test {

class RecordingProgress : public IProgress {
 public:
  // Sets the cancel flag once this many rows have been counted in total (0: never).
  int cancelAfterRows = 0;
  int shows = 0;
  int closes = 0;
  int rows = 0;
  bool visible = false;
  std::vector<int> counters;
  int counterFlushes = 0;

  void Show() override {
    ++shows;
    visible = true;
    cancelled_ = false;
  }
  void Close() override {
    ++closes;
    visible = false;
  }
  void SetCounter(int32_t count) override {
    counters.push_back(count);
    ++rows;
    if (cancelAfterRows > 0 && rows >= cancelAfterRows) cancelled_ = true;
  }
  void ShowCounterNow() override { ++counterFlushes; }
  bool Cancelled() override { return cancelled_; }

 private:
  bool cancelled_ = false;
};

class RecordingView : public IRowView {
 public:
  std::vector<std::string> statusTexts;
  std::vector<size_t> flushedAt;  // how many status texts had been set at each ShowStatusNow
  std::vector<size_t> refreshes;
  int begins = 0;
  int ends = 0;
  int pictures = 0;

  void BeginUpdate() override { ++begins; }
  void EndUpdate() override { ++ends; }
  void RefreshList(size_t rowCount) override { refreshes.push_back(rowCount); }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void ShowStatusNow() override { flushedAt.push_back(statusTexts.size()); }
  int32_t AddPicture(const TResource&) override { return pictures++; }
};

}  // namespace pictrove::test
