// The toolbar's pictures, drawn by the program at 24 x 24 (and twice that for dense screens).
#pragma once

#include <QIcon>

namespace pictrove {

enum class Glyph {
  ClearAll, OpenFiles, OpenFolder, SaveLibrary, SaveIcon, SaveBmp, SaveGif, SavePng, SaveDll, Delete,
  ViewChange, Product
};

QIcon ToolGlyph(Glyph glyph);

}  // namespace pictrove
