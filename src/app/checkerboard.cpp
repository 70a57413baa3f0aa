/*
 * Builds a 16-pixel tile of two 8-pixel dark squares, top right and bottom left, on white. The
 * brush repeats it.
 */
#include "app/checkerboard.h"

#include <QPainter>
#include <QPixmap>

namespace pictrove {

namespace {

constexpr int kSquare = 8;
const QColor kLight(255, 255, 255);
const QColor kDark(204, 204, 204);

}  // namespace

QBrush CheckerBrush() {
  QPixmap tile(2 * kSquare, 2 * kSquare);
  tile.fill(kLight);
  QPainter painter(&tile);
  painter.fillRect(kSquare, 0, kSquare, kSquare, kDark);
  painter.fillRect(0, kSquare, kSquare, kSquare, kDark);
  return QBrush(tile);
}

}  // namespace pictrove
