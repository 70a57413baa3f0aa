/*
 * Shows one record's picture and caption in a frameless tooltip window and hides it at the user's
 * next input. ShowFor scales the picture, builds the caption, sizes the window from both, places
 * it within the screen and installs an application-wide event filter. hideEvent removes that
 * filter, so the filter runs only while the tip is shown. PictureRect and paintEvent share the
 * layout set in ShowFor: the picture is centred at the top margin and the caption sits below it
 * after a gap.
 */
#include "app/preview_tip.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "app/checkerboard.h"
#include "app/fonts.h"
#include "app/item_model.h"
#include "app/record_picture.h"

namespace pictrove {

namespace {

constexpr int kMargin = 4;
constexpr int kGap = 4;        // between the picture and its text
constexpr int kMoveSlack = 2;  // pixels the pointer may tremble without hiding the picture

}  // namespace

TPreviewTip::TPreviewTip(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("PreviewTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(UiFont());
  setPalette(QToolTip::palette());
}

void TPreviewTip::ShowFor(const TResource& res, const QRect& around) {
  picture_ = RecordPicture(res);
  // Only a larger picture is scaled, keeping its aspect ratio: 512×256 becomes 256×128.
  if (picture_.width() > kLargest || picture_.height() > kLargest) {
    picture_ = picture_.scaled(kLargest, kLargest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  caption_ = (TItemModel::SizeText(GetResImageWidth(res), GetResImageHeight(res)) + TItemModel::ColorsText(GetResColors(res)) +
              TItemModel::TypeText(GetResType(res)))
                 .simplified();

  const QFontMetrics metrics(font());
  const QSize text(metrics.horizontalAdvance(caption_), metrics.height());
  const int width = std::max(picture_.width(), text.width()) + 2 * kMargin;
  // With no picture there is no gap, so the height is just the text line plus both margins.
  const int height = picture_.height() + (picture_.isNull() ? 0 : kGap) + text.height() + 2 * kMargin;
  resize(width, height);

  // Below the place, else above it; always on the screen.
  const QScreen* screen = QGuiApplication::screenAt(around.center());
  // If no screen holds the point, the area is a rectangle of the tip's own size at the top-left of
  // `around`, so the clamps below keep it there.
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(around.topLeft(), size());
  QPoint at(around.left(), around.bottom() + 1);
  // QRect::bottom() is inclusive, hence the +1; the tip flips above `around` only when placing it
  // below would run past the screen.
  if (at.y() + height > area.bottom() + 1) at.setY(around.top() - height);
  // The max keeps clamp's upper bound at or above its lower bound, so a tip wider than the area is
  // pinned to the area's left edge.
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width)));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
  move(at);

  shownAt_ = QCursor::pos();
  qApp->installEventFilter(this);
  show();
  raise();
  update();
}

QRect TPreviewTip::PictureRect() const {
  return QRect((width() - picture_.width()) / 2, kMargin, picture_.width(), picture_.height());
}

void TPreviewTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  painter.setPen(palette().color(QPalette::ToolTipText));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!picture_.isNull()) {
    const QRect area = PictureRect();
    painter.setBrushOrigin(area.topLeft());
    painter.fillRect(area, CheckerBrush());
    painter.drawImage(area.topLeft(), picture_);
  }
  const int top = picture_.isNull() ? kMargin : PictureRect().bottom() + 1 + kGap;
  painter.drawText(QRect(0, top, width(), height() - top - kMargin), Qt::AlignHCenter | Qt::AlignTop, caption_);
}

void TPreviewTip::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  QWidget::hideEvent(event);
}

bool TPreviewTip::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Space shows the picture; held, it keeps it; pressed again, it only hides it.
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool space = key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
      // An auto-repeated Space, from holding the key, leaves the tip shown; any other key press
      // hides it. Every Space press is consumed here rather than passed on.
      if (!(space && key->isAutoRepeat())) hide();
      return space;
    }
    case QEvent::MouseMove: {
      const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - shownAt_;
      // Movement is measured as a Manhattan distance: a move of (1,1) totals 2 and keeps the tip,
      // while (2,1) totals 3 and hides it.
      if (moved.manhattanLength() > kMoveSlack) hide();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Leave:  // the pointer left a widget, perhaps the window
    case QEvent::ApplicationDeactivate:
      hide();
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pictrove
