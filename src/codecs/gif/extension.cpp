/*
 * Gives the length of each extension kind's fixed part, block size byte included.
 */
#include "codecs/gif/extension.h"

namespace pictrove {

size_t TExtension::FixedSize(TExtensionKind kind) {
  switch (kind) {
    case TExtensionKind::GraphicControl: return 6;
    case TExtensionKind::PlainText: return 13;
    case TExtensionKind::Application: return 12;
    case TExtensionKind::Comment: return 0;
  }
  return 0;
}

}  // namespace pictrove
