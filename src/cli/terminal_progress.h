// The one-line progress display of pictrove-cli on a terminal: the status text, redrawn in
// place at most a few times a second.
#pragma once

#include <chrono>
#include <iosfwd>

#include "workflow/extraction_hooks.h"

namespace pictrove::cli {

class TerminalProgress : public IRowView {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Clear(); }

  void SetStatusText(const std::string& text) override;
  // Erases the progress line so that other output starts on a clean line.
  void Clear();

 private:
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace pictrove::cli
