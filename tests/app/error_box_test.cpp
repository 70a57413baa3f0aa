// The error box: its text (the system's line, then the file and the reason), its width, where
// a long path wraps, and the hint after a PNG-compressed icon ends an extraction.
#include <QtTest>

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTextLayout>
#include <new>

#include "app/dialog_provider.h"
#include "app/error_box.h"
#include "app/fonts.h"
#include "app/main_form.h"
#include "support/error_recorder.h"
#include "platform/errors.h"
#include "resource/resource.h"

using namespace pictrove;

namespace {

const QString kHint =
    QStringLiteral("設定の「抽出方法」で「PNG圧縮アイコンと64ビットファイルも読む」を選ぶと、このアイコンも読めます。");

QLabel* TextLabel(QMessageBox& box) { return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

// The lines `text` takes when laid out as the label lays it out.
QStringList Lines(const QLabel& label, const QString& text) {
  QTextLayout layout(text, label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label.contentsRect().width());
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return lines;
}

}  // namespace

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitutions(); }

  void textIsTheSystemsLineThenFileAndReason() {
    Error png("整数のオーバーフロー", kPngImageCause);
    QCOMPARE(ErrorText(EWriteError("/out/a.bmp", "No space left on device")),
             QStringLiteral("ストリームの書き込みエラー\n/out/a.bmp: No space left on device"));
    QCOMPARE(ErrorText(EFCreateError("/ro/a.png", "Read-only file system")),
             QStringLiteral("ファイル /ro/a.png を作成できません\n/ro/a.png: Read-only file system"));
    // A reason without a file of its own names the file the work was on.
    QCOMPARE(ErrorText(png, "/in/app.dll"),
             kHint + QStringLiteral("\n整数のオーバーフロー\n/in/app.dll: PNG-compressed image"));
    // Without a reason: the file the work was on, unless the system's line names its own.
    QCOMPARE(ErrorText(EFCreateError("/x"), "/in/app.dll"), QStringLiteral("ファイル /x を作成できません"));
    QCOMPARE(ErrorText(EIntOverflow(), "/in/app.dll"), QStringLiteral("整数のオーバーフロー\n/in/app.dll"));
    QCOMPARE(ErrorText(EIntOverflow()), QStringLiteral("整数のオーバーフロー"));
    QCOMPARE(ErrorText(std::bad_alloc()), QStringLiteral("メモリが足りません"));
  }

  // QMessageBox wraps text wider than about 500 pixels; the first line keeps its width up to
  // 60 full-width characters, and every line is shown whole.
  void boxIsAsWideAsItsFirstLineUpToSixtyFullWidthCharacters_data() {
    const QFontMetrics metrics(QApplication::font("QMessageBoxLabel"));
    const int fullWidth = metrics.horizontalAdvance(QChar(u'あ'));
    QString path;
    for (int i = 0; i < 12; ++i) path += QStringLiteral("/exported-icons-%1").arg(i);
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("firstLineWidth");  // at least, where it fits the screen
    QTest::newRow("fits unwrapped") << QStringLiteral("ストリームの書き込みエラー\n/out/a.bmp: File too large") << 0;
    QTest::newRow("a long path") << QStringLiteral("ストリームの書き込みエラー\n") + path + QStringLiteral(": File too large")
                                 << 0;
    const QString wide(560 / fullWidth + 1, QChar(u'あ'));  // wider than 500 pixels
    QTest::newRow("a wide first line") << wide + QStringLiteral("\n/out/a.bmp: File too large")
                                       << metrics.horizontalAdvance(wide);
    QTest::newRow("a first line past the limit") << QString(100, QChar(u'あ')) << 60 * fullWidth;
  }

  void boxIsAsWideAsItsFirstLineUpToSixtyFullWidthCharacters() {
    QFETCH(QString, text);
    QFETCH(int, firstLineWidth);
    auto box = MakeErrorBox(nullptr, text);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QLabel& label = *TextLabel(*box);
    const int room = box->screen()->availableGeometry().width() - 100;  // less the icon and margins
    QVERIFY2(label.width() >= std::min(firstLineWidth, room), qPrintable(QString::number(label.width())));
    QVERIFY(label.width() <= std::max(firstLineWidth, 500));
    if (label.wordWrap()) {
      QVERIFY(label.heightForWidth(label.width()) <= label.height());
    } else {
      QVERIFY(label.sizeHint().width() <= label.width());
    }
    QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
    const QString firstLine = label.text().section(QLatin1Char('\n'), 0, 0);
    const int firstLineLines = static_cast<int>(Lines(label, firstLine).size());
    QCOMPARE(firstLineLines > 1, QFontMetrics(label.font()).horizontalAdvance(firstLine) > label.width());
  }

  void aLongPathWrapsAfterASlash() {
    QString path;
    for (int i = 0; i < 16; ++i) path += QStringLiteral("/folder-name-%1").arg(i);
    path += QStringLiteral("/icon(0).png");
    auto box = MakeErrorBox(nullptr, QStringLiteral("ストリームの書き込みエラー\n") + path + QStringLiteral(": File too large"));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QStringList shown = TextLabel(*box)->text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), 2);
    const QStringList lines = Lines(*TextLabel(*box), shown[1]);
    QVERIFY2(lines.size() > 1, qPrintable(lines.join(QLatin1Char('|'))));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
      QVERIFY2(lines[i].endsWith(QStringLiteral("/\u200B")), qPrintable(lines[i]));
    }
    // A copy gives the text as it is.
    QTest::keySequence(box.get(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("ストリームの書き込みエラー\n") + path + QStringLiteral(": File too large"));
  }

  // A failure in one file of many: OK, the default (Enter, Escape), ends the command; the
  // other button skips the file.
  void aFileErrorBoxOffersToSkipTheFile_data() {
    QTest::addColumn<int>("key");  // 0: the skip button is clicked
    QTest::addColumn<bool>("skip");
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("skip") << 0 << true;
  }
  void aFileErrorBoxOffersToSkipTheFile() {
    QFETCH(int, key);
    QFETCH(bool, skip);
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
      auto* skipButton = box->findChild<QPushButton*>(QStringLiteral("SkipButton"));
      QVERIFY(skipButton != nullptr);
      QCOMPARE(skipButton->text(), QStringLiteral("このファイルを飛ばして続ける(&S)"));
      answered = true;
      if (key == 0) return skipButton->click();
      QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    QCOMPARE(ShowFileErrorBox(nullptr, QStringLiteral("ビットマップイメージが不正です\n/in/a.bmp")), skip);
    QVERIFY(answered);
  }

  void aPngIconEndingAnExtractionNamesTheFileAndTheOption() {
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    TMainForm form;
    test::ErrorRecorder errors;
    form.Dialogs = &errors;
    form.FOptions.FBmpHdrSearch = false;
    form.FOptions.FDLL32Analize = true;
    form.FOptions.FModernImages = false;
    const QString dll = QStringLiteral(PICTROVE_FIXTURE_DIR "/modern.dll");
    form.ExtractFileList({dll});
    QCOMPARE(errors.shown, QStringList{kHint + QStringLiteral("\n整数のオーバーフロー\n") + dll +
                                       QStringLiteral(": PNG-compressed image")});
    QCOMPARE(form.FItems.Count(), size_t{1});  // the rows before it stay
  }
};

QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
