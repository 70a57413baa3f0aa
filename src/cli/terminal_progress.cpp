#include "cli/terminal_progress.h"

#include <ostream>

namespace pictrove::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kLineWidth = 79;

}  // namespace

void TerminalProgress::SetStatusText(const std::string& text) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRedrawInterval) return;
  last_ = now;
  // Cut at a character boundary so that a UTF-8 path is never split inside a character.
  size_t cut = std::min(text.size(), kLineWidth);
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  err_ << "\r\x1b[K" << text.substr(0, cut) << std::flush;
  shown_ = true;
}

void TerminalProgress::Clear() {
  if (!shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace pictrove::cli
