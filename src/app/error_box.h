// The application's standard error box: a failure that ends a command shows its text here.
//
// The first line is the system's own text; a second line names the file and, where the system
// gave one, the reason, as the command line prints them. The box is at least as wide as the
// first line, up to 60 full-width characters, and a long path wraps after a '/'.
#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace pictrove {

// Shows the box, modal.
void ShowErrorBox(QWidget* parent, const QString& text);

// The box ShowErrorBox shows, set up but not shown.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text);

// The box of a failure in one file of a command: besides OK, its default, which ends the
// command, a button skips the file and goes on with the next. ShowFileErrorBox shows it, modal,
// and is true when the user chose to skip.
std::unique_ptr<QMessageBox> MakeFileErrorBox(QWidget* parent, const QString& text);
bool ShowFileErrorBox(QWidget* parent, const QString& text);

// The text of a failure as the user reads it (out of memory has one text everywhere). `file`
// is the file the failing work was reading: when the error has no file of its own, a second
// line names it, with the reason where one is known. A PNG-compressed icon met without the
// option that reads it puts first where that option is.
QString ErrorText(const std::exception& error, const std::string& file = {});

}  // namespace pictrove
