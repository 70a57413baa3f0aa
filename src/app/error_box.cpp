#include "app/error_box.h"

#include <QMessageBox>
#include <new>

#include "app/app_info.h"
#include "platform/errors.h"

namespace pictrove {

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, ProductName(), text);
}

QString ErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return QString::fromUtf8(EOutOfMemory().what());
  return QString::fromUtf8(error.what());
}

}  // namespace pictrove
