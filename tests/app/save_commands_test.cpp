// The six save commands driven through the main window, with its dialogs answered by the test:
// names and extensions, the rows each writes, the dialogs' set-up and remembered folders, the
// overwrite question and the error that ends a command.
#include <QtTest>

#include <QFileDialog>
#include <QLabel>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QToolBar>
#include <numeric>
#include <optional>

#include "app/browse_dialog.h"
#include "app/dialog_provider.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/setting_dlg.h"
#include "app/fonts.h"
#include "support/icon_bytes.h"
#include "support/window_rows.h"
#include "workflow/grid_colors.h"

using namespace pictrove;

namespace {

// Answers the window's dialogs and notes what they were set up to show.
class Answers : public TDialogProvider {
 public:
  std::optional<QString> folder;  // the folder browser's answer; none: Cancel
  std::optional<QString> file;    // the file dialog's answer; none: Cancel
  // Every AskYesNo call returns this value. It defaults to Yes, so an overwrite question is
  // accepted unless a test turns it off.
  bool yes = true;

  // The counters and captures below start at zero in each test, because init() assigns a fresh
  // Answers. They keep only the last dialog's setup, so a test reads them after the dialog it
  // cares about.
  int browsed = 0;
  QString browseCaption;
  QString browseStart;
  int fileDialogs = 0;
  QStringList filters;
  QString defaultSuffix;
  QString fileStart;
  bool dialogConfirmsOverwrite = false;
  QStringList questions;
  QStringList errors;

  // The caption and start folder are recorded before the answer, so they can be checked even on
  // Cancel. On acceptance the choice goes back through dialog.Directory, which is where the window
  // reads the browsed folder.
  bool BrowseFolder(TBrowseDialog& dialog, QWidget*) override {
    ++browsed;
    browseCaption = dialog.Caption;
    browseStart = dialog.Directory;
    if (!folder) return false;
    dialog.Directory = *folder;
    return true;
  }
  // The QFileDialog is never shown. Its filters, default suffix, start folder and overwrite option
  // are copied out, and the scripted path, or an empty list for Cancel, stands in for the user's
  // choice.
  QStringList RunFileDialog(QFileDialog& dialog) override {
    ++fileDialogs;
    filters = dialog.nameFilters();
    defaultSuffix = dialog.defaultSuffix();
    fileStart = dialog.directory().absolutePath();
    // When DontConfirmOverwrite is clear, the dialog itself would ask before replacing.
    // overwriteQuestion compares this flag with the setting to show that the DLL save leaves the
    // question to its dialog.
    dialogConfirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    return file ? QStringList{*file} : QStringList{};
  }
  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    // Caption and text are joined with '|' so one string comparison checks both parts of a
    // question.
    questions << caption + QLatin1Char('|') + text;
    return yes;
  }
  // Errors are collected rather than shown, so no modal box stops the run. Tests check their count
  // and wording.
  void ShowError(QWidget*, const QString& text) override { errors << text; }
};

QStringList Files(const QString& folder) {
  // Folders are listed too, not only files, so the plain file "file" or a made folder such as
  // "lib" shows up in comparisons. Entries are sorted by name, and "." and ".." are left out.
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Read(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as an empty array. A comparison with an expected record
  // then fails instead of crashing, though a missing file and an empty file look the same.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // qFatal ends the whole run, because every later check depends on the file set up here.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

// A 16 × 16 true-colour image whose mask is all transparent: exported, it is the background.
test::Bytes ClearImage() {
  // The icon header's height of 32 counts the colour rows and the mask rows together, 16 + 16, so
  // the picture is 16 × 16 at 24 bits per pixel.
  test::Bytes image = test::InfoHeader(16, 32, 24);
  // After the 40-byte header come 16 colour rows of 16 pixels × 3 bytes = 48 bytes, all zero.
  image.resize(40 + 16 * 48, 0);
  // The mask has 1 bit per pixel: 16 pixels fill 2 bytes, padded to a 4-byte row, over 16 rows.
  // 0xFF sets every bit, so every pixel is transparent.
  image.resize(image.size() + 16 * 4, 0xFF);
  return image;
}

}  // namespace

class SaveCommandsTest : public QObject {
  Q_OBJECT

 private:
  // initTestCase points the user settings here for the whole run, so this folder must outlive
  // every window that loads or saves settings.
  QTemporaryDir settingsDir;
  std::unique_ptr<TMainForm> form;
  // init makes a new output folder for each test. cleanup drops it only after the window is gone.
  std::unique_ptr<QTemporaryDir> dir;
  // form->Dialogs points at this member. init assigns a fresh Answers only after cleanup has
  // already destroyed the previous window.
  Answers answers;

  QString Path(const QString& name) const { return dir->filePath(name); }
  // This looks up a QAction among the window's children by object name and returns nullptr when no
  // child has that name.
  QAction* Action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }

  // Adds a row named `name` holding a single-image record of `type` (1 icon, 2 cursor).
  void AddRow(const std::string& name, uint16_t type, const test::Bytes& image = test::ImageData(16, 4)) {
    test::AddRecordRow(*form, name, type, image);
  }
  // These are the bytes a per-row ICO/CUR save must write for that row, used to compare against
  // files on disk.
  QByteArray RecordOf(size_t row) const { return test::RecordBytes(*form, row); }
  // Icon rows i(0), i(1), a cursor row c(0).
  void ThreeRows() {
    AddRow("i(0)", kResIcon);
    AddRow("c(0)", kResCursor, test::ImageData(16, 4, 9));
    AddRow("i(1)", kResIcon, test::ImageData(16, 4, 5));
  }

 private slots:
  void initTestCase() {
    InstallFontSubstitutions();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  }

  // The folder and answers are reset before the window exists. Dialogs is replaced before any
  // command runs, so the window's own dialogs never appear.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    answers = Answers();
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->Dialogs = &answers;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  void cleanup() {
    form.reset();
    // The window goes first, so nothing in it still refers to the output folder when that folder
    // is deleted.
    dir.reset();
  }

  // Each row gives an action's object name, the folder browser's caption and the sorted names
  // written. Only rows 0 and 1 are selected, so "unselected" never appears, and the cursor row
  // takes .CUR in the ICO/CUR save.
  void perRowSavesNameTheirFiles_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("ICO/CUR") << "miIconSaveAsIcon" << "ICO / CUR 形式で保存するディレクトリの選択"
                             << QStringList{"c(0).CUR", "shell32(3).ICO"};
    QTest::newRow("BMP") << "miIconSaveAsBmp" << "Bitmap形式で保存するディレクトリの選択"
                         << QStringList{"c(0).bmp", "shell32(3).bmp"};
    QTest::newRow("GIF") << "miIconSaveAsGif" << "GIF形式で保存するディレクトリの選択"
                         << QStringList{"c(0).gif", "shell32(3).gif"};
    QTest::newRow("PNG") << "miIconSaveAsPng" << "PNG形式で保存するディレクトリの選択"
                         << QStringList{"c(0).png", "shell32(3).png"};
  }

  void perRowSavesNameTheirFiles() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QStringList, written);
    AddRow("shell32(3)", kResIcon);
    AddRow("c(0)", kResCursor);
    AddRow("unselected", kResIcon);
    form->ListView->SelectRows({0, 1});
    const QString out = Path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // This is captured before the trigger. The browser must start here, and the three folders this
    // command does not use must keep it.
    const QString before = form->FIconSaveDir;  // the first start's: the working folder
    answers.folder = out;
    Action(action.toLatin1().constData())->trigger();
    QCOMPARE(answers.browsed, 1);
    QCOMPARE(answers.browseCaption, caption);
    QCOMPARE(answers.browseStart, before);
    QCOMPARE(Files(out), written);
    QVERIFY(answers.errors.isEmpty());
    QVERIFY(answers.questions.isEmpty());  // the overwrite option is off
    const QString* remembered[] = {&form->FIconSaveDir, &form->FBmpSaveDir, &form->FGifSaveDir, &form->FPngSaveDir};
    const auto mine = QStringList{"miIconSaveAsIcon", "miIconSaveAsBmp", "miIconSaveAsGif", "miIconSaveAsPng"}.indexOf(action);
    // Only the running command's remembered folder changes, and it gains a trailing slash:
    // ".../out" becomes ".../out/". The index comes from the list position, which matches the
    // order of remembered.
    for (qsizetype i = 0; i < 4; ++i) QCOMPARE(*remembered[i], i == mine ? out + QLatin1Char('/') : before);
    // Only the ICO/CUR save writes the rows' records byte for byte. The picture formats are
    // checked by name alone.
    if (action == QLatin1String("miIconSaveAsIcon")) {
      QCOMPARE(Read(out + QStringLiteral("/shell32(3).ICO")), RecordOf(0));
      QCOMPARE(Read(out + QStringLiteral("/c(0).CUR")), RecordOf(1));
    }
  }

  // Of three rows one is a 2-colour icon, which has no GIF: two files, and the status line says
  // which row was left out; with transparent pictures all three are written and nothing is said.
  void aGifSaveSaysWhichRowsItLeftOut() {
    AddRow("a(0)", kResIcon);
    AddRow("mono(1)", kResIcon, test::ImageData(16, 1));
    AddRow("c(2)", kResIcon, test::ImageData(16, 4, 5));
    AddRow("mono(3)", kResIcon, test::ImageData(16, 1, 7));
    form->ListView->SelectRows({0, 1, 2, 3});
    const QString out = Path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    answers.folder = out;
    form->SaveResAsGif();
    // Rows 1 and 3 are the 2-colour ones, so two files are left out. The status line gives that
    // count and the first row skipped, mono(1).
    QCOMPARE(Files(out), (QStringList{"a(0).gif", "c(2).gif"}));
    QVERIFY(answers.errors.isEmpty());
    QCOMPARE(form->StatusText->text(),
             QStringLiteral("2 色の画像は GIF にできないため、2 個の項目を保存しませんでした（最初の項目：mono(1)）"));

    // ShowTotal restores the usual status line, so it can be seen that the second save adds no
    // message.
    form->ShowTotal();
    form->FOptions.FTransparentExport = true;
    form->SaveResAsGif();
    // Four files: the two GIFs already in out, written again, plus the two 2-colour rows that
    // transparent export now allows.
    QCOMPARE(Files(out).size(), 4);
    QVERIFY(form->StatusText->text().startsWith(QStringLiteral("Total Item")));
  }

  void picturesUseTheSettingsBackground() {
    AddRow("clear", kResIcon, ClearImage());
    form->ListView->SelectRows({0});
    // Colour index 9 is set through the settings dialog. The expected pixel is built from
    // GridColor(9)'s channels, sampled near the centre of the fully transparent picture.
    form->SettingDlg->SetBackColorIndex(9);
    answers.folder = dir->path();
    form->SaveResAsPng();
    const QImage picture(Path(QStringLiteral("clear.png")));
    QCOMPARE(picture.size(), QSize(16, 16));
    const TColor red = GridColor(9);
    QCOMPARE(picture.pixelColor(7, 7), QColor(RedOf(red), GreenOf(red), BlueOf(red)));
  }

  // With no selection, every per-row save returns before browsing, so browsed stays 0 even though
  // a folder answer is ready.
  void perRowSavesWithoutASelectionDoNothing() {
    ThreeRows();
    answers.folder = dir->path();
    for (const char* action : {"miIconSaveAsIcon", "miIconSaveAsBmp", "miIconSaveAsGif", "miIconSaveAsPng"}) {
      Action(action)->trigger();
    }
    QCOMPARE(answers.browsed, 0);
    QCOMPARE(Files(dir->path()), QStringList());
  }

  void cancelledDialogsWriteNothing() {
    ThreeRows();
    form->ListView->SelectRows({0});
    const QString before = form->FIconSaveDir;
    form->SaveResAsIcon();
    form->SaveResAsPackedIcon();
    form->SaveResAsDLL();
    // Both dialog kinds are cancelled, because folder and file are unset: one folder browse for
    // the ICO/CUR save, and two file dialogs for the packed and DLL saves.
    QCOMPARE(answers.browsed, 1);
    QCOMPARE(answers.fileDialogs, 2);
    // A cancelled browse remembers nothing, so the ICO folder keeps its old value.
    QCOMPARE(form->FIconSaveDir, before);
    QCOMPARE(Files(dir->path()), QStringList());
  }

  void librarySaveWritesTheStemTwice_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("icons");
    // An empty selection saves every row: the cursor goes to lib.CUR and both icons to lib.ICO.
    // Selecting row 2 (i(1)) writes lib.ICO alone, with one image.
    QTest::newRow("nothing selected: every row") << QList<int>{} << QStringList{"lib.CUR", "lib.ICO"} << 2;
    QTest::newRow("one icon") << QList<int>{2} << QStringList{"lib.ICO"} << 1;
  }

  void librarySaveWritesTheStemTwice() {
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, written);
    QFETCH(int, icons);
    ThreeRows();
    form->ListView->SelectRows(std::vector<int>(selected.begin(), selected.end()));
    QVERIFY(QDir().mkpath(Path(QStringLiteral("lib"))));
    // The remembered ICO folder with a trailing slash is the dialog's start. absolutePath reports
    // it without the slash.
    form->FIconSaveDir = dir->path() + QLatin1Char('/');
    // The typed name loses everything from its first dot: "lib.set.x" gives the stem "lib", then
    // lib.ICO and lib.CUR. After the save, the typed file's folder is remembered with a slash.
    answers.file = Path(QStringLiteral("lib/lib.set.x"));
    Action("sbFileSave")->trigger();
    QCOMPARE(answers.filters, QStringList{"All Files (*)"});
    QCOMPARE(answers.defaultSuffix, QString());
    QCOMPARE(answers.fileStart, dir->path());
    // The dialog confirms no overwrite itself, since the names written differ from the one typed.
    QVERIFY(!answers.dialogConfirmsOverwrite);
    QCOMPARE(Files(Path(QStringLiteral("lib"))), written);
    const QByteArray library = Read(Path(QStringLiteral("lib/lib.ICO")));
    // Only the count's low byte is read, which is enough for the counts 1 and 2 used here.
    QCOMPARE(int(static_cast<uint8_t>(library.at(4))), icons);  // the directory's image count
    QCOMPARE(form->FIconSaveDir, Path(QStringLiteral("lib/")));
  }

  // A library holds at most 65,535 images (a 16-bit count): the range error says so, and how
  // many rows there were; nothing is written.
  void aLibraryTooLargeSaysItsBound() {
    AddRow("i", kResIcon);
    const int picture = form->FItems.Items(0).FImageIndex;
    const test::Bytes record = test::Record(kResIcon, test::ImageData(16, 4));
    const std::string name = form->FItems.Items(0).FName;
    // With the first row this makes 65,536 rows, one over the bound. Adding them straight to
    // FItems avoids building a picture per row, and RefreshList runs once afterwards.
    for (int i = 1; i < 65536; ++i) {  // added at once, sharing one picture: a test of the save
      auto item = std::make_unique<TLVItem>();
      item->FResource = std::make_unique<TResource>();
      item->FResource->WriteBytes(ByteView(record));
      item->FName = name;
      item->FImageIndex = picture;
      form->FItems.Add(std::move(item));
    }
    form->RefreshList();
    QVERIFY(QDir().mkpath(Path(QStringLiteral("lib"))));
    // Nothing is selected, so every row counts toward the library, and the error reports 65536.
    answers.file = Path(QStringLiteral("lib/lib.ico"));
    Action("sbFileSave")->trigger();
    QCOMPARE(answers.errors, QStringList{"範囲チェックエラー\nライブラリに入れられる画像は 65535 個までです（選んだ項目：65536 個）"});
    QCOMPARE(Files(Path(QStringLiteral("lib"))), QStringList{});
  }

  void dllSaveWritesEveryRowWithoutASelection() {
    ThreeRows();
    form->FDllSaveDir = dir->path() + QLatin1Char('/');
    answers.file = Path(QStringLiteral("all.DLL"));
    Action("miIconSaveAsDLL")->trigger();
    // No row is selected, so all three rows go into the DLL. The filter names the extension in
    // either case, and DLL is the default suffix.
    QCOMPARE(answers.filters, QStringList{"DLL File (*.DLL) (*.[Dd][Ll][Ll])"});
    QCOMPARE(answers.defaultSuffix, QStringLiteral("DLL"));
    QCOMPARE(answers.fileStart, dir->path());
    QVERIFY(answers.errors.isEmpty());
    // wrestool must be on PATH. Its listing must show the two icon rows and the one cursor row.
    QProcess wrestool;
    wrestool.start(QStringLiteral("wrestool"), {QStringLiteral("-l"), Path(QStringLiteral("all.DLL"))});
    QVERIFY(wrestool.waitForFinished());
    const QString listing = QString::fromUtf8(wrestool.readAllStandardOutput());
    QCOMPARE(listing.count(QStringLiteral("[type=icon ")), 2);
    QCOMPARE(listing.count(QStringLiteral("[type=cursor ")), 1);
    QCOMPARE(form->FDllSaveDir, dir->path() + QLatin1Char('/'));

    // An empty list: the DLL save shows no dialog; the library save shows it and writes nothing.
    form->FItems.Clear();
    form->RefreshList();
    form->SaveResAsDLL();
    // The DLL save returns on an empty list before its dialog, so fileDialogs stays at 1. The
    // library save's dialog then raises it to 2, yet only all.DLL remains.
    QCOMPARE(answers.fileDialogs, 1);
    answers.file = Path(QStringLiteral("empty"));
    form->SaveResAsPackedIcon();
    QCOMPARE(answers.fileDialogs, 2);
    QCOMPARE(Files(dir->path()), QStringList{"all.DLL"});
  }

  // The real save-file dialog appends the default extension to a name typed without one.
  void saveDialogAppendsTheDefaultExtension() {
    ThreeRows();
    TQtDialogProvider real;
    form->Dialogs = &real;
    form->FDllSaveDir = dir->path() + QLatin1Char('/');
    QString shownFilter;
    // The zero-delay timer fires once the modal dialog's event loop runs. It finds the dialog,
    // types "named" with no extension and accepts. A QVERIFY failure here returns only from the
    // lambda.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr && dialog->objectName() == QLatin1String("SaveDialog"));
      shownFilter = dialog->selectedNameFilter();
      dialog->selectFile(QStringLiteral("named"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    form->SaveResAsDLL();
    QCOMPARE(shownFilter, QStringLiteral("DLL File (*.DLL)"));
    // The result named.DLL shows the dialog appended its default suffix.
    QCOMPARE(Files(dir->path()), QStringList{"named.DLL"});
  }

  void aRootFolderKeepsOneSlash() {
    // A row of unknown type ends the save before anything is written, so nothing lands in the root
    // folder.
    AddRow("neither", kResUnknown);  // ends the save with the range error before it writes
    form->ListView->SelectRows({0});
    answers.folder = QStringLiteral("/");
    form->SaveResAsIcon();
    // The slash is appended only when missing, so "/" is remembered as "/", not "//", and the next
    // browse starts there.
    QCOMPARE(form->FIconSaveDir, QStringLiteral("/"));
    QCOMPARE(answers.errors, QStringList{"範囲チェックエラー"});
    QVERIFY(!QFile::exists(QStringLiteral("/neither.ICO")) && !QFile::exists(QStringLiteral("//neither.ICO")));
    form->SaveResAsIcon();
    QCOMPARE(answers.browseStart, QStringLiteral("/"));
  }

  // A name under a regular file cannot be created, whoever runs the test.
  void aFailedWriteEndsTheCommandAndKeepsWhatWasWritten_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target");  // the folder or file chosen, under the test's folder
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("failing");
    // Row "file/x" keeps its slash and aims at a path under the plain file, so the ICO/CUR save
    // fails on the second row. i(0).ICO stays and i(1) is never tried. In the other rows the
    // chosen folder or file already lies under "file".
    QTest::newRow("ICO at the second row") << "miIconSaveAsIcon" << "" << QStringList{"file", "i(0).ICO"}
                                           << "file/x.ICO";
    QTest::newRow("PNG into a file") << "miIconSaveAsPng" << "file" << QStringList{"file"} << "file/i(0).png";
    QTest::newRow("library") << "miFileSaveAsLib" << "file/lib" << QStringList{"file"} << "file/lib.ICO";
    QTest::newRow("DLL") << "miIconSaveAsDLL" << "file/lib.DLL" << QStringList{"file"} << "file/lib.DLL";
  }

  void aFailedWriteEndsTheCommandAndKeepsWhatWasWritten() {
    QFETCH(QString, action);
    QFETCH(QString, target);
    QFETCH(QStringList, written);
    QFETCH(QString, failing);
    AddRow("i(0)", kResIcon);
    AddRow("file/x", kResIcon);
    AddRow("i(1)", kResIcon);
    form->ListView->SelectRows({0, 1, 2});
    Write(Path(QStringLiteral("file")), "plain");
    // An empty target means the test folder itself. Both answers get the same path, so whichever
    // dialog the action opens receives it.
    const QString chosen = target.isEmpty() ? dir->path() : Path(target);
    answers.folder = chosen;
    answers.file = chosen;
    const QString dllBefore = form->FDllSaveDir;
    Action(action.toLatin1().constData())->trigger();
    QCOMPARE(answers.errors.size(), 1);
    QVERIFY2(answers.errors.first().startsWith(QStringLiteral("ファイル ") + Path(failing) + QStringLiteral(" を作成できません")),
             qPrintable(answers.errors.first()));
    QCOMPARE(Files(dir->path()), written);
    QCOMPARE(Read(Path(QStringLiteral("file"))), QByteArray("plain"));
    // The PNG save remembers its folder even though the write failed. The DLL save keeps its old
    // folder.
    if (action == QLatin1String("miIconSaveAsPng")) QCOMPARE(form->FPngSaveDir, chosen + QLatin1Char('/'));
    if (action == QLatin1String("miIconSaveAsDLL")) QCOMPARE(form->FDllSaveDir, dllBefore);  // not written
  }

  void overwriteQuestion_data() {
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    // Each row gives the overwrite setting, the answer given, whether the question is expected,
    // and whether existing files end up replaced.
    QTest::newRow("option off: replaced without a word") << false << true << false << true;
    QTest::newRow("Yes replaces") << true << true << true << true;
    QTest::newRow("No writes nothing") << true << false << true << false;
  }

  void overwriteQuestion() {
    QFETCH(bool, option);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    ThreeRows();
    form->SettingDlg->FOverWriteConfirm = option;
    answers.yes = yes;
    const QStringList question{QStringLiteral("上書きの確認|既に存在するファイルを上書きします。\nよろしいですか？")};

    // A per-row save: one of the two files exists.
    form->ListView->SelectRows({0, 1});
    // Only i(0).ICO exists, yet "No" also leaves c(0).CUR unwritten: one question covers the whole
    // command.
    Write(Path(QStringLiteral("i(0).ICO")), "old");
    answers.folder = dir->path();
    form->SaveResAsIcon();
    QCOMPARE(answers.questions, asked ? question : QStringList());
    QCOMPARE(Read(Path(QStringLiteral("i(0).ICO"))), replaced ? RecordOf(0) : QByteArray("old"));
    QCOMPARE(QFile::exists(Path(QStringLiteral("c(0).CUR"))), replaced);

    // The library save asks about the names it writes, not about the one typed.
    answers.questions.clear();
    form->ListView->SelectRows({});
    Write(Path(QStringLiteral("lib.typed")), "typed");
    answers.file = Path(QStringLiteral("lib.typed"));
    // lib.typed exists, but neither lib.ICO nor lib.CUR does yet, so no question comes. Writing
    // "old" into lib.CUR then makes the second save ask.
    form->SaveResAsPackedIcon();
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(QFile::exists(Path(QStringLiteral("lib.ICO"))) && QFile::exists(Path(QStringLiteral("lib.CUR"))));
    Write(Path(QStringLiteral("lib.CUR")), "old");
    form->SaveResAsPackedIcon();
    QCOMPARE(answers.questions, asked ? question : QStringList());
    QCOMPARE(Read(Path(QStringLiteral("lib.CUR"))) != QByteArray("old"), replaced);

    // The DLL save leaves the question to its dialog.
    answers.questions.clear();
    Write(Path(QStringLiteral("x.DLL")), "old");
    answers.file = Path(QStringLiteral("x.DLL"));
    form->SaveResAsDLL();
    QVERIFY(answers.questions.isEmpty());
    // AskYesNo is never called for the DLL. The dialog's own overwrite confirmation follows the
    // setting instead.
    QCOMPARE(answers.dialogConfirmsOverwrite, option);
  }

  void savesWaitWhileTheProgressDialogShows() {
    ThreeRows();
    form->ListView->SelectRows({0});
    answers.folder = dir->path();
    answers.file = Path(QStringLiteral("x"));
    form->ShowProgress();
    for (const char* action : {"miIconSaveAsIcon", "miIconSaveAsBmp", "miIconSaveAsGif", "miIconSaveAsPng",
                               "miIconSaveAsDLL", "miFileSaveAsLib"}) {
      Action(action)->trigger();
    }
    form->HideProgress();
    // All six commands return while the progress dialog shows, before any browser or file dialog
    // opens.
    QCOMPARE(answers.browsed + answers.fileDialogs, 0);
    QCOMPARE(Files(dir->path()), QStringList());
  }

  // With the option on, the window's PNG and GIF saves write what the command line's
  // --transparent writes, a 2-colour GIF included; BMP stays drawn over the background colour.
  void transparentOptionWritesWhatTheCommandLineWrites_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("cliOption");
    // BMP is compared against --background=9, which matches the colour index set in the window
    // below.
    QTest::newRow("PNG") << "miIconSaveAsPng" << "png" << "--transparent";
    QTest::newRow("GIF") << "miIconSaveAsGif" << "gif" << "--transparent";
    QTest::newRow("BMP unchanged") << "miIconSaveAsBmp" << "bmp" << "--background=9";
  }

  void transparentOptionWritesWhatTheCommandLineWrites() {
    QFETCH(QString, action);
    QFETCH(QString, format);
    QFETCH(QString, cliOption);
    // This is set before both the window's save and the command-line run, which inherits the
    // environment through QProcess, so both stamp the same time and the bytes can match.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");  // the time in PNG files
    const QString launcher = QStringLiteral("/usr/lib/python3/dist-packages/distlib/w32.exe");
    const QString mono = Path(QStringLiteral("mono.ico"));
    const test::Bytes icon = test::IconFile(kResIcon, {{test::ImageData(16, 1), 16, 16}});
    Write(mono, QByteArray(reinterpret_cast<const char*>(icon.data()), static_cast<qsizetype>(icon.size())));
    form->ExtractFileList(QStringList{launcher, mono});
    QVERIFY(form->FItems.Count() >= 3);
    std::vector<int> all(form->FItems.Count());
    std::iota(all.begin(), all.end(), 0);
    // Every row is selected, so the window writes the same set the command line writes from the
    // same two files.
    form->ListView->SelectRows(all);
    form->SettingDlg->FTransparentExport = true;
    form->SettingDlg->SetBackColorIndex(9);

    const QString window = Path(QStringLiteral("window"));
    const QString cli = Path(QStringLiteral("cli"));
    QVERIFY(QDir().mkpath(window));
    answers.folder = window;
    Action(action.toLatin1().constData())->trigger();
    QVERIFY(answers.errors.isEmpty());
    QProcess run;
    run.start(QStringLiteral(PICTROVE_CLI), {QStringLiteral("save"), QStringLiteral("--format=") + format, cliOption,
                                             QStringLiteral("--output=") + cli, launcher, mono});
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitCode(), 0);
    qunsetenv("SOURCE_DATE_EPOCH");

    const QStringList written = Files(window);
    // The count equals the rows: transparent export lets the 2-colour row through as a GIF, and
    // BMP writes every row anyway.
    QCOMPARE(written.size(), int(form->FItems.Count()));  // the 2-colour row too, or a BMP
    QCOMPARE(Files(cli), written);
    // Files are compared byte for byte, and QVERIFY2 names the first that differs.
    for (const QString& name : written) QVERIFY2(Read(window + '/' + name) == Read(cli + '/' + name), qPrintable(name));
  }

  void gifSaveHasItsPlaces() {
    // The GIF save must appear in the menu with its text, as a toolbar button with a tooltip, and
    // in the popup menu.
    QCOMPARE(Action("miIconSaveAsGif")->text(), QStringLiteral("GIF形式で保存(&G)"));
    QCOMPARE(Action("sbSaveGif")->toolTip(), QStringLiteral("GIF形式で保存"));
    QVERIFY(form->ToolBar->actions().contains(Action("sbSaveGif")));
    QCOMPARE(Action("pmiSaveAsGif")->text(), QStringLiteral("GIF形式で保存"));
  }
};

QTEST_MAIN(SaveCommandsTest)
#include "save_commands_test.moc"
