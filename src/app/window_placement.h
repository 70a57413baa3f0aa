// Where the program's windows go on the screen: the main window's stored bounds kept on a
// screen, and dialogs centred by the frame the window manager really draws around them.
#pragma once

#include <QRect>
#include <cstdint>

class QWidget;

namespace pictrove {

// The main window's bounds at start. The stored values are taken as the frame; when that
// rectangle does not fit the available area of the screen holding its top-left corner (else
// of the primary screen), the default size is used instead, moved onto that screen.
QRect BoundsOnScreen(int32_t left, int32_t top, int32_t width, int32_t height);

// Move a top-level `window` so that its frame is centred, halves truncated toward zero, over
// the frame of `owner`, or on the screen that holds it. Before the window manager has framed
// the window, its frame is taken to be like its owner's; on its first exposure it is placed
// again if the frames it was placed by are not the ones it got.
void CentreOver(QWidget& window, const QWidget& owner);
void CentreOnScreen(QWidget& window);

}  // namespace pictrove
