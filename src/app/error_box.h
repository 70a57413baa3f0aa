// The application's standard error box: a failure that ends a command shows its text here.
#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace pictrove {

void ShowErrorBox(QWidget* parent, const QString& text);
// The text of a failure as the user reads it (out of memory has one text everywhere).
QString ErrorText(const std::exception& error);

}  // namespace pictrove
