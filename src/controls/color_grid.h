// TColorGrid: the sixteen basic colours as a grid of equal squares, from which the user picks a
// foreground and a background colour with the mouse or the keyboard. The chosen squares carry
// the letters "FG", "BG", or "FB" when both fall on one square; the selection is the square
// with the keyboard cursor, marked while the grid has the focus.
//
// Mouse: the left button sets the foreground, any other button the background, and dragging
// with a button held moves that marker along; every press moves the selection. Keyboard: the
// arrows, Space, Home and End move the selection (wrapping at the ends); F and B set the
// foreground or background to the selection.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace pictrove {

// Columns × rows; for ordinal v the grid has 16 >> v columns and 1 << v rows.
enum TGridOrdering { go16x1, go8x2, go4x4, go2x8, go1x16 };

class TColorGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool ClickEnablesColor READ ClickEnablesColor WRITE SetClickEnablesColor)
  Q_PROPERTY(int ForegroundIndex READ ForegroundIndex WRITE SetForegroundIndex)
  Q_PROPERTY(int BackgroundIndex READ BackgroundIndex WRITE SetBackgroundIndex)
  Q_PROPERTY(bool ForegroundEnabled READ ForegroundEnabled WRITE SetForegroundEnabled)
  Q_PROPERTY(bool BackgroundEnabled READ BackgroundEnabled WRITE SetBackgroundEnabled)
  Q_PROPERTY(int Selection READ Selection WRITE SetSelection)
  Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
  Q_PROPERTY(QColor ForegroundColor READ ForegroundColor)

 public:
  static constexpr int kSquareCount = 16;

  explicit TColorGrid(QWidget* parent = nullptr);

  // A click or F/B key on a disabled marker switches it back on.
  bool ClickEnablesColor() const { return FClickEnablesColor; }
  void SetClickEnablesColor(bool value) { FClickEnablesColor = value; }

  TGridOrdering GridOrdering() const { return FGridOrdering; }
  void SetGridOrdering(TGridOrdering value);
  int Columns() const { return FColumns; }
  int Rows() const { return FRows; }
  QSize CellSize() const { return {FCellWidth, FCellHeight}; }

  // Setting an index fires OnChange when it changes; nothing happens while its marker is
  // disabled, and an index outside 0..15 is refused (the index stays as it is).
  int ForegroundIndex() const { return FForegroundIndex; }
  void SetForegroundIndex(int value);
  int BackgroundIndex() const { return FBackgroundIndex; }
  void SetBackgroundIndex(int value);

  bool ForegroundEnabled() const { return FForegroundEnabled; }
  void SetForegroundEnabled(bool value);
  bool BackgroundEnabled() const { return FBackgroundEnabled; }
  void SetBackgroundEnabled(bool value);

  // The square with the keyboard cursor; changing it fires no OnChange. An index outside
  // 0..15 is refused.
  int Selection() const { return FSelection; }
  void SetSelection(int value);

  // The sunken three-dimensional look of the squares (on by default).
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);

  // Whether a click takes the keyboard focus and Tab reaches the grid (on by default).
  bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
  void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

  // The colour of square ForegroundIndex.
  QColor ForegroundColor() const { return SquareColor(FForegroundIndex); }

  // The colour of square `square` (0..15).
  static QColor SquareColor(int square);
  // The letters drawn on square `square`: "FG", "BG", "FB" or "".
  QString MarkerText(int square) const;
  // The square under `point`; a point outside the grid gives the nearest edge square.
  int SquareFromPoint(QPoint point) const;

  QSize sizeHint() const override { return {100, 100}; }

 signals:
  // The foreground or background index changed.
  void OnChange();
  // A left button released over the grid, any other button released anywhere, or F/B pressed.
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void AdjustGridSize();
  QRect SquareRect(int square) const;
  void DrawSquare(QPainter& painter, int square, bool marked) const;
  void DrawMarkers(QPainter& painter) const;
  // Sets the foreground (or background) index from a click or key, switching the marker on
  // first when it is off and ClickEnablesColor is set.
  void PickForeground(int square);
  void PickBackground(int square);

  bool FClickEnablesColor = false;
  int FForegroundIndex = 0;
  int FBackgroundIndex = 0;
  bool FForegroundEnabled = true;
  bool FBackgroundEnabled = true;
  int FSelection = 0;
  bool FCtl3D = true;
  int FCellWidth = 0;
  int FCellHeight = 0;
  int FColumns = 4;
  int FRows = 4;
  TGridOrdering FGridOrdering = go4x4;
  Qt::MouseButton FButton = Qt::NoButton;  // the button of the last press
  bool FButtonHeld = false;
  bool FAdjusting = false;  // a resize of our own is under way
};

}  // namespace pictrove
