// The folder browser: a directory chooser with a caption and a start folder, whose callbacks
// may place the dialog, set a status text and enable or disable its OK button.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace pictrove {

enum TOKButtonState : int { obsUnchanged = 0, obsEnable = 1, obsDisable = 2 };

class TBrowseDialog;
using TBrowseDialogEvent = std::function<void(TBrowseDialog& sender, QWidget* wnd, const QString& path,
                                              QString& showText, TOKButtonState& okButtonState)>;

class TBrowseDialog : public QObject {
  Q_OBJECT

 public:
  explicit TBrowseDialog(QObject* owner = nullptr) : QObject(owner) {}

  QString Directory;  // the start folder on entry, the chosen folder on return
  QString Caption;    // shown as the dialog's title
  QString Root;       // a folder offered beside the tree; empty for none
  TBrowseDialogEvent OnInitialized;
  TBrowseDialogEvent OnSelectionChanged;

  // The name of the chosen folder, as the dialog showed it.
  const QString& DisplayName() const { return FDisplayName; }

  // Runs the dialog, modal to the whole application; true when a folder was chosen.
  bool Execute(QWidget* parent = nullptr);

  // The start folder as the dialog selects it: one final '/' removed unless it is the root.
  static QString StartFolder(const QString& directory);

 private:
  QString FDisplayName;
};

}  // namespace pictrove
