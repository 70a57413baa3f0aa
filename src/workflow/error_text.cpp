#include "workflow/error_text.h"

#include <new>

#include "platform/errors.h"
#include "resource/resource.h"
#include "workflow/message_language.h"

namespace pictrove {

namespace {

// What the command line adds to a PNG image's overflow: the option that reads it.
constexpr const char* kPngHint = "PNG 圧縮の画像です。--modern を付けると読めます";

}  // namespace

std::string ErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return ErrorText(EOutOfMemory());
  const auto* own = dynamic_cast<const Error*>(&error);
  if (own == nullptr) return error.what();
  // The system's own texts in the language shown; a text of its own (the codecs') as it is.
  const std::string text =
      own->Kind() == ErrorKind::Other ? error.what() : FillPlaceholders(Localised(ErrorFormat(own->Kind())), own->Args());
  if (own->Cause().empty()) return text;
  std::string cause = own->Cause() == kPngImageCause ? Localised(kPngHint) : own->Cause();
  if (!own->Path().empty() && text.find(own->Path()) == std::string::npos) cause = own->Path() + ": " + cause;
  return text + ": " + cause;
}

}  // namespace pictrove
