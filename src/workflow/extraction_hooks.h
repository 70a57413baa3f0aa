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
  // Adds the record's picture to the image lists; returns its index there, or -1.
  virtual int32_t AddPicture(const TResource& /*res*/) { return -1; }
};

}  // namespace pictrove
