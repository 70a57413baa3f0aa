#include "workflow/lv_item.h"

namespace pictrove {

void TLVItemList::Clear() {
  for (auto& item : items_) item.reset();
  items_.clear();
}

}  // namespace pictrove
