/*
 * The process's one budget, built on first use with the container bounds' limit.
 */
#include "workflow/byte_budget.h"

#include "resource/container_bounds.h"

namespace pictrove {

ByteBudget& ByteBudget::Process() {
  static ByteBudget budget(container_bounds::kBytesAwaitingSearch);
  return budget;
}

}  // namespace pictrove
