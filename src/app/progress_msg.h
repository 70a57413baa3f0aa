// The progress dialog of the extraction: counts the rows of the file being read and offers
// cancel. It is not modal; the running command lets it work by asking CheckCancel, which
// processes the pending events (at most every 20 ms) first. It asks for a title bar without buttons, but some window
// managers draw a minimise button anyway, and minimise its owner with it: while it shows,
// neither it nor its owner stays minimised, and it comes back raised and on top.
#pragma once

#include <QDialog>
#include <chrono>
#include <cstdint>

#include "workflow/human_pace.h"

class QLabel;
class QPushButton;

namespace pictrove {

class TProgressMsg : public QDialog {
  Q_OBJECT

 public:
  explicit TProgressMsg(QWidget* parent = nullptr);

  // Stores the count; the label takes it at most every 50 ms, and is repainted when the
  // cancel check processes events.
  void SetCounter(int32_t count);
  int32_t Counter() const { return FCounter; }
  // The label takes the count set last now.
  void ShowCounterNow() { counterDisplay_.Flush(); }
  // Processes the pending events, at most every 20 ms, then answers whether cancel was pressed.
  bool CheckCancel();
  bool Cancelled() const { return FCancelled; }
  // How often the label takes a new count and the cancel check processes events (tests set
  // 0 to process events at every check).
  void SetPace(std::chrono::steady_clock::duration counter, std::chrono::steady_clock::duration events);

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

  PacedDisplay<int32_t> counterDisplay_;
  PaceGate eventGate_{kEventInterval};
  bool FShowAgainPending = false;
  bool FCancelled = false;
  int32_t FCounter = 0;
};

}  // namespace pictrove
