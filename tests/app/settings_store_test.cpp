// The settings kept in the user's configuration: defaults, what is written, what is read back.
// The test runs with XDG_CONFIG_HOME at a scratch folder of its own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/setting_dlg.h"
#include "app/settings_store.h"
#include "support/icon_bytes.h"
#include "workflow/extraction_driver.h"
#include "workflow/extraction_options.h"

using namespace pictrove;

// init removes the settings file before every test, so each one starts from a first start.
class SettingsStoreTest : public QObject {
  Q_OBJECT

  static QSettings Stored() { return QSettings(QStringLiteral("Zevrant"), QStringLiteral("Pictrove")); }

  // The rows the driver makes of a file that holds one icon image and is no PE file, with the
  // methods the stored options give.
  static size_t RowsFromPlainFile(const TOptionValues& options) {
    // The scratch folder is removed when the function returns, after the driver has finished with
    // the file.
    const QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("plain.dat")).toStdString();
    const test::Bytes image = test::ImageData(16, 4);
    WriteWholeFile(path, ByteView(image));
    TLVItemList items;
    IProgress progress;
    IRowView view;
    ExtractionDriver driver(items, progress, view);
    // The options choose which reading methods the driver uses; the dialog itself is passed here
    // at the last test, as a TOptionValues.
    ApplyExtractionOptions(options, driver);
    driver.ExtractFileList({path});
    // Only the number of rows found is compared; the progress and view objects take no part in the
    // result.
    return items.Count();
  }

 private slots:
  void initTestCase() {
    // Without this variable the store would be the user's real configuration.
    QVERIFY2(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"), "run under ctest: it keeps the user's settings out of reach");
    QVERIFY(SettingsFileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
  }
  // QFile::remove on a missing file just returns false, so the first test starts cleanly too.
  void init() { QFile::remove(SettingsFileName()); }

  void firstStartGivesEveryDefault() {
    const TSettingsValues values = LoadSettingsValues();
    // Default folders are the working folder with a trailing '/'.
    const std::string working = QDir::currentPath().toStdString() + "/";
    std::vector<std::string> expected;
    // WriteSettingsValues hands over each value as the text it is stored as, so every field is
    // compared without naming them one by one.
    WriteSettingsValues(DefaultSettingsValues(working), [&](const char*, const char*, const std::string& text) {
      expected.push_back(text);
    });
    std::vector<std::string> loaded;
    WriteSettingsValues(values, [&](const char*, const char*, const std::string& text) { loaded.push_back(text); });
    QCOMPARE(loaded, expected);
    QCOMPARE(values.FIconSaveDir, working);
    // Loading defaults from a missing file must not create it.
    QVERIFY(!QFile::exists(SettingsFileName()));  // reading writes nothing
  }

  void everyValueIsWrittenAsTextAndReadBack() {
    // The folder "/w" is stored as "/w/", as the table below shows for each unchanged folder.
    TSettingsValues values = DefaultSettingsValues("/w");
    values.FLeft = 10;
    values.FHeight = 500;
    values.FColumnWidths[1] = 90;
    // A comma, quotes and non-ASCII letters, which the INI format could otherwise split as a list
    // or quote.
    values.FOpenDir = "/data/アイコン, \"new\"/";
    // A leading '@' and a ';' have special meaning in QSettings INI values; they must still come
    // back as plain text.
    values.FGifSaveDir = "@odd;name/";
    values.FViewMode = 2;
    values.FOptions.FDeleteConfirm = true;
    values.FOptions.FBmpHdrSearch = false;
    values.FOptions.FDLL32Analize = true;
    values.FOptions.FBackColorIndex = 13;
    QVERIFY(SaveSettingsValues(values));

    const QSettings stored = Stored();
    const std::pair<const char*, const char*> texts[] = {
        {"Window/Left", "10"},           {"Window/Top", "111"},          {"Window/Width", "640"},
        {"Window/Height", "500"},        {"Window/NameClmWidth", "100"}, {"Window/SizeClmWidth", "90"},
        {"Window/ColClmWidth", "70"},    {"Window/TypeClmWidth", "70"},  {"Directory/Open", "/data/アイコン, \"new\"/"},
        {"Directory/DirOpen", "/w/"},    {"Directory/IconSave", "/w/"},  {"Directory/BmpSave", "/w/"},
        {"Directory/GifSave", "@odd;name/"}, {"Directory/PngSave", "/w/"}, {"Directory/DllSave", "/w/"},
        {"View/ViewMode", "2"},          {"Option/DeleteConfirm", "1"},  {"Option/OverWriteConfirm", "0"},
        {"Option/BmpHdrSearch", "0"},    {"Option/DLL32Analize", "1"},   {"Option/BmpBackColor", "13"},
        {"Option/ModernImages", "0"},      {"Option/TransparentExport", "0"}, {"Option/OpenArchives", "0"},
        {"Option/ReadAni", "0"},
    };
    // Exactly these keys are written, nothing more.
    QCOMPARE(stored.allKeys().size(), int(std::size(texts)));
    for (const auto& [key, text] : texts) {
      const QVariant value = stored.value(QString::fromLatin1(key));
      // Numbers and booleans alike are stored as text, booleans as "1" or "0".
      QCOMPARE(value.typeId(), int(QMetaType::QString));
      QCOMPARE(value.toString(), QString::fromUtf8(text));
    }
    QFile file(SettingsFileName());
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The raw file holds plain key=value lines under section headers.
    QVERIFY(content.contains("[Option]\n"));
    QVERIFY(content.contains("\nDeleteConfirm=1\n"));

    const TSettingsValues back = LoadSettingsValues();
    QCOMPARE(back.FOpenDir, values.FOpenDir);
    QCOMPARE(back.FGifSaveDir, values.FGifSaveDir);
    QCOMPARE(back.FColumnWidths[1], 90);
    QCOMPARE(back.FViewMode, 2);
    QCOMPARE(back.FOptions.FBackColorIndex, 13);
    QVERIFY(back.FOptions.FDLL32Analize && !back.FOptions.FBmpHdrSearch);
  }

  void unreadableValuesGiveTheDefaults() {
    {
      QSettings stored = Stored();
      stored.setValue("Window/Left", "abc");
      // An integer rather than text is not read, so the default 111 is used although it is a
      // number.
      stored.setValue("Window/Top", 42);  // not text
      stored.setValue("Directory/Open", QStringList{"/a", "/b"});
      stored.setValue("Option/BmpHdrSearch", "yes");
      // 16 is one past the last colour index and gives 0; the view mode 7 is likewise out of range
      // and gives 0.
      stored.setValue("Option/BmpBackColor", "16");
      stored.setValue("View/ViewMode", "7");
    }
    const TSettingsValues values = LoadSettingsValues();
    QCOMPARE(values.FLeft, 134);
    QCOMPARE(values.FTop, 111);
    QCOMPARE(values.FOpenDir, QDir::currentPath().toStdString() + "/");
    // "yes" is neither "1" nor "0", so the default true stays.
    QVERIFY(values.FOptions.FBmpHdrSearch);
    QCOMPARE(values.FOptions.FBackColorIndex, 0);
    QCOMPARE(values.FViewMode, 0);
  }

  // A folder the dialogs cannot take as text, written by hand or by another program.
  void aFolderStoredAsOtherBytesGivesTheDefault() {
    QFile file(SettingsFileName());
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The Open value's bytes are not taken as text and fall back to the working folder; the
    // PngSave bytes are read as UTF-8 and kept.
    file.write("[Directory]\nOpen=/tmp/\x83\x41\x83\x43/\nPngSave=/tmp/\xE3\x81\x82/\n");
    file.close();
    const TSettingsValues values = LoadSettingsValues();
    QCOMPARE(values.FOpenDir, QDir::currentPath().toStdString() + "/");
    QCOMPARE(values.FPngSaveDir, std::string("/tmp/あ/"));
  }

  void aFailedWriteIsReported() {
    const QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The configuration path points inside a plain file, so its folder cannot be created and the
    // save must fail.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));
    const bool saved = SaveSettingsValues(DefaultSettingsValues("/"));
    // Restored before any check, so a failing check cannot leave the path redirected for later
    // tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
    QVERIFY(!saved);
    // A save to the restored path succeeds again.
    QVERIFY(SaveSettingsValues(DefaultSettingsValues("/")));
  }

  void aFileWithAStrayLineIsStillWritten() {
    QFile file(SettingsFileName());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A line with no '=' inside a section must not stop a later save or its reading back.
    file.write("[View]\na line without its value\n");
    file.close();
    TSettingsValues values = DefaultSettingsValues("/");
    values.FLeft = 77;
    QVERIFY(SaveSettingsValues(values));
    QCOMPARE(LoadSettingsValues().FLeft, 77);
  }

  void storedMethodsReachTheDriver_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("structure");
    QTest::addColumn<size_t>("rows");
    // The plain file holds one image and is no PE file: header search finds it, while structure
    // analysis alone finds nothing.
    QTest::newRow("header search") << "1" << "0" << size_t{1};
    QTest::newRow("both: the header search reads") << "1" << "1" << size_t{1};
    QTest::newRow("structure analysis of a plain file") << "0" << "1" << size_t{0};
    QTest::newRow("neither: nothing") << "0" << "0" << size_t{0};
  }
  void storedMethodsReachTheDriver() {
    QFETCH(QString, header);
    QFETCH(QString, structure);
    QFETCH(size_t, rows);
    {
      QSettings stored = Stored();
      // The store keeps these flags as "1"/"0" text, the same form the store writes.
      stored.setValue("Option/BmpHdrSearch", header);
      stored.setValue("Option/DLL32Analize", structure);
    }
    TSettingDlg dlg;
    // Stored options travel from the store into the dialog and from there to the driver.
    dlg.SetOptionValues(LoadSettingsValues().FOptions);
    QCOMPARE(dlg.FBmpHdrSearch, header == "1");
    QCOMPARE(dlg.FDLL32Analize, structure == "1");
    QCOMPARE(RowsFromPlainFile(dlg), rows);
  }
};

QTEST_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
