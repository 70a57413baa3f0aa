#include "app/status_text.h"

#include <QPainter>
#include <QStyle>

namespace pictrove {

namespace {

// Room left for the path after the words before it, in average characters, below which the
// whole text is elided instead.
constexpr int kLeastPathCharacters = 12;

}  // namespace

QString ElidedStatusText(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    const QString head = text.left(slash);
    const int room = width - metrics.horizontalAdvance(head);
    if (room >= kLeastPathCharacters * metrics.averageCharWidth()) {
      // The file name whole where it leaves room for some of its folder.
      const QString path = text.mid(slash);
      const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')));
      const int folderRoom = room - metrics.horizontalAdvance(name);
      if (folderRoom >= kLeastPathCharacters / 2 * metrics.averageCharWidth()) {
        return head + metrics.elidedText(path.left(path.size() - name.size()), Qt::ElideMiddle, folderRoom) + name;
      }
      return head + metrics.elidedText(path, Qt::ElideMiddle, room);
    }
  }
  return metrics.elidedText(text, Qt::ElideMiddle, width);
}

TStatusText::TStatusText(QWidget* parent) : QLabel(parent) {}

// Any width will do: a long text is elided rather than widening the window.
QSize TStatusText::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TStatusText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QString shown = ElidedStatusText(text(), fontMetrics(), area.width());
  style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                        shown, foregroundRole());
}

}  // namespace pictrove
