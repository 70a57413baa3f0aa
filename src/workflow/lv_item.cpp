/*
 * Frees rows and removes them from the owning list.
 */
#include "workflow/lv_item.h"

namespace pictrove {

void TLVItemList::Clear() {
  for (auto& item : items_) item.reset();
  items_.clear();
}

void TLVItemList::Delete(const std::vector<size_t>& ascending) {
  size_t kept = 0;
  size_t next = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    // One pass frees the listed rows and moves the kept rows down in order: deleting {1, 3} of
    // five rows leaves rows 0, 2 and 4.
    if (next < ascending.size() && ascending[next] == i) {
      items_[i].reset();
      ++next;
    } else {
      items_[kept++] = std::move(items_[i]);
    }
  }
  items_.resize(kept);
}

}  // namespace pictrove
