// The status line's text. It keeps its whole text; when that is wider than the line, the
// path in it (from its first '/') is painted with its middle left out, the words before it
// kept, so that a long path shows where it starts and which file it names.
#pragma once

#include <QLabel>

namespace pictrove {

class TStatusText : public QLabel {
  Q_OBJECT

 public:
  explicit TStatusText(QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// `text` as it fits `width`: whole when it fits; else the part before the first '/' kept and
// the path from there elided in the middle (its folder's middle, where the file name fits
// whole), or, when no '/' or too little room is left after it, the whole text elided in the
// middle.
QString ElidedStatusText(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace pictrove
