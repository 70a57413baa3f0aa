#include "app/error_box.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <new>

#include "app/app_info.h"
#include "app/qt_strings.h"
#include "app/setting_dlg.h"
#include "platform/errors.h"
#include "resource/resource.h"

namespace pictrove {

namespace {

constexpr int kWidestFirstLine = 60;  // full-width characters
constexpr char16_t kFullWidth = u'あ';
constexpr char16_t kZeroWidthSpace = u'\u200B';  // a break may come here
constexpr char16_t kWordJoiner = u'\u2060';      // no break may come here

// Where an icon that needs the modern-images option is read: the settings' page and check box.
QString PngIconHint() {
  return QCoreApplication::translate("pictrove::ErrorText",
                                     "設定の「%1」で「%2」を選ぶと、このアイコンも読めます。")
      .arg(TSettingDlg::tr(kExtractMethodTab), TSettingDlg::tr(kModernImages));
}

// The system's own text of an error in the window's language: by its kind, with its
// arguments; a text of its own (the codecs' English messages) as it is.
QString MessageText(const Error& error) {
  if (error.Kind() == ErrorKind::Other) return QString::fromUtf8(error.what());
  const QString format = QCoreApplication::translate("pictrove::Error", ErrorFormat(error.Kind()));
  return QString::fromStdString(FillPlaceholders(format.toStdString(), error.Args()));
}

// QMessageBox's own measures: text whose box would be wider than the soft limit is wrapped,
// and the box never grows past the hard limit (the whole screen on a small one, else the
// screen less 480 pixels, up to 1000).
struct BoxLimits {
  int soft;
  int hard;
};

BoxLimits MessageBoxLimits(const QScreen* screen) {
  const int width = screen != nullptr ? screen->availableGeometry().width() : 1024;
  return {std::min(width / 2, 500), width <= 1024 ? width : std::min(width - 480, 1000)};
}

// The critical message box, whose text is shown with marks that steer where lines wrap; a
// copy (Ctrl+C) gives the text without them.
class TErrorBox : public QMessageBox {
 public:
  TErrorBox(QWidget* parent, const QString& text)
      : QMessageBox(QMessageBox::Critical, ProductName(), QString(), QMessageBox::Ok, parent), text_(text) {
    setTextFormat(Qt::PlainText);  // a path may hold '<'
    // A path wraps after a '/', not inside a name at a hyphen.
    QString shown = text;
    shown.replace(QLatin1Char('/'), QStringLiteral("/") + QChar(kZeroWidthSpace));
    shown.replace(QLatin1Char('-'), QStringLiteral("-") + QChar(kWordJoiner));
    setText(shown);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event != QKeySequence::Copy) return QMessageBox::keyPressEvent(event);
    QGuiApplication::clipboard()->setText(text_);
  }

 private:
  QString text_;
};

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text) {
  auto box = std::make_unique<TErrorBox>(parent, text);
  // Text that fits the box's soft limit is shown unwrapped. Wider text wraps, at the first
  // line's own width up to the limit of full-width characters, and never past the hard limit.
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr || box->layout() == nullptr) return box;
  label->setWordWrap(false);
  box->layout()->activate();
  const int unwrapped = label->minimumSizeHint().width();
  const int around = box->layout()->totalMinimumSize().width() - unwrapped;  // icon, margins
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const BoxLimits limits = MessageBoxLimits(screen);
  if (unwrapped + around <= limits.soft) return box;
  const QFontMetrics metrics(label->font());
  const int firstLine = metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0));
  const int widest = kWidestFirstLine * metrics.horizontalAdvance(QChar(kFullWidth));
  const int width = std::max(std::min(firstLine, widest), limits.soft - around + 1);
  label->setMinimumWidth(std::max(0, std::min(width, limits.hard - around)));
  return box;
}

void ShowErrorBox(QWidget* parent, const QString& text) { MakeErrorBox(parent, text)->exec(); }

std::unique_ptr<QMessageBox> MakeFileErrorBox(QWidget* parent, const QString& text) {
  std::unique_ptr<QMessageBox> box = MakeErrorBox(parent, text);
  QPushButton* skip = box->addButton(
      QCoreApplication::translate("pictrove::ErrorText", "このファイルを飛ばして続ける(&S)"), QMessageBox::ActionRole);
  skip->setObjectName(QStringLiteral("SkipButton"));
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

bool ShowFileErrorBox(QWidget* parent, const QString& text) {
  std::unique_ptr<QMessageBox> box = MakeFileErrorBox(parent, text);
  box->exec();
  return box->clickedButton() != nullptr && box->clickedButton()->objectName() == QLatin1String("SkipButton");
}

QString ErrorText(const std::exception& error, const std::string& file) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return MessageText(EOutOfMemory());
  const auto* own = dynamic_cast<const Error*>(&error);
  if (own == nullptr) return QString::fromUtf8(error.what());
  QString text = MessageText(*own);
  if (own->Cause().empty()) {
    // A failure in the file the work was on names that file, unless its text names its own.
    if (own->Path().empty() && !file.empty()) text += QLatin1Char('\n') + ToQt(file);
    return text;
  }
  const std::string& path = own->Path().empty() ? file : own->Path();
  text += QLatin1Char('\n');
  if (!path.empty()) text += ToQt(path) + QStringLiteral(": ");
  text += ToQt(own->Cause());
  // What the user can do about it comes first; the system's line and the file follow.
  if (own->Cause() == kPngImageCause) text = PngIconHint() + QLatin1Char('\n') + text;
  return text;
}

}  // namespace pictrove
