// The about box: the product name, a version line and OK. Shown without blocking the window.
#pragma once

#include <QDialog>

namespace pictrove {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace pictrove
