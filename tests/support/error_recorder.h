// A dialog provider that answers every dialog with Cancel or No and records the error boxes.
#pragma once

#include <QFileDialog>
#include <QStringList>

#include "app/browse_dialog.h"
#include "app/dialog_provider.h"

namespace pictrove::test {

class ErrorRecorder : public TDialogProvider {
 public:
  QStringList shown;
  bool BrowseFolder(TBrowseDialog&, QWidget*) override { return false; }
  QStringList RunFileDialog(QFileDialog&) override { return {}; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  void ShowError(QWidget*, const QString& text) override { shown << text; }
};

}  // namespace pictrove::test
