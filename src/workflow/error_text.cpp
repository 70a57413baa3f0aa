#include "workflow/error_text.h"

#include <new>

#include "platform/errors.h"
#include "resource/resource.h"

namespace pictrove {

std::string ErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return EOutOfMemory().what();
  const auto* own = dynamic_cast<const Error*>(&error);
  if (own == nullptr || own->Cause().empty()) return error.what();
  const std::string text = error.what();
  std::string cause = own->Cause();
  if (cause == kPngImageCause) cause += "; --modern reads it";
  if (!own->Path().empty() && text.find(own->Path()) == std::string::npos) cause = own->Path() + ": " + cause;
  return text + ": " + cause;
}

}  // namespace pictrove
