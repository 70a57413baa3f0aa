#include "app/progress_msg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "app/fonts.h"

namespace pictrove {

namespace {
const char* const kCaption = QT_TRANSLATE_NOOP("pictrove::TProgressMsg", "ただいま処理中です");
const char* const kCancel = QT_TRANSLATE_NOOP("pictrove::TProgressMsg", "ｷｬﾝｾﾙ");
const char* const kCounterFormat = QT_TRANSLATE_NOOP("pictrove::TProgressMsg", "アイテム数 ＝ %1");
constexpr int kWidth = 188;
// What a title bar takes besides the title: the window's icon, three buttons and margins.
constexpr int kTitleBarAround = 4 * 24 + 32;
}  // namespace

TProgressMsg::TProgressMsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      lblCounter(new QLabel(tr(kCounterFormat).arg(0), this)),
      BtnCancel(new QPushButton(tr(kCancel), this)),
      counterDisplay_(kRepaintInterval,
                      [this](const int32_t& count) { lblCounter->setText(tr(kCounterFormat).arg(count)); }) {
  setObjectName(QStringLiteral("ProgressMsg"));
  setWindowTitle(tr(kCaption));
  setFont(UiFont());
  setModal(false);
  // 188 pixels wide unless the title needs more: a window manager's title bar holds an icon
  // and buttons besides the title, which it would cut ("ただい… 中です"). The controls stay
  // centred.
  // The title bar's font is the window manager's: the wider of the dialog's and the desktop's.
  int titleWidth = 0;
  for (QFont titleFont : {font(), QApplication::font()}) {
    titleFont.setBold(true);
    titleWidth = std::max(titleWidth, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarAround);
  }
  const int width = std::max(kWidth, titleWidth);
  setFixedSize(width, 85);
  const int shift = (width - kWidth) / 2;
  lblCounter->setObjectName(QStringLiteral("lblCounter"));
  lblCounter->setGeometry(48 + shift, 16, 128, 25);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(54 + shift, 46, 80, 25);
  BtnCancel->setAutoDefault(false);
  connect(BtnCancel, &QPushButton::clicked, this, &TProgressMsg::BtnCancelClick);
  if (QWidget* owner = Owner()) owner->installEventFilter(this);
}

void TProgressMsg::showEvent(QShowEvent* event) {
  FCancelled = false;
  FCounter = 0;
  counterDisplay_.Reset();
  eventGate_.Reset();
  FormPaint();
  QDialog::showEvent(event);
}

// Escape would hide the dialog under a running command; it cancels instead.
void TProgressMsg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    BtnCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closed by the window manager (Alt+F4), the dialog would let the guarded commands run under
// the extraction; it cancels instead and stays until the command closes it.
void TProgressMsg::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    BtnCancelClick();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

QWidget* TProgressMsg::Owner() const { return parentWidget() != nullptr ? parentWidget()->window() : nullptr; }

void TProgressMsg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) WatchMinimise();
}

bool TProgressMsg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && watched == Owner()) WatchMinimise();
  return QDialog::eventFilter(watched, event);
}

// The window manager minimises the dialog, its owner or both, in an order of its own; the
// dialog answers once it has told all of it.
void TProgressMsg::WatchMinimise() {
  if (!isVisible() || FShowAgainPending) return;
  const QWidget* owner = Owner();
  if (!isMinimized() && (owner == nullptr || !owner->isMinimized())) return;
  FShowAgainPending = true;
  QTimer::singleShot(0, this, &TProgressMsg::ShowAgain);
}

void TProgressMsg::ShowAgain() {
  FShowAgainPending = false;
  if (!isVisible()) return;
  if (QWidget* owner = Owner(); owner != nullptr && owner->isMinimized()) {
    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
  }
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  KeepOnTop();
  raise();
  activateWindow();
}

// The request to stay on top is made again after a minimise, for window managers that do not
// keep it. The flags change on the native window only, which stays shown.
void TProgressMsg::KeepOnTop() {
  QWindow* handle = windowHandle();
  if (handle == nullptr) return;
  handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
  handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
}

void TProgressMsg::FormPaint() { lblCounter->setText(tr(kCounterFormat).arg(FCounter)); }

void TProgressMsg::SetCounter(int32_t count) {
  FCounter = count;
  counterDisplay_.Set(count);
}

// Between two checks the flag cannot change: only an event sets it.
bool TProgressMsg::CheckCancel() {
  counterDisplay_.Poll();
  if (eventGate_.Open()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return FCancelled;
}

void TProgressMsg::SetPace(std::chrono::steady_clock::duration counter, std::chrono::steady_clock::duration events) {
  counterDisplay_.SetInterval(counter);
  eventGate_.SetInterval(events);
}

}  // namespace pictrove
