// The small pieces around the main window: dialog filters, the folder browser's start folder
// and placement, the drop component, the progress dialog and the about box.
#include <QtTest>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/about_box.h"
#include "app/browse_dialog.h"
#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/main_form.h"
#include "app/progress_msg.h"
#include "platform/errors.h"

using namespace pictrove;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each caption|pattern pair becomes one filter; "*.*" turns into "*", and each letter of an
  // extension is bracketed with both cases so that any case matches.
  void filtersKeepTheirCaptionsAndMatchAnyCase() {
    QCOMPARE(DialogFilters(QStringLiteral("All Files (*.*)|*.*|Executable File (*.EXE;*.DLL)|*.EXE;*.DLL")),
             QStringList({"All Files (*.*) (*)", "Executable File (*.EXE;*.DLL) (*.[Ee][Xx][Ee] *.[Dd][Ll][Ll])"}));
    // A trailing '|' with no pattern after it adds no filter.
    QCOMPARE(DialogFilters(QStringLiteral("All Files|*.*|")), QStringList({"All Files (*)"}));
  }

  void startFolderLosesOneFinalSlashExceptAtTheRoot_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("start");
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("folder") << "/data/" << "/data";
    QTest::newRow("no slash") << "/data" << "/data";
    QTest::newRow("empty") << "" << "";
  }

  // Exactly one final slash goes, except when the text is the root "/", which would otherwise
  // become empty.
  void startFolderLosesOneFinalSlashExceptAtTheRoot() {
    QFETCH(QString, directory);
    QFETCH(QString, start);
    QCOMPARE(TBrowseDialog::StartFolder(directory), start);
  }

  void browserOpensInTheMiddleOfTheScreen() {
    TMainForm form;
    form.move(0, 0);
    form.show();
    QTemporaryDir dir;
    form.BrwsDlg->Caption = QStringLiteral("caption");
    // The directory is given with a trailing slash, and the dialog is expected to show it without
    // one.
    form.BrwsDlg->Directory = dir.path() + QLatin1Char('/');
    QRect placed;
    QString shown;
    // Execute runs the dialog's own event loop; this zero-delay timer fires inside that loop,
    // records the dialog's placement and folder, and closes it, so Execute returns false.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      placed = dialog->frameGeometry();
      shown = dialog->directory().absolutePath();
      dialog->close();
    });
    QVERIFY(!form.BrwsDlg->Execute(&form));
    const QRect screen = form.screen()->geometry();
    // Centring is checked against the screen size: a 1920-wide screen and a 600-wide dialog give a
    // left edge of 660.
    QCOMPARE(placed.left(), (screen.width() - placed.width()) / 2);
    QCOMPARE(placed.top(), (screen.height() - placed.height()) / 2);
    QCOMPARE(shown, dir.path());
  }

  void dropComponentNeedsAWindow() {
    QObject owner;
    TFileDrop drop(&owner);  // waits for a control
    QWidget control;
    drop.SetControl(&control);
    QVERIFY(control.acceptDrops());
    drop.SetAccept(false);
    QVERIFY(!control.acceptDrops());
    try {
      // Setting a null control throws an Error with this exact text.
      drop.SetControl(nullptr);
      QFAIL("no error");
    } catch (const Error& error) {
      QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalidate Window Handle in FileDrop"));
    }
  }

  void progressDialogLayout() {
    TProgressMsg dialog;
    // 188 × 85, wider when its title needs more room beside a title bar's icon and buttons;
    // the controls stay centred.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle());
    QCOMPARE(dialog.height(), 85);
    QVERIFY(dialog.width() >= std::max(188, title + 120));
    // The controls move right by half of the extra width: a 228-wide dialog gives a shift of 20,
    // which puts the label at x 68.
    const int shift = (dialog.width() - 188) / 2;
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.lblCounter->geometry(), QRect(48 + shift, 16, 128, 25));
    QCOMPARE(dialog.BtnCancel->geometry(), QRect(54 + shift, 46, 80, 25));
    QCOMPARE(dialog.BtnCancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    dialog.show();
    dialog.SetCounter(12);
    QCOMPARE(dialog.lblCounter->text(), QStringLiteral("アイテム数 ＝ 12"));
    // Escape only sets the cancel flag that CheckCancel reads; closing the dialog is up to the
    // running command.
    QTest::keyClick(&dialog, Qt::Key_Escape);  // cancels; the dialog stays for the command to close
    QVERIFY(dialog.isVisible() && dialog.CheckCancel());
  }

  void aboutBoxNamesTheProduct() {
    TAboutBox about;
    QCOMPARE(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QVERIFY(!about.isModal());
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("ProductName"))->text(), QStringLiteral("Pictrove Pro"));
    QVERIFY(about.findChild<QLabel*>(QStringLiteral("Version"))->text().startsWith(QStringLiteral("Version ")));
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
