// The progress dialog of the extraction: counts the rows of the file being read and offers
// cancel. It is not modal; the running command lets it work by asking CheckCancel, which
// processes the pending events first. It asks for a title bar without buttons, but some window
// managers draw a minimise button anyway, and minimise its owner with it: while it shows,
// neither it nor its owner stays minimised, and it comes back raised and on top.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace pictrove {

class TProgressMsg : public QDialog {
  Q_OBJECT

 public:
  explicit TProgressMsg(QWidget* parent = nullptr);

  // Stores the count; the counter is repainted when the cancel check processes events.
  void SetCounter(int32_t count);
  int32_t Counter() const { return FCounter; }
  // Processes every pending event, then answers whether cancel was pressed.
  bool CheckCancel();
  bool Cancelled() const { return FCancelled; }

  QLabel* lblCounter;
  QPushButton* BtnCancel;

 public slots:
  void BtnCancelClick() { FCancelled = true; }

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormPaint();
  QWidget* Owner() const;  // the window the dialog belongs to, if any
  // Shows the dialog and its owner again after either was minimised while it showed.
  void ShowAgain();
  void WatchMinimise();
  void KeepOnTop();

  bool FShowAgainPending = false;
  bool FCancelled = false;
  int32_t FCounter = 0;
};

}  // namespace pictrove
