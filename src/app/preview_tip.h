// A row's picture at its real size, shown like a tooltip beside the row or the mouse pointer:
// up to 256 pixels a side (a larger picture is scaled down to fit, keeping its shape), on a
// checkerboard where it is transparent, with its size, colours and type below it. The next
// mouse move, click, wheel turn or key hides it; Space, which shows it, hides it again.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "resource/resource.h"

namespace pictrove {

class TPreviewTip : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewTip(QWidget* parent);

  // Shows `res` just below `around` (global coordinates), or above it where the screen ends.
  void ShowFor(const TResource& res, const QRect& around);

  // What it shows: the picture (null when the record has none) and the text below it.
  const QImage& Picture() const { return picture_; }
  const QString& Caption() const { return caption_; }
  // Where the picture is drawn, in the tip's coordinates.
  QRect PictureRect() const;

  static constexpr int kLargest = 256;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage picture_;
  QString caption_;
  QPoint shownAt_;  // the mouse pointer when it showed
};

}  // namespace pictrove
