// The dialogs a command of the main window runs: the folder browser, a file dialog, a Yes/No
// question and the error boxes. The window sets each dialog up and asks its provider to run it,
// so that a test can answer in place of the user; the default provider shows the real dialogs.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace pictrove {

class TBrowseDialog;

class TDialogProvider {
 public:
  virtual ~TDialogProvider() = default;

  // Runs the folder browser as set up (Caption, Directory); true when a folder was chosen,
  // which is then in its Directory.
  virtual bool BrowseFolder(TBrowseDialog& dialog, QWidget* parent) = 0;

  // Runs a file dialog as set up (title, filters, start folder, options); the chosen names,
  // none on Cancel.
  virtual QStringList RunFileDialog(QFileDialog& dialog) = 0;

  // A question with the buttons Yes and No; false only for No.
  virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;

  // The application's standard error box.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;

  // The error box of a failure in one file of a command that reads many: false ends the
  // command (the box's default), true skips the file and goes on. Unless a provider asks, the
  // standard box is shown and the command ends.
  virtual bool AskSkipFile(QWidget* parent, const QString& text) {
    ShowError(parent, text);
    return false;
  }
};

// The real dialogs, modal to the window.
class TQtDialogProvider : public TDialogProvider {
 public:
  bool BrowseFolder(TBrowseDialog& dialog, QWidget* parent) override;
  QStringList RunFileDialog(QFileDialog& dialog) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool AskSkipFile(QWidget* parent, const QString& text) override;
};

}  // namespace pictrove
