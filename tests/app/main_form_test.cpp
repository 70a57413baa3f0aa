// The main window driven through its widgets: sorting, selection, delete focus, views, rename,
// popup choice, the guard during an extraction, drops, cancel and close.
#include <QtTest>
#include <sys/stat.h>

#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyleFactory>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/arguments.h"
#include "app/image_lists.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/progress_msg.h"
#include "app/settings_store.h"
#include "app/fonts.h"
#include "app/help_page.h"
#include "app/warnings_dialog.h"
#include "platform/streams.h"
#include "resource/res_to_icon.h"
#include "support/icon_bytes.h"
#include "support/window_rows.h"
#include "workflow/item_sort.h"

using namespace pictrove;
using namespace std::chrono_literals;

namespace {

// An .ico file of `count` images `width` pixels wide, written under `dir`.
QString WriteIcon(const QTemporaryDir& dir, const QString& name, int count, uint8_t width = 16) {
  std::vector<test::FileImage> images;
  for (int i = 0; i < count; ++i) {
    images.push_back({test::ImageData(width, 4, static_cast<uint8_t>(i)), width, width});
  }
  const test::Bytes bytes = test::IconFile(kResIcon, images);
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

// Runs `action` on the progress dialog's counter each time it is painted during an extraction.
class CounterWatch : public QObject {
 public:
  CounterWatch(TProgressMsg* dialog, std::function<void(int)> action) : dialog_(dialog), action_(std::move(action)) {
    dialog->lblCounter->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == dialog_->lblCounter) action_(dialog_->Counter());
    return false;
  }

 private:
  TProgressMsg* dialog_;
  std::function<void(int)> action_;
};

// Runs `action` with the status line's text each time it is painted.
class StatusWatch : public QObject {
 public:
  StatusWatch(QLabel* status, std::function<void(const QString&)> action) : status_(status), action_(std::move(action)) {
    status->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == status_) action_(status_->text());
    return false;
  }

 private:
  QLabel* status_;
  std::function<void(const QString&)> action_;
};

// The error box's texts, in place of the box.
class RecordingDialogs : public TQtDialogProvider {
 public:
  QStringList errors;
  void ShowError(QWidget*, const QString& text) override { errors << text; }
  bool AskSkipFile(QWidget* parent, const QString& text) override { return TDialogProvider::AskSkipFile(parent, text); }
};

// A file of `count` icon images at 4-aligned offsets, for the header search.
QString WriteBlob(const QTemporaryDir& dir, const QString& name, int count) {
  test::Bytes bytes(12, 0xAA);
  for (int i = 0; i < count; ++i) PutBytes(bytes, ByteView(test::ImageData(32, 4, static_cast<uint8_t>(10 + i))));
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteWholeFile(path.toStdString(), ByteView(bytes));
  return path;
}

QImage Decoration(const TItemModel& model, int row) {
  return model.data(model.index(row, 0), Qt::DecorationRole).value<QPixmap>().toImage();
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<QTemporaryDir> dir;

  QStringList Names() const {
    QStringList names;
    for (size_t i = 0; i < form->FItems.Count(); ++i) names << QString::fromStdString(form->FItems.Items(i).FName);
    return names;
  }
  QStringList SelectedNames() const {
    QStringList names;
    for (const size_t row : form->SelectedRows()) names << QString::fromStdString(form->FItems.Items(row).FName);
    return names;
  }
  QString Status() const { return form->StatusText->text(); }
  QAction* Action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }

  // Five rows a(0) .. a(4), each `width` 16.
  void FiveRows() { form->ExtractFileList({WriteIcon(*dir, QStringLiteral("a.ico"), 5)}); }

  void ClickColumn(int column) { test::ClickColumnHeader(*form, column); }

 private slots:
  void initTestCase() {
    InstallFontSubstitutions();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  }

  void init() {
    SortColumn = kColumnName;
    SortDirection = 1;
    QFile::remove(SettingsFileName());  // every test starts as a first start
    dir = std::make_unique<QTemporaryDir>();
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  void cleanup() {
    form.reset();
    dir.reset();
  }

  // With archives read, a zip's members give rows; a member passed over is told in the status
  // bar once the command is over, every warning in its tool tip.
  void archivesGiveMembersRowsAndWarningsInTheStatusBar() {
    const QString icon = WriteIcon(*dir, QStringLiteral("a.ico"), 2);
    const QString zip = dir->filePath(QStringLiteral("w.zip"));
    const QString command = QStringLiteral("cd '%1' && zip -q w.zip a.ico && zip -q -P pw w.zip -j '%2'")
                                .arg(dir->path(), QStringLiteral(PICTROVE_CLI));
    QCOMPARE(std::system(command.toLocal8Bit().constData()), 0);
    form->FOptions.FOpenArchives = true;
    form->ExtractFileList({zip});
    QCOMPARE(form->FItems.Count(), size_t{2});
    QCOMPARE(QString::fromStdString(form->FItems.Items(1).FSource.str()), zip + QStringLiteral("!/a.ico"));
    const QString warning = zip + QStringLiteral("!/pictrove-cli: encrypted; passed over");
    QCOMPARE(Status(), QStringLiteral("Total Item = 2  警告: ") + warning);
    QVERIFY(form->WarningsButton->isVisible());
    QVERIFY(!icon.isEmpty());
    form->FItems.Clear();
    form->RefreshList();  // the next total leaves the warning behind
    QCOMPARE(Status(), QStringLiteral("Total Item = 0"));
    QVERIFY(form->WarningsButton->isVisible());  // kept until the next extraction
    form->ExtractFileList({icon});
    QVERIFY(!form->WarningsButton->isVisible());
  }

  // Any number of warnings are listed, one a line, from the status bar's button; the lines
  // selected, or all, are copied.
  void warningsAreListedToScrollSelectAndCopy() {
    const QString names = QStringLiteral("m0 m1 m2 m3 m4 m5 m6 m7 m8 m9 m10 m11 m12 m13 m14");
    const QString command = QStringLiteral("cd '%1' && for m in %2; do cp '%3' $m; done && zip -q -P pw w.zip %2")
                                .arg(dir->path(), names, QStringLiteral(PICTROVE_CLI));
    QCOMPARE(std::system(command.toLocal8Bit().constData()), 0);
    const QString zip = dir->filePath(QStringLiteral("w.zip"));
    form->FOptions.FOpenArchives = true;
    form->ExtractFileList({zip});
    QCOMPARE(form->WarningsButton->text(), QStringLiteral("警告の一覧（15 件）..."));
    QCOMPARE(Status(), QStringLiteral("Total Item = 0  警告: %1!/m0: encrypted; passed over （ほか 14 件）").arg(zip));
    QCOMPARE(form->StatusText->toolTip(), QString());  // no tip taller than the screen
    form->WarningsButton->click();
    QVERIFY(form->WarningsList != nullptr && form->WarningsList->isVisible());
    QListWidget& list = *form->WarningsList->List;
    QCOMPARE(list.count(), 15);
    QCOMPARE(list.item(14)->text(), zip + QStringLiteral("!/m14: encrypted; passed over"));
    QCOMPARE(form->WarningsList->CopiedText().count(QLatin1Char('\n')), 14);  // nothing selected: all
    list.item(12)->setSelected(true);
    list.item(2)->setSelected(true);
    list.setFocus();
    QTest::keySequence(&list, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("%1!/m2: encrypted; passed over\n"
                                                                  "%1!/m12: encrypted; passed over").arg(zip));
  }

  // After a failure in one file, the box can skip it: the command goes on with the next file,
  // and each failing file has its box.
  void aFailingFileCanBeSkipped() {
    struct Skipping : RecordingDialogs {
      bool AskSkipFile(QWidget*, const QString& text) override {
        errors << text;
        return true;
      }
    } dialogs;
    form->Dialogs = &dialogs;
    QStringList paths{WriteIcon(*dir, QStringLiteral("a.ico"), 1)};
    for (const char* name : {"b.png", "c.bmp"}) {
      paths << dir->filePath(QLatin1String(name));
      WriteWholeFile(paths.back().toStdString(), ByteView(test::Bytes(40, 0x11)));
    }
    paths << WriteIcon(*dir, QStringLiteral("d.ico"), 2);
    form->ExtractFileList(paths);
    QCOMPARE(Names(), QStringList({"a(0)", "d(0)", "d(1)"}));
    QCOMPARE(dialogs.errors.size(), 2);
    QVERIFY(dialogs.errors[0].endsWith(QLatin1Char('\n') + paths[1]));
    QVERIFY(dialogs.errors[1].endsWith(QLatin1Char('\n') + paths[2]));
  }

  // Icon files whose first image is 256 pixels give nothing without modern images (the rule
  // stays): after the command the status bar says how many, and what reads them.
  void iconFilesOnlyModernImagesReadAreCounted() {
    const QString normal = WriteIcon(*dir, QStringLiteral("a.ico"), 1);
    QStringList large;
    for (const char* name : {"b.ico", "c.ico"}) {
      const test::Bytes bytes = test::IconFile(kResIcon, {{test::ImageData(16, 4), 0, 0}});  // 0: 256 pixels
      large << dir->filePath(QLatin1String(name));
      WriteWholeFile(large.back().toStdString(), ByteView(bytes));
    }
    form->ExtractFileList({normal.toStdString(), large[0].toStdString(), large[1].toStdString()});
    QCOMPARE(form->FItems.Count(), size_t{1});
    const QString said = QStringLiteral("アイコンファイル 2 個は 256 ピクセルの画像で始まるため読めません（設定の「抽出方法」"
                                        "の「PNG圧縮アイコンと64ビットファイルも読む」で読めます）");
    QCOMPARE(Status(), QStringLiteral("Total Item = 1  ") + said);
    QCOMPARE(form->StatusText->toolTip(), said);
    form->FOptions.FModernImages = true;
    form->ExtractFileList({large[0].toStdString()});
    QCOMPARE(form->FItems.Count(), size_t{2});
    QCOMPARE(Status(), QStringLiteral("Total Item = 2"));
  }

  void startsEmptyWithTheDefaults() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Pictrove Pro"));
    QCOMPARE(Status(), QStringLiteral("Total Item = 0"));
    QCOMPARE(form->FViewMode, 0);
    QVERIFY(Action("miViewLargeIcon")->isChecked());
    QCOMPARE(Action("miIconDel")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QCOMPARE(Action("miIconSelectAll")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(Action("sbViewChange")->toolTip(), QStringLiteral("ﾋﾞｭｰの切り替え"));
    QVERIFY(form->FOpenDir.endsWith(QLatin1Char('/')));
  }

  void columnClicksSortAndKeepTheSelection() {
    form->ExtractFileList({WriteIcon(*dir, QStringLiteral("b.ico"), 1, 32), WriteIcon(*dir, QStringLiteral("a.ico"), 1, 48),
                           WriteIcon(*dir, QStringLiteral("c.ico"), 1, 16)});
    form->ViewChange(vsReport);
    form->ListView->SelectRows({0, 2});  // b(0) and c(0)
    ClickColumn(0);                      // the first click on the name column: descending
    QCOMPARE(Names(), QStringList({"c(0)", "b(0)", "a(0)"}));
    QCOMPARE(SelectedNames(), QStringList({"c(0)", "b(0)"}));
    ClickColumn(0);
    QCOMPARE(Names(), QStringList({"a(0)", "b(0)", "c(0)"}));
    ClickColumn(1);  // another column: ascending by width
    QCOMPARE(Names(), QStringList({"c(0)", "b(0)", "a(0)"}));
    QCOMPARE(SelectedNames(), QStringList({"c(0)", "b(0)"}));
    QCOMPARE(Status(), QStringLiteral("Total Item = 3"));
  }

  void deleteMovesTheFocus_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("newFocus");
    QTest::newRow("focused row deleted") << QList<int>{1, 3} << 3 << QStringList{"a(0)", "a(2)", "a(4)"} << 2;
    QTest::newRow("focused row kept") << QList<int>{1, 3} << 0 << QStringList{"a(0)", "a(2)", "a(4)"} << 0;
    QTest::newRow("focused run at the end") << QList<int>{3, 4} << 4 << QStringList{"a(0)", "a(1)", "a(2)"} << 2;
    QTest::newRow("nothing selected") << QList<int>{} << 2 << QStringList{"a(0)", "a(1)", "a(2)", "a(3)", "a(4)"} << 0;
    QTest::newRow("everything") << QList<int>{0, 1, 2, 3, 4} << 2 << QStringList{} << -1;
  }

  void deleteMovesTheFocus() {
    QFETCH(QList<int>, selected);
    QFETCH(int, focus);
    QFETCH(QStringList, remaining);
    QFETCH(int, newFocus);
    FiveRows();
    form->ListView->SetFocusedRow(focus);
    form->ListView->SelectRows(std::vector<int>(selected.begin(), selected.end()));
    QWidget* view = form->ListView->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(Names(), remaining);
    QVERIFY(form->SelectedRows().empty());
    QCOMPARE(form->ListView->FocusedRow(), newFocus);
    QCOMPARE(Status(), QStringLiteral("Total Item = %1").arg(remaining.size()));
  }

  void clearAllAndInvert() {
    FiveRows();
    form->ListView->SelectRows({1});
    Action("miIconSelectAll")->trigger();
    QCOMPARE(form->SelectedRows(), (std::vector<size_t>{0, 2, 3, 4}));
    QVERIFY(form->ImageList.Count() == 5 && form->SmallImage.Count() == 5);
    Action("sbFileNew")->trigger();
    QCOMPARE(form->FItems.Count(), size_t{0});
    QCOMPARE(form->ImageList.Count(), 0);
    QCOMPARE(Status(), QStringLiteral("Total Item = 0"));
  }

  void deletedRowsKeepTheirPictures() {
    FiveRows();
    form->ListView->SelectRows({0, 1});
    form->IconDelete();
    QCOMPARE(form->ImageList.Count(), 5);
    QCOMPARE(form->FItems.Items(0).FImageIndex, 2);
    const QModelIndex first = form->Model->index(0, 0);
    QVERIFY(!form->Model->data(first, Qt::DecorationRole).value<QPixmap>().isNull());
  }

  void toolbarButtonCyclesTheViews() {
    auto* button = qobject_cast<QToolButton*>(form->ToolBar->widgetForAction(Action("sbViewChange")));
    QVERIFY(button != nullptr);
    const char* const items[] = {"miViewLargeIcon", "miViewSmallIcon", "miViewLists", "miViewDetails"};
    for (const int expected : {1, 2, 3, 0}) {
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(form->FViewMode, expected);
      QCOMPARE(form->ListView->ViewStyle(), static_cast<TViewStyle>(expected));
      for (int mode = 0; mode < 4; ++mode) QCOMPARE(Action(items[mode])->isChecked(), mode == expected);
    }
    QCOMPARE(form->ListView->currentWidget(), form->ListView->IconView());
    Action("miViewDetails")->trigger();
    QCOMPARE(form->ListView->currentWidget(), form->ListView->ReportView());
  }

  void renameStoresTheName() {
    FiveRows();
    form->ListView->SelectRows({1, 3});
    QWidget* view = form->ListView->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);  // the last selected row is edited
    auto* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr && editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("a(3)"));
    editor->setText(QStringLiteral("ｱｲｺﾝ"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits an edit after the key
    QCOMPARE(QString::fromStdString(form->FItems.Items(3).FName), QStringLiteral("ｱｲｺﾝ"));
    form->ListViewEdited(1, QString());  // an empty name is a name too
    QCOMPARE(form->FItems.Items(1).FName, std::string());
    form->ListViewEdited(5, QStringLiteral("past the end"));
    QCOMPARE(Names(), QStringList({"a(0)", "", "a(2)", "ｱｲｺﾝ", "a(4)"}));
  }

  void renameRefusesAFolderSeparator() {
    FiveRows();
    form->ListView->SelectRows({3});
    QWidget* view = form->ListView->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr && editor->isVisible());
    editor->setText(QStringLiteral("../escaped"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTRY_VERIFY(view->findChild<QLineEdit*>() == nullptr || !view->findChild<QLineEdit*>()->isVisible());
    QCOMPARE(Names(), QStringList({"a(0)", "a(1)", "a(2)", "a(3)", "a(4)"}));
    QCOMPARE(form->Model->data(form->Model->index(3, 0), Qt::DisplayRole).toString(), QStringLiteral("a(3)"));
    QCOMPARE(Status(), QStringLiteral("名前に使えない文字（/）が含まれています"));
    // A rename that succeeds after it shows the total, whatever the line said before.
    form->ShowWarnings({"/x.zip!/m: encrypted; passed over"});
    form->ListViewEdited(3, QStringLiteral("escaped"));
    QCOMPARE(Status(), QStringLiteral("Total Item = 5"));
    QVERIFY(form->WarningsButton->isVisibleTo(form.get()));  // the warnings are still there to see
  }

  // A click on a row of a selection of several selects that row alone and starts no rename; a
  // click on the only selected row starts one.
  void aClickInASelectionOfSeveralSelectsThatRow() {
    FiveRows();
    for (const int mode : {vsIcon, vsReport}) {
      form->ListView->SetViewStyle(static_cast<TViewStyle>(mode));
      QAbstractItemView* view = form->ListView->View();
      form->ListView->SelectRows({1, 2, 3});
      const QPoint at = view->visualRect(form->Model->index(2, 0)).center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTest::qWait(QApplication::doubleClickInterval() + 100);
      QCOMPARE(form->ListView->SelectedRows(), std::vector<int>{2});
      auto* editor = view->findChild<QLineEdit*>();
      QVERIFY(editor == nullptr || !editor->isVisible());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTRY_VERIFY(view->findChild<QLineEdit*>() != nullptr && view->findChild<QLineEdit*>()->isVisible());
      QTest::keyClick(view->findChild<QLineEdit*>(), Qt::Key_Escape);
    }
  }

  // アイコン.ico with its name in Shift-JIS, as old archives unpack: the rows keep the bytes, and
  // show them with replacement characters.
  // A damaged file ends the command as before, and the error box's second line says which one.
  void aReadErrorNamesItsFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("PNG") << "cut.png" << "Read Image (PNG): Read Error";
    QTest::newRow("bitmap") << "cut.bmp" << "ビットマップイメージが不正です";
  }
  void aReadErrorNamesItsFile() {
    QFETCH(QString, name);
    QFETCH(QString, firstLine);
    const bool png = name.endsWith(QLatin1String(".png"));
    QFile whole(QStringLiteral(PICTROVE_FIXTURE_DIR) + (png ? "/big256.png" : "/bitmap.bmp"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QByteArray bytes = whole.readAll();
    if (png) {
      bytes.truncate(bytes.size() / 2);
    } else {
      bytes[28] = 3;  // a bit count no bitmap has
    }
    const QString broken = dir->filePath(name);
    WriteWholeFile(broken.toStdString(), ByteView(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    RecordingDialogs dialogs;
    form->Dialogs = &dialogs;
    form->ExtractFileList(QStringList{WriteIcon(*dir, QStringLiteral("a.ico"), 1), broken, WriteIcon(*dir, QStringLiteral("c.ico"), 1)});
    QCOMPARE(dialogs.errors, QStringList{firstLine + QLatin1Char('\n') + broken});
  }

  // Arguments that name nothing are said in one box, the first with its reason; the others are
  // read as a drop reads them.
  void missingArgumentsAreSaidOnce() {
    RecordingDialogs dialogs;
    form->Dialogs = &dialogs;
    const std::string missing = dir->filePath(QStringLiteral("no/such/file.dll")).toStdString();
    const std::string icon = WriteIcon(*dir, QStringLiteral("a.ico"), 2).toStdString();
    const std::string alsoMissing = dir->filePath(QStringLiteral("gone.exe")).toStdString();
    form->OpenArguments({missing, icon, alsoMissing});
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("ファイル %1 は開けません\n%1: No such file or directory\n（ほか 1 件）")
                                             .arg(QString::fromStdString(missing))});
    QCOMPARE(Names(), QStringList({"a(0)", "a(1)"}));

    dialogs.errors.clear();
    form->OpenArguments({icon});
    QVERIFY(dialogs.errors.isEmpty());
  }

  // Without a program that shows web pages, the help page is there but cannot be shown: the box
  // says what is missing and where the page is.
  // So too when the page opener starts and fails (xdg-open ends with 3 when it finds nothing
  // to open the page with); one that succeeds says nothing.
  void helpWithoutAViewerSaysWhereThePageIs_data() {
    QTest::addColumn<QString>("opener");  // the xdg-open found first; none when empty
    QTest::addColumn<bool>("box");
    QTest::newRow("no opener") << QString() << true;
    QTest::newRow("an opener that fails") << QStringLiteral("#!/bin/sh\nexit 3\n") << true;
    QTest::newRow("an opener that shows it") << QStringLiteral("#!/bin/sh\nexit 0\n") << false;
    // The window goes while its opener runs: the opener ends with it, and nothing is said.
    QTest::newRow("an opener running when the window goes") << QStringLiteral("#!/bin/sh\nsleep 5\nexit 3\n") << false;
  }

  void helpWithoutAViewerSaysWhereThePageIs() {
    QFETCH(QString, opener);
    QFETCH(bool, box);
    RecordingDialogs dialogs;
    form->Dialogs = &dialogs;
    const QString bin = dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (!opener.isEmpty()) {
      QFile script(bin + QStringLiteral("/xdg-open"));
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write(opener.toUtf8());
      script.close();
      QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());  // that opener, or none, and no browser
    form->miHelpContentsClick();
    qputenv("PATH", path);
    if (opener.contains(QLatin1String("sleep"))) form.reset();
    const QStringList said{QStringLiteral("ヘルプを開くプログラムがありません。\n") + HelpPagePath()};
    if (box) {
      QTRY_COMPARE(dialogs.errors, said);
    } else {
      QTest::qWait(300);
      QVERIFY(dialogs.errors.isEmpty());
    }
  }

  void namesThatAreNotUtf8ComeThroughArgumentsAndDrops() {
    const std::string stem = "\x83\x41\x83\x43\x83\x52\x83\x93";
    const std::string folder = QFile::encodeName(dir->path()).toStdString();
    const std::string file = folder + "/" + stem + ".ico";
    WriteWholeFile(file, ByteView(test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}})));

    // An argument, relative to the working folder.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    std::string program = "pictrove";
    std::string argument = stem + ".ico";
    char* argv[] = {program.data(), argument.data()};
    const std::vector<std::string> paths = ArgumentPaths(2, argv);
    QDir::setCurrent(working);
    QCOMPARE(paths, std::vector<std::string>{file});
    form->FileDropFileDrop(nullptr, 1, paths, 0, 0);

    // A drop: the address carries the name's bytes percent-encoded.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 "file://" + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &drop);
    QTRY_COMPARE(form->FItems.Count(), size_t{2});

    const QString shown = QStringLiteral("\uFFFDA\uFFFDC\uFFFDR\uFFFD\uFFFD");
    for (size_t row = 0; row < 2; ++row) {
      QCOMPARE(form->FItems.Items(row).FName, stem + "(0)");
      QCOMPARE(form->FItems.Items(row).FSource.str(), file);
      const auto text = [&](int column) {
        return form->Model->data(form->Model->index(static_cast<int>(row), column), Qt::DisplayRole).toString();
      };
      QCOMPARE(text(0), shown + QStringLiteral("(0)"));
      QCOMPARE(text(4), QStringLiteral(" %1/%2.ico ").arg(dir->path(), shown));
    }
    // Given back as it is shown, the name keeps its bytes.
    form->ListViewEdited(0, shown + QStringLiteral("(0)"));
    QCOMPARE(form->FItems.Items(0).FName, stem + "(0)");
    form->ListViewEdited(1, QStringLiteral("アイコン"));
    QCOMPARE(form->FItems.Items(1).FName, std::string("アイコン"));
  }

  void rightButtonReleaseChoosesThePopup() {
    FiveRows();
    QWidget* viewport = form->ListView->IconView()->viewport();
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(300, 300));
    QCOMPARE(form->PopupMenu, form->GlobalPopupMenu);
    form->PopupMenu->close();
    form->ListView->SelectRows({2});
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(300, 300));
    QCOMPARE(form->PopupMenu, form->IconPopupMenu);
    QStringList texts;
    for (QAction* action : form->IconPopupMenu->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({"ICO/CUR形式で保存", "BMP形式で保存", "GIF形式で保存", "PNG形式で保存", "DLL形式で保存",
                                 "ライブラリ保存", "", "削除", "コピー"}));
    form->PopupMenu->close();
  }

  void commandsWaitWhileTheProgressDialogShows() {
    FiveRows();
    form->ListView->SelectRows({1});
    form->ShowProgress();
    QVERIFY(form->ProgressVisible());
    // A dialog opened now would be a failure; close it so that the test goes on.
    bool dialogOpened = false;
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialogOpened = true;
        modal->close();
      }
    });
    watchdog.start(50);
    for (const char* name : {"miFileNew", "miIconDel", "miIconSelectAll", "sbViewChange", "miViewDetails", "miFileExit",
                             "miFileOpen", "miFileDirOpen"}) {
      Action(name)->trigger();
    }
    form->ListViewColumnClick(0);
    QTest::keyClick(form->ListView->View(), Qt::Key_Delete);
    QVERIFY(!dialogOpened);
    QCOMPARE(Names(), QStringList({"a(0)", "a(1)", "a(2)", "a(3)", "a(4)"}));
    QCOMPARE(form->SelectedRows(), std::vector<size_t>{1});
    QCOMPARE(form->FViewMode, 0);
    QVERIFY(Action("miViewLargeIcon")->isChecked() && !Action("miViewDetails")->isChecked());
    QVERIFY(form->isVisible());

    // A drag is refused until the extraction ends.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir->filePath(QStringLiteral("a.ico")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &refused);
    QVERIFY(!refused.isAccepted());
    form->HideProgress();
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &accepted);
    QVERIFY(accepted.isAccepted());
  }

  void dropReadsFoldersFirstThenTheFiles() {
    const QString a = WriteIcon(*dir, QStringLiteral("a.ico"), 1);
    WriteIcon(*dir, QStringLiteral("tree/sub/x.ico"), 2);
    const QString b = WriteIcon(*dir, QStringLiteral("b.ico"), 1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir->filePath(QStringLiteral("tree"))),
                  QUrl(QStringLiteral("https://example.org/c.ico")), QUrl::fromLocalFile(dir->filePath(QStringLiteral("gone"))),
                  QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(form->FItems.Count(), size_t{4});  // read once the drop event is answered
    QCOMPARE(Names(), QStringList({"x(0)", "x(1)", "a(0)", "b(0)"}));
    QCOMPARE(QString::fromStdString(form->FItems.Items(0).FSource), dir->filePath(QStringLiteral("tree/sub/x.ico")));
    QCOMPARE(Status(), QStringLiteral("Total Item = 4"));
    QVERIFY(!form->ProgressVisible());
  }

  void cancelKeepsTheRowInHand() {
    const QString first = WriteIcon(*dir, QStringLiteral("first.ico"), 3);
    const QString second = WriteIcon(*dir, QStringLiteral("second.ico"), 3);
    form->SetHumanPace(0ms, 0ms);  // every count painted, so that the click lands on row 1
    QList<int> counters;
    CounterWatch watch(form->ProgressMsg, [&](int counter) {
      counters << counter;
      if (counter == 1) form->ProgressMsg->BtnCancel->click();
    });
    form->ExtractFileList({first, second});
    QCOMPARE(Names(), QStringList({"first(0)"}));
    QCOMPARE(Status(), QStringLiteral("Total Item = 1"));
    QVERIFY(!form->ProgressVisible());
    QVERIFY(counters.contains(1));

    // Shown again, the dialog starts from 0 with the flag cleared, centred over the window.
    form->ShowProgress();
    QVERIFY(!form->ProgressMsg->Cancelled());
    QCOMPARE(form->ProgressMsg->lblCounter->text(), QStringLiteral("アイテム数 ＝ 0"));
    QCOMPARE(form->ProgressMsg->windowTitle(), QStringLiteral("ただいま処理中です"));
    const QPoint centre = form->frameGeometry().center();
    QVERIFY((form->ProgressMsg->frameGeometry().center() - centre).manhattanLength() <= 2);
    form->HideProgress();
  }

  // Some window managers minimise the dialog although it asks for no such button, and take its
  // owner with it. While it shows, both come back and the dialog stays on top; once it has
  // closed, the main window minimises as usual.
  void minimisedProgressDialogComesBack_data() {
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("owner");
    QTest::newRow("the dialog") << true << false;
    QTest::newRow("the main window") << false << true;
    QTest::newRow("both") << true << true;
  }

  void minimisedProgressDialogComesBack() {
    QFETCH(bool, dialog);
    QFETCH(bool, owner);
    TProgressMsg* progress = form->ProgressMsg;
    form->ShowProgress();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    if (dialog) progress->setWindowState(Qt::WindowMinimized);
    if (owner) form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!progress->isMinimized() && !form->isMinimized());
    QVERIFY(progress->isVisible());
    QVERIFY(progress->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!progress->Cancelled());

    form->HideProgress();
    form->setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    QVERIFY(form->isMinimized());
  }

  // The list is white whatever the theme, and its text and selection take a light palette's
  // colours, whether the theme was dark when the window was made or turned dark since.
  void listStaysReadableUnderADarkTheme() {
    const QPalette original = QApplication::palette();
    QPalette dark;
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(53, 53, 53)}, {QPalette::WindowText, Qt::white},
                                        {QPalette::Base, QColor(35, 35, 35)}, {QPalette::AlternateBase, QColor(53, 53, 53)},
                                        {QPalette::Text, QColor(220, 220, 220)}, {QPalette::Highlight, QColor(42, 130, 218)},
                                        {QPalette::HighlightedText, Qt::black}}) {
      dark.setColor(role, colour);
    }
    QApplication::setPalette(dark);
    const TMainForm madeDark;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = fusion->standardPalette();
    for (const TMainForm* window : {static_cast<const TMainForm*>(form.get()), &madeDark}) {
      for (const QAbstractItemView* view : {static_cast<QAbstractItemView*>(window->ListView->IconView()),
                                            static_cast<QAbstractItemView*>(window->ListView->ReportView())}) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
          const QPalette palette = view->palette();
          QCOMPARE(palette.color(group, QPalette::Base), QColor(Qt::white));
          QCOMPARE(palette.color(group, QPalette::Text), light.color(group, QPalette::Text));
          QVERIFY(qGray(palette.color(group, QPalette::Text).rgb()) < 64);
          for (const QPalette::ColorRole role : {QPalette::AlternateBase, QPalette::Highlight, QPalette::HighlightedText}) {
            QCOMPARE(palette.color(group, role), light.color(group, role));
          }
        }
      }
    }
    QApplication::setPalette(original);
  }

  void closingDuringAnExtractionWaitsForItsEnd() {
    const QString file = WriteIcon(*dir, QStringLiteral("big.ico"), 4);
    form->SetHumanPace(0ms, 0ms);
    CounterWatch watch(form->ProgressMsg, [&](int counter) {
      if (counter == 1) form->close();  // the title bar's close button
    });
    form->ExtractFileList({file, file});
    QVERIFY(!form->isVisible());
    QVERIFY(!form->ProgressVisible());
    QCOMPARE(form->FItems.Count(), size_t{0});  // freed at close, after the command ended
  }

  void openAndDirectoryCommandsRememberTheirFolders() {
    const QString icon = WriteIcon(*dir, QStringLiteral("pick/one.ico"), 2);
    WriteIcon(*dir, QStringLiteral("walk/two.ico"), 1);
    QString title;
    QString startFolder;
    auto answer = [&](const char* name, const QString& choice) {
      QTimer::singleShot(0, [&, name, choice] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr && dialog->objectName() == QLatin1String(name));
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        if (dialog->fileMode() == QFileDialog::Directory) {
          dialog->setDirectory(choice);
        } else {
          dialog->selectFile(choice);
        }
        QMetaObject::invokeMethod(dialog, "accept");
      });
    };
    form->FOpenDir = dir->path() + QStringLiteral("/pick/");
    answer("OpenDialog", icon);
    Action("miFileOpen")->trigger();
    QCOMPARE(startFolder, dir->path() + QStringLiteral("/pick"));
    QCOMPARE(Names(), QStringList({"one(0)", "one(1)"}));
    QCOMPARE(form->FOpenDir, dir->path() + QStringLiteral("/pick/"));

    form->FDirOpenDir = dir->path() + QLatin1Char('/');
    answer("BrwsDlg", dir->filePath(QStringLiteral("walk")));
    Action("miFileDirOpen")->trigger();
    QCOMPARE(title, QStringLiteral("一括抽出するディレクトリの選択"));
    QCOMPARE(startFolder, dir->path());
    QCOMPARE(Names(), QStringList({"one(0)", "one(1)", "two(0)"}));
    QCOMPARE(form->FDirOpenDir, dir->filePath(QStringLiteral("walk")) + QLatin1Char('/'));
  }

  void detailsTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("width 8") << TItemModel::SizeText(8, 8) << "  8 X  8 ";
    QTest::newRow("width 16") << TItemModel::SizeText(16, 32) << " 16 X 32 ";
    QTest::newRow("width 0") << TItemModel::SizeText(0, 0) << "  0 X  0 ";
    QTest::newRow("2 colours") << TItemModel::ColorsText(2) << "   2色 ";
    QTest::newRow("256 colours") << TItemModel::ColorsText(256) << " 256色 ";
    QTest::newRow("icon") << TItemModel::TypeText(1) << " Icon ";
    QTest::newRow("cursor") << TItemModel::TypeText(2) << " Cursor ";
    QTest::newRow("unknown") << TItemModel::TypeText(0) << " Unknown ";
    QTest::newRow("source") << TItemModel::SourceText(QStringLiteral("/a/b.dll")) << " /a/b.dll ";
  }

  void detailsTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
  }

  void rowsAnswerWithTheirRecord() {
    form->ExtractFileList({WriteIcon(*dir, QStringLiteral("eight.ico"), 1, 16)});
    TItemModel* model = form->Model;
    QStringList texts;
    for (int column = 0; column < 5; ++column) texts << model->data(model->index(0, column), Qt::DisplayRole).toString();
    QCOMPARE(texts, QStringList({"eight(0)", " 16 X 16 ", "  16色 ", " Icon ",
                                 QStringLiteral(" %1 ").arg(dir->filePath(QStringLiteral("eight.ico")))}));
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" 名前 "));
    QCOMPARE(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" 抽出元"));
    QCOMPARE(model->data(model->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(form->ListView->ReportView()->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
  }

  // A tall image (16 x 32) and a 256-pixel one, whose entry bytes hold 0: the size column shows
  // each image's own measure and the row picture keeps the image's shape.
  void tallAndLargeImagesShowTheirOwnSize() {
    test::Bytes tall = test::InfoHeader(16, 64, 4);
    tall.insert(tall.end(), {0, 0, 0, 0, 0, 0, 255, 0});  // colours 0 black, 1 red
    tall.resize(40 + 64, 0);
    tall.resize(40 + 64 + 8 * 32, 0x11);  // every pixel colour 1
    tall.resize(40 + 64 + 8 * 32 + 4 * 32, 0);  // every pixel opaque
    test::Bytes large = test::InfoHeader(256, 512, 1);
    large.resize(static_cast<size_t>(DibSize(ByteView(large))), 0);
    const test::Bytes bytes =
        test::IconFile(kResIcon, {{test::ImageData(16, 4), 16, 16}, {tall, 16, 32}, {large, 0, 0}});
    const QString path = dir->filePath(QStringLiteral("shapes.ico"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    form->ExtractFileList({path});
    QCOMPARE(form->FItems.Count(), size_t{3});
    TItemModel* model = form->Model;
    QCOMPARE(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral(" 16 X 32 "));
    QCOMPARE(model->data(model->index(2, 1), Qt::DisplayRole).toString(), QStringLiteral(" 256 X 256 "));

    const TLVItem& tallRow = form->FItems.Items(1);
    const QImage picture = form->ImageList.Picture(tallRow.FImageIndex, tallRow.FResource).toImage();
    QCOMPARE(picture.size(), QSize(32, 32));
    QCOMPARE(qAlpha(picture.pixel(2, 16)), 0);    // beside the image: transparent
    QCOMPARE(qAlpha(picture.pixel(29, 16)), 0);
    QCOMPARE(picture.pixelColor(16, 16), QColor(255, 0, 0));
    QCOMPARE(picture.pixelColor(8, 0), QColor(255, 0, 0));
  }

  // A command that ends at its first file leaves its planning walk running on another thread;
  // the walk must not outlive the names it walks (the sanitizer build sees it if it does).
  void aCommandEndedAtOnceLeavesItsPlanningWalkItsOwnNames() {
    const QString broken = dir->filePath(QStringLiteral("ends.ico"));
    QVERIFY(::mkfifo(QFile::encodeName(broken).constData(), 0600) == 0);
    const QString icon = WriteIcon(*dir, QStringLiteral("many.ico"), 1);
    QStringList names{broken};
    for (int i = 0; i < 20000; ++i) names << icon;
    form->FReadJobs = 2;
    RecordingDialogs dialogs;
    form->Dialogs = &dialogs;
    form->ExtractFileList(names);
    QCOMPARE(dialogs.errors.size(), 1);
    QCOMPARE(form->FItems.Count(), size_t{0});
    form.reset();  // waits for the read-ahead to stop
  }

  // What a user sees of a run is the same whether files are read ahead on other threads or
  // one by one: rows, names, every status text, the error box, where a cancel stops, and from
  // which file a change of method applies.
  void readAheadGivesWhatAOneByOneRunGives_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("at");  // a file's checking text, or a count; empty: never
    QTest::addColumn<QString>("action");  // "cancel", or "method" for structure analysis
    const QStringList files = {"a.ico", "b.bin", "c.ico", "d.dat", "e.bin"};
    QTest::newRow("files") << files << QString() << QString();
    QTest::newRow("folders") << QStringList{"tree", "a.ico", "tree/d1"} << QString() << QString();
    QTest::newRow("a file that fails") << QStringList{"a.ico", "broken.ico", "c.ico"} << QString() << QString();
    QTest::newRow("a folder with a file that fails") << QStringList{"tree", "bad"} << QString() << QString();
    QTest::newRow("cancel in a file") << files << QStringLiteral("b.bin") << QStringLiteral("cancel");
    QTest::newRow("cancel between files") << files << QStringLiteral("3") << QStringLiteral("cancel");
    QTest::newRow("cancel in a folder") << QStringList{"tree"} << QStringLiteral("z.ico") << QStringLiteral("cancel");
    QTest::newRow("method changed") << files << QStringLiteral("3") << QStringLiteral("method");
  }

  void readAheadGivesWhatAOneByOneRunGives() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, at);
    QFETCH(QString, action);
    WriteIcon(*dir, QStringLiteral("a.ico"), 3);
    WriteBlob(*dir, QStringLiteral("b.bin"), 2);
    WriteIcon(*dir, QStringLiteral("c.ico"), 1, 32);
    WriteBlob(*dir, QStringLiteral("d.dat"), 0);
    WriteBlob(*dir, QStringLiteral("e.bin"), 1);
    for (const char* name : {"tree/d0/x.ico", "tree/d1/z.ico", "bad/sub/x.ico"}) WriteIcon(*dir, QLatin1String(name), 2);
    for (const char* name : {"tree/d0/y.bin", "tree/d1/w.bin", "tree/v.bin"}) WriteBlob(*dir, QLatin1String(name), 1);
    // An icon file that cannot be opened (only regular files are read) ends the command.
    for (const char* name : {"broken.ico", "bad/sub/broken.ico"}) {
      QVERIFY(::mkfifo(QFile::encodeName(dir->filePath(QLatin1String(name))).constData(), 0600) == 0);
    }
    std::vector<std::string> names;
    for (const QString& name : dropped) names.push_back(dir->filePath(name).toStdString());

    struct Run {
      QStringList rows;
      QStringList statusTexts;
      QStringList errors;
      QString counter;
    };
    auto run = [&](unsigned jobs) {
      form = std::make_unique<TMainForm>();
      form->LoadSettings();
      form->show();
      form->FReadJobs = jobs;
      form->SetHumanPace(0ms, 0ms);  // every text painted, and events processed at every check
      RecordingDialogs dialogs;
      form->Dialogs = &dialogs;
      Run result;
      bool done = false;
      const auto act = [&] {
        if (done) return;
        done = true;
        if (action == QLatin1String("cancel")) return form->ProgressMsg->BtnCancel->click();
        form->FOptions.FBmpHdrSearch = false;
        form->FOptions.FDLL32Analize = true;
      };
      StatusWatch status(form->StatusText, [&](const QString& text) {
        result.statusTexts << text;
        if (!at.isEmpty() && text.endsWith(QLatin1Char('/') + at)) act();
      });
      CounterWatch counter(form->ProgressMsg, [&](int count) {
        if (at == QString::number(count)) act();
      });
      form->FileDropFileDrop(nullptr, static_cast<int>(names.size()), names, 0, 0);
      for (size_t i = 0; i < form->FItems.Count(); ++i) {
        const TLVItem& item = form->FItems.Items(i);
        const std::vector<uint8_t>& bytes = item.FResource->Bytes();
        const QByteArray record(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        result.rows << QString::fromStdString(item.FName + " " + item.FSource.str() + " ") + record.toHex();
      }
      result.errors = dialogs.errors;
      result.counter = form->ProgressMsg->lblCounter->text();
      form.reset();
      return result;
    };
    const Run one = run(1);
    const Run ahead = run(3);
    QVERIFY(!one.rows.isEmpty());
    QCOMPARE(ahead.rows, one.rows);
    QCOMPARE(ahead.statusTexts, one.statusTexts);
    QCOMPARE(ahead.errors, one.errors);
    QCOMPARE(ahead.counter, one.counter);
    QCOMPARE(one.errors.isEmpty(), !QByteArray(QTest::currentDataTag()).contains("fails"));
    if (QByteArray(QTest::currentDataTag()).startsWith("cancel")) {
      QVERIFY(!one.rows.join(QLatin1Char('\n')).contains(QStringLiteral("c(0)")));  // nothing read after the cancel
    }
    if (at == QStringLiteral("b.bin")) {
      QCOMPARE(one.rows.size(), 3);  // a(0) to a(2); nothing of b.bin, whose search was cancelled
    }
    if (action == QStringLiteral("method")) {
      QCOMPARE(one.rows.size(), 4);  // a(0) to a(2), c(0): the blobs are no programs
    }
    form = std::make_unique<TMainForm>();  // for cleanup
  }

  // The counter and the status line are repainted at a human pace, yet a run ends with the
  // count of its last file and the total.
  void theLastCountAndTheTotalShowAtTheEnd() {
    form->ExtractFileList({WriteIcon(*dir, QStringLiteral("a.ico"), 3), WriteIcon(*dir, QStringLiteral("b.ico"), 2)});
    QCOMPARE(form->ProgressMsg->lblCounter->text(), QStringLiteral("アイテム数 ＝ 2"));
    QCOMPARE(Status(), QStringLiteral("Total Item = 5"));
  }

  // A row's picture is made from its own record when it is shown, whether made now, taken from
  // the cache, made after the cache was emptied, or after the rows were sorted, deleted or
  // cleared and new ones read.
  void picturesFollowTheirRows() {
    // Image i is 16 x 16 (each pixel doubled in the large list), 32 x 32 (the rendering
    // itself) or 48 x 48 (shrunk).
    std::vector<test::FileImage> images;
    for (const int width : {16, 32, 48}) {
      const auto byte = static_cast<uint8_t>(width);
      images.push_back({test::ImageData(width, width == 48 ? 32 : 4, byte), byte, byte});
    }
    const QString path = dir->filePath(QStringLiteral("three.ico"));
    WriteWholeFile(path.toStdString(), ByteView(test::IconFile(kResIcon, images)));
    form->ExtractFileList({path});
    TItemModel* model = form->Model;
    const auto own = [&](int row, int side) {
      return MakePicture(*form->FItems.Items(static_cast<size_t>(row)).FResource, side);
    };
    const QImage rendering16 = ToImage(ResToIcon(*form->FItems.Items(0).FResource));
    const QImage large16 = Decoration(*model, 0);
    QCOMPARE(large16.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) QCOMPARE(large16.pixel(x, y), rendering16.pixel(x / 2, y / 2));
    }
    QCOMPARE(Decoration(*model, 1), ToImage(ResToIcon(*form->FItems.Items(1).FResource)));
    for (int row = 0; row < 3; ++row) QCOMPARE(Decoration(*model, row), own(row, 32));  // from the cache
    form->Pictures.Clear();
    QCOMPARE(Decoration(*model, 2), own(2, 32));
    form->ViewChange(vsReport);
    for (int row = 0; row < 3; ++row) QCOMPARE(Decoration(*model, row), own(row, 16));

    form->ListViewColumnClick(1);  // by width: ascending, then descending: 48, 32, 16
    form->ListViewColumnClick(1);
    QCOMPARE(form->FItems.Items(0).FImageIndex, 2);
    for (int row = 0; row < 3; ++row) QCOMPARE(Decoration(*model, row), own(row, 16));

    form->ListView->SelectRows({1});
    form->IconDelete();
    QCOMPARE(form->FItems.Items(1).FImageIndex, 0);  // the survivors keep their indexes
    for (int row = 0; row < 2; ++row) QCOMPARE(Decoration(*model, row), own(row, 16));

    form->miFileNewClick();
    form->ExtractFileList({WriteIcon(*dir, QStringLiteral("other.ico"), 1, 16)});
    QCOMPARE(form->FItems.Items(0).FImageIndex, 0);  // an index given out before
    QCOMPARE(Decoration(*model, 0), own(0, 16));
    QVERIFY(Decoration(*model, 0) != rendering16);
  }

  // A PNG image is decoded on a worker: its row shows an empty picture until then, and after
  // that the same pixels as one made at once. On a screen of two device pixels a pixel, the
  // pictures are made at 64 and 32 device pixels from the record.
  void picturesOfPngImagesAndSharpScreens() {
    form->FOptions.FModernImages = true;
    form->ExtractFileList({QStringLiteral(PICTROVE_TESTDATA_DIR "/icons/pillow.ico")});
    QCOMPARE(form->FItems.Count(), size_t{5});
    QVERIFY(form->FItems.Items(0).FResource->FPngImage);
    TItemModel* model = form->Model;
    form->hide();  // a painting view would set the ratio of its own screen
    for (const qreal ratio : {1.0, 2.0}) {
      model->SetPixelRatio(ratio);
      const int side = static_cast<int>(32 * ratio);
      QImage made = MakePicture(*form->FItems.Items(0).FResource, side);
      made.setDevicePixelRatio(ratio);
      const QPixmap first = model->data(model->index(0, 0), Qt::DecorationRole).value<QPixmap>();
      QCOMPARE(first.devicePixelRatio(), ratio);
      QCOMPARE(first.size(), QSize(side, side));
      QTRY_COMPARE(Decoration(*model, 0), made);
      QCOMPARE(made.pixelColor(side / 2, side / 2).alpha(), 255);
    }
    model->SetPixelRatio(2);
    const QPixmap sharp = model->data(model->index(1, 0), Qt::DecorationRole).value<QPixmap>();  // 48 x 48
    QCOMPARE(sharp.size(), QSize(64, 64));
    QImage made = MakePicture(*form->FItems.Items(1).FResource, 64);
    made.setDevicePixelRatio(2);
    QCOMPARE(sharp.toImage(), made);
    form->ViewChange(vsReport);
    QCOMPARE(Decoration(*model, 1).size(), QSize(32, 32));
    model->SetPixelRatio(1);
  }

  // A page painted again while its PNG pictures are made asks for each of them once. Rows
  // deleted meanwhile leave the worker their records, which it still reads (the sanitizer
  // build sees a read of freed memory otherwise).
  void pngPicturesAreAskedForOnceAndOutliveTheirRows() {
    form->FOptions.FModernImages = true;
    form->ExtractFileList({QStringLiteral(PICTROVE_TESTDATA_DIR "/icons/pillow.ico")});
    TItemModel* model = form->Model;
    form->hide();
    const auto askAll = [&] {
      for (int row = 0; row < model->rowCount(); ++row) model->data(model->index(row, 0), Qt::DecorationRole);
    };
    askAll();
    const size_t waiting = form->Pictures.Waiting();
    QVERIFY(waiting > 0);
    askAll();
    askAll();
    QCOMPARE(form->Pictures.Waiting(), waiting);
    form->ListView->SelectRows({0, 1, 2, 3, 4});
    form->IconDelete();
    QCOMPARE(form->FItems.Count(), size_t{0});
    QTRY_COMPARE(form->Pictures.Waiting(), size_t{0});
  }

  void resizeGivesTheSourceColumnTheRest() {
    form->resize(900, 500);
    QTest::qWait(10);
    int used = 0;
    for (int column = 0; column < 4; ++column) used += form->ListView->ColumnWidth(column);
    QCOMPARE(form->ListView->ColumnWidth(4), form->ListView->ClientWidth() - used);
    const int fitted = form->ListView->ColumnWidth(4);
    form->ListView->SetColumnWidth(0, 2000);  // wider than the window: nothing is refitted
    form->resize(700, 500);
    QCOMPARE(form->ListView->ColumnWidth(4), fitted);
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
