/*
 * Draws the sixteen colour squares and turns mouse presses, drags and keys into changes of the
 * foreground index, the background index and the selection. Each setter checks the range and the
 * enabled flag, stores the value and schedules a repaint with update(); only the two index setters
 * emit OnChange. paintEvent redraws everything from the stored fields: every square, then the
 * selection marked when focused, then the marker letters on top. Cell sizes come only from
 * AdjustGridSize, which runs on an ordering change and on every resize; while they are zero,
 * SquareFromPoint gives 0 and SquareRect gives empty squares. A press records its button, and the
 * following moves and the release act on that button's marker until it is released.
 */
#include "controls/color_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "workflow/grid_colors.h"

namespace pictrove {

namespace {

const char* const kMarkerBoth = "FB";
const char* const kMarkerForeground = "FG";
const char* const kMarkerBackground = "BG";

bool ValidSquare(int square) { return square >= 0 && square < TColorGrid::kSquareCount; }

// Letters that stand out on `color`: each component 0 where the square's is 128 or more,
// else 255.
QColor ContrastColor(const QColor& color) {
  // A component of 200 gives 0 and one of 100 gives 255; dark blue (0, 0, 128) gets letters of
  // (255, 255, 0).
  const auto flip = [](int component) { return component >= 128 ? 0 : 255; };
  return {flip(color.red()), flip(color.green()), flip(color.blue())};
}

// The platform's dotted focus rectangle: every other pixel of the rectangle's edge inverted.
void DrawFocusRect(QPainter& painter, const QRect& rect) {
  painter.save();
  // XOR with white inverts each pixel, so a pixel drawn twice would return to its colour.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(Qt::white);
  for (int x = rect.left(); x <= rect.right(); x += 2) {
    painter.drawPoint(x, rect.top());
    // On a rectangle one pixel high, the bottom is the top, and a second XOR would undo the dot.
    if (rect.bottom() != rect.top()) painter.drawPoint(x, rect.bottom());
  }
  // The corners are already drawn by the row loop; starting at top + 2 keeps the dots in step with
  // the top edge.
  for (int y = rect.top() + 2; y < rect.bottom(); y += 2) {
    painter.drawPoint(rect.left(), y);
    if (rect.right() != rect.left()) painter.drawPoint(rect.right(), y);
  }
  painter.restore();
}

// The outline of `rect` one pixel wide, inside it.
void DrawOutline(QPainter& painter, const QRect& rect, const QColor& color) {
  painter.fillRect(rect.left(), rect.top(), rect.width(), 1, color);
  painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, color);
  painter.fillRect(rect.left(), rect.top(), 1, rect.height(), color);
  painter.fillRect(rect.right(), rect.top(), 1, rect.height(), color);
}

}  // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole widget first, so Qt need not erase behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // TabStop reads this policy, so the grid starts reachable by Tab and by a click.
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(0, 0, 100, 100);
}

QColor TColorGrid::SquareColor(int square) {
  const TColor color = GridColor(square);
  return {RedOf(color), GreenOf(color), BlueOf(color)};
}

void TColorGrid::SetGridOrdering(TGridOrdering value) {
  if (value < go16x1 || value > go1x16) return;
  FGridOrdering = value;
  // For go8x2 (1): 16 >> 1 = 8 columns and 1 << 1 = 2 rows; the product is 16 for every ordering.
  FColumns = 16 >> value;
  FRows = 1 << value;
  AdjustGridSize();
  update();
}

void TColorGrid::SetForegroundIndex(int value) {
  // A repeated value emits no OnChange.
  if (value == FForegroundIndex || !FForegroundEnabled || !ValidSquare(value)) return;
  FForegroundIndex = value;
  update();
  emit OnChange();
}

void TColorGrid::SetBackgroundIndex(int value) {
  if (value == FBackgroundIndex || !FBackgroundEnabled || !ValidSquare(value)) return;
  FBackgroundIndex = value;
  update();
  emit OnChange();
}

void TColorGrid::SetForegroundEnabled(bool value) {
  if (value == FForegroundEnabled) return;
  FForegroundEnabled = value;
  update();
}

void TColorGrid::SetBackgroundEnabled(bool value) {
  if (value == FBackgroundEnabled) return;
  FBackgroundEnabled = value;
  update();
}

void TColorGrid::SetSelection(int value) {
  if (value == FSelection || !ValidSquare(value)) return;
  FSelection = value;
  update();
}

void TColorGrid::SetCtl3D(bool value) {
  if (value == FCtl3D) return;
  FCtl3D = value;
  update();
}

QString TColorGrid::MarkerText(int square) const {
  // "FB" needs both markers enabled; with the foreground disabled, a shared square shows "BG".
  const bool same = FForegroundIndex == FBackgroundIndex;
  if (FForegroundEnabled && square == FForegroundIndex) {
    return QString::fromLatin1(same && FBackgroundEnabled ? kMarkerBoth : kMarkerForeground);
  }
  if (FBackgroundEnabled && square == FBackgroundIndex) {
    return QString::fromLatin1(same && FForegroundEnabled ? kMarkerBoth : kMarkerBackground);
  }
  return {};
}

int TColorGrid::SquareFromPoint(QPoint point) const {
  if (FCellWidth <= 0 || FCellHeight <= 0) return 0;  // not laid out yet
  // Clamping sends a drag past an edge to the nearest edge square: x = -5 counts as 0.
  const int x = std::clamp(point.x(), 0, std::max(width() - 1, 0));
  const int y = std::clamp(point.y(), 0, std::max(height() - 1, 0));
  // The cap covers a width not yet cut down: width 103, 4 columns of 25, x = 102 gives 4, capped
  // to 3.
  const int column = std::min(x / FCellWidth, FColumns - 1);
  const int row = std::min(y / FCellHeight, FRows - 1);
  return row * FColumns + column;
}

QRect TColorGrid::SquareRect(int square) const {
  // With 4 columns of 25 × 25, square 6 is column 2, row 1: (50, 25, 25, 25).
  return {(square % FColumns) * FCellWidth, (square / FColumns) * FCellHeight, FCellWidth, FCellHeight};
}

// The grid keeps whole cells: its size is cut down to a multiple of the columns and rows, its
// position unchanged.
void TColorGrid::AdjustGridSize() {
  // Width 103 with 4 columns gives 100.
  const int gridWidth = FColumns * (width() / FColumns);
  const int gridHeight = FRows * (height() / FRows);
  // resize can send its resize event at once, calling back into this method; FAdjusting stops that
  // nested call from resizing again.
  if (!FAdjusting && QSize(gridWidth, gridHeight) != size()) {
    FAdjusting = true;
    resize(gridWidth, gridHeight);
    FAdjusting = false;
  }
  // The cells follow the cut-down size even when the nested call skipped the resize.
  FCellWidth = gridWidth / FColumns;
  FCellHeight = gridHeight / FRows;
}

void TColorGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdjustGridSize();
}

void TColorGrid::DrawSquare(QPainter& painter, int square, bool marked) const {
  if (!ValidSquare(square)) return;
  QRect rect = SquareRect(square);
  if (rect.isEmpty()) return;
  const QColor color = SquareColor(square);
  if (FCtl3D) {
    // a ring of button face, then a sunken frame two pixels wide
    DrawOutline(painter, rect, palette().color(QPalette::Button));
    rect.adjust(1, 1, -1, -1);
    // Each step draws one ring, dark on the top and left and light on the bottom and right. A
    // small square stops early.
    for (int step = 0; step < 2 && !rect.isEmpty(); ++step) {
      painter.fillRect(rect.left(), rect.top(), rect.width(), 1, palette().color(QPalette::Dark));
      painter.fillRect(rect.left(), rect.top(), 1, rect.height(), palette().color(QPalette::Dark));
      painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, palette().color(QPalette::Light));
      painter.fillRect(rect.right(), rect.top(), 1, rect.height(), palette().color(QPalette::Light));
      rect.adjust(1, 1, -1, -1);
    }
    // A square 6 pixels wide or less has no room left for its colour.
    if (rect.isEmpty()) return;
    painter.fillRect(rect, color);
    if (marked) {
      rect.adjust(1, 1, -1, -1);
      if (!rect.isEmpty()) DrawFocusRect(painter, rect);
    }
    return;
  }
  if (!marked) {
    painter.fillRect(rect, color);
    DrawOutline(painter, rect, Qt::black);
    return;
  }
  // The outline inverted, then a black-framed square two pixels inside it.
  painter.save();
  // NotDestination inverts what is already there, so the outline shows against any background.
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  DrawOutline(painter, rect, Qt::black);
  painter.restore();
  painter.fillRect(rect.adjusted(1, 1, -1, -1), color);
  const QRect inner = rect.adjusted(2, 2, -2, -2);
  if (!inner.isEmpty()) DrawOutline(painter, inner, Qt::black);
}

void TColorGrid::DrawMarkers(QPainter& painter) const {
  painter.setFont(font());
  for (int square : {FForegroundIndex, FBackgroundIndex}) {
    const QString text = MarkerText(square);
    // MarkerText is empty for a disabled marker or an index that is not on the shown squares.
    if (text.isEmpty() || !ValidSquare(square)) continue;
    painter.setPen(ContrastColor(SquareColor(square)));
    painter.drawText(SquareRect(square), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
  }
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  for (int square = 0; square < kSquareCount; ++square) DrawSquare(painter, square, false);
  // Drawn over its plain version, so only the focused selection carries the mark.
  if (hasFocus()) DrawSquare(painter, FSelection, true);
  DrawMarkers(painter);
}

void TColorGrid::focusInEvent(QFocusEvent* event) {
  // The selection mark depends on hasFocus, so a change of focus needs a repaint.
  update();
  QWidget::focusInEvent(event);
}

void TColorGrid::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void TColorGrid::PickForeground(int square) {
  if (!FForegroundEnabled && FClickEnablesColor) {
    FForegroundEnabled = true;
    FForegroundIndex = -1;  // so that the square below always counts as a change
  }
  SetForegroundIndex(square);
}

void TColorGrid::PickBackground(int square) {
  if (!FBackgroundEnabled && FClickEnablesColor) {
    FBackgroundEnabled = true;
    FBackgroundIndex = -1;
  }
  SetBackgroundIndex(square);
}

void TColorGrid::keyPressEvent(QKeyEvent* event) {
  // Key combinations with these modifiers are left to the default handling, such as shortcuts.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int s = FSelection;
  const int c = FColumns;
  const int n = FColumns * FRows;
  int next = s;
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
      next = s + 1 < n ? s + 1 : 0;
      break;
    case Qt::Key_Left:
      next = s > 0 ? s - 1 : n - 1;
      break;
    case Qt::Key_Up:
      // In a 4 × 4 grid, s = 1 gives 16 - 4 + 1 - 1 = 12 and s = 0 gives 15.
      next = s >= c ? s - c : s == 0 ? n - 1 : n - c + s - 1;  // top row: bottom row, a column left
      break;
    case Qt::Key_Down:
      // In a 4 × 4 grid, s = 13 gives 13 % 4 + 1 = 2 and s = 15 gives 0.
      next = s + c < n ? s + c : s == n - 1 ? 0 : s % c + 1;  // bottom row: top row, a column right
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = n - 1;
      break;
    case Qt::Key_F:
      // next stays s, so SetSelection leaves the selection where it is.
      PickForeground(s);
      emit OnClick();
      break;
    case Qt::Key_B:
      PickBackground(s);
      emit OnClick();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  SetSelection(next);
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
  FButton = event->button();
  // Moves and releases act only while a press on this grid is held.
  FButtonHeld = true;
  const int square = SquareFromPoint(event->position().toPoint());
  if (FButton == Qt::LeftButton) {
    PickForeground(square);
  } else {
    PickBackground(square);  // the right button, and any other
  }
  SetSelection(square);
  // With TabStop off, a click changes the colours but leaves the focus where it was.
  if (TabStop()) setFocus(Qt::MouseFocusReason);
  event->accept();
}

void TColorGrid::mouseMoveEvent(QMouseEvent* event) {
  if (!FButtonHeld) return QWidget::mouseMoveEvent(event);
  const int square = SquareFromPoint(event->position().toPoint());
  if (FButton == Qt::LeftButton) {
    // Dragging uses the setters, not PickForeground, so a disabled marker is never switched on by
    // a drag; each new square emits OnChange.
    SetForegroundIndex(square);
  } else {
    SetBackgroundIndex(square);
  }
  SetSelection(square);
}

void TColorGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (!FButtonHeld) return QWidget::mouseReleaseEvent(event);
  FButtonHeld = false;
  // a left release counts as a click over the grid only; another button's wherever it is
  if (FButton != Qt::LeftButton || rect().contains(event->position().toPoint())) emit OnClick();
}

}  // namespace pictrove
