// The warnings of the last extraction as a list: scrolled, selected and copied (Ctrl+C or the
// Copy button: the selected lines, or all of them when none is selected), one warning a line.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace pictrove {

class TWarningsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TWarningsDialog(QWidget* parent = nullptr);

  void SetWarnings(const QStringList& warnings);
  QListWidget* List;

  // What Copy puts on the clipboard.
  QString CopiedText() const;
  void Copy() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pictrove
