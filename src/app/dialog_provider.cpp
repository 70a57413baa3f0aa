/*
 * Each call goes straight to the real dialog: the folder browser's Execute, the file dialog's
 * exec, a QMessageBox question, or the error boxes.
 */
#include "app/dialog_provider.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/browse_dialog.h"
#include "app/error_box.h"

namespace pictrove {

bool TQtDialogProvider::BrowseFolder(TBrowseDialog& dialog, QWidget* parent) { return dialog.Execute(parent); }

QStringList TQtDialogProvider::RunFileDialog(QFileDialog& dialog) {
  // A cancelled dialog gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

bool TQtDialogProvider::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  // Yes is the default button, and any answer other than No counts as yes.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
         QMessageBox::No;
}

void TQtDialogProvider::ShowError(QWidget* parent, const QString& text) { ShowErrorBox(parent, text); }

bool TQtDialogProvider::AskSkipFile(QWidget* parent, const QString& text) { return ShowFileErrorBox(parent, text); }

}  // namespace pictrove
