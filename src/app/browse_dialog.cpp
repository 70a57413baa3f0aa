/*
 * Runs a folder chooser built from the object's Caption, Root and Directory. The dialog is shown
 * first, then OnInitialized is called once, and OnSelectionChanged is called on every change of
 * the current item. Each callback's status text and OK-button state are applied by ApplyCallback.
 * The dialog can only be cancelled or accepted; on acceptance, Directory and the display name take
 * the first selected path.
 */
#include "app/browse_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace pictrove {

namespace {

// Applies what a callback asked for: the status text and the OK button's state.
void ApplyCallback(QFileDialog& dialog, QLabel& status, const QString& showText, TOKButtonState state) {
  status.setText(showText);
  // An empty text hides the label, so a callback clears the status by leaving showText empty.
  status.setVisible(!showText.isEmpty());
  // obsUnchanged leaves the buttons as the dialog last set them.
  if (state == obsUnchanged) return;
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return;
  for (QAbstractButton* button : buttons->buttons()) {
    // Every accept-role button is switched: obsEnable enables it and obsDisable disables it.
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setEnabled(state == obsEnable);
  }
}

}  // namespace

QString TBrowseDialog::StartFolder(const QString& directory) {
  // "/home/a/" becomes "/home/a", while "/" stays "/" because its size is 1.
  if (directory.size() > 1 && directory.endsWith(QLatin1Char('/'))) return directory.chopped(1);
  return directory;
}

bool TBrowseDialog::Execute(QWidget* parent) {
  QFileDialog dialog(parent, Caption);
  dialog.setObjectName(QStringLiteral("BrwsDlg"));
  // Only Qt's own widget dialog has the button box and grid layout that the status label and
  // ApplyCallback look up.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!Root.isEmpty()) dialog.setSidebarUrls(dialog.sidebarUrls() << QUrl::fromLocalFile(Root));

  auto* status = new QLabel(&dialog);
  status->setObjectName(QStringLiteral("StatusText"));
  status->hide();
  // The label goes on a new row spanning all columns. If the layout is not a grid, the label is
  // never placed.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);

  // A set Directory wins over Root. When both are empty, the dialog keeps its own start folder.
  const QString start = StartFolder(Directory.isEmpty() ? Root : Directory);
  if (!start.isEmpty()) dialog.setDirectory(start);

  connect(&dialog, &QFileDialog::currentChanged, &dialog, [&](const QString& path) {
    if (!OnSelectionChanged) return;
    QString showText;
    TOKButtonState state = obsUnchanged;
    OnSelectionChanged(*this, &dialog, path, showText, state);
    ApplyCallback(dialog, *status, showText, state);
  });

  dialog.show();  // laid out and sized, so that the callback can place it
  if (OnInitialized) {
    QString showText;
    TOKButtonState state = obsUnchanged;
    // The callback gets an empty path when the start came from Root rather than Directory.
    OnInitialized(*this, &dialog, Directory.isEmpty() ? QString() : start, showText, state);
    ApplyCallback(dialog, *status, showText, state);
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog with no selection still returns true, with Directory empty.
  Directory = chosen.isEmpty() ? QString() : chosen.first();
  FDisplayName = QFileInfo(Directory).fileName();
  return true;
}

}  // namespace pictrove
