// The progress dialog of the extraction: counts the rows of the file being read and offers
// cancel. It is not modal; the running command lets it work by asking CheckCancel, which
// processes the pending events first.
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

 private:
  void FormPaint();

  bool FCancelled = false;
  int32_t FCounter = 0;
};

}  // namespace pictrove
