// What the extraction driver needs of the window around it: a progress display with a cancel
// flag, and a view of the row list. Front ends implement these; the defaults do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "resource/resource.h"

namespace pictrove {

class IProgress {
 public:
  virtual ~IProgress() = default;
  // Shows the display; clears the cancel flag and sets the counter to 0.
  virtual void Show() {}
  virtual void Close() {}
  virtual void SetCounter(int32_t /*count*/) {}
  // The end of a file list, a folder or the command: the count set last is shown now, however
  // recently the display last showed one.
  virtual void ShowCounterNow() {}
  // Asked once per added row and once per directory entry.
  virtual bool Cancelled() { return false; }
};

class IRowView {
 public:
  virtual ~IRowView() = default;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // The row count changed: show it ("Total Item = %d").
  virtual void RefreshList(size_t /*rowCount*/) {}
  virtual void SetStatusText(const std::string& /*text*/) {}
  // The end of a file list, a folder or the command: the status text set last is shown now,
  // however recently the status line was last repainted.
  virtual void ShowStatusNow() {}
  // Gives the record's row a place in the image lists; returns its index there, or -1.
  virtual int32_t AddPicture(const TResource& /*res*/) { return -1; }
};

}  // namespace pictrove
