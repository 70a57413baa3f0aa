// The stored settings as the main window reads them at start and writes them at close, and the
// settings dialog opened from its Option menu.
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>

#include "app/list_view.h"
#include "app/main_form.h"
#include "app/setting_dlg.h"
#include "app/settings_store.h"
#include "app/fonts.h"
#include "support/icon_bytes.h"
#include "workflow/grid_colors.h"

using namespace pictrove;

// Qt test class for the window's settings. Before each test, init() deletes the settings file, so
// every test starts with nothing stored. settingsDir holds the user-scope native settings for the
// whole run.
class WindowSettingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir settingsDir;

  // Opens the same settings the window reads and writes. A test can seed values here before
  // Start() or read what close() wrote. QSettings writes pending changes when the object is
  // destroyed, which is why the tests open it inside braces.
  static QSettings Stored() { return QSettings(QStringLiteral("Zevrant"), QStringLiteral("Pictrove")); }

  // Builds the window the way the application starts it. LoadSettings() runs before show(), so the
  // stored bounds and view are in place when the window is first exposed. A window that is never
  // exposed only logs a warning, and the later comparisons then fail.
  static std::unique_ptr<TMainForm> Start() {
    auto form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qWarning("window not exposed");
    return form;
  }

  // Widths in the order name, size, colour, type, which is the order of the NameClm, SizeClm,
  // ColClm and TypeClm keys checked below.
  static std::vector<int> ColumnWidths(const TMainForm& form) {
    std::vector<int> widths;
    for (int column = 0; column < 4; ++column) widths.push_back(form.ListView->ColumnWidth(column));
    return widths;
  }

 private slots:
  // setPath sends native user-scope settings into the temporary folder. The check confirms that
  // SettingsFileName() now resolves inside it, so no test touches the settings of the account
  // running it.
  void initTestCase() {
    InstallFontSubstitutions();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QVERIFY(SettingsFileName().startsWith(settingsDir.path()));
  }
  // Removing a file that does not exist just returns false, so the first test needs no special
  // case.
  void init() { QFile::remove(SettingsFileName()); }

  void firstStartGivesEveryDefault() {
    const auto form = Start();
    // With nothing stored, the window starts at 134,111 with size 640 x 477.
    QCOMPARE(form->pos(), QPoint(134, 111));
    QCOMPARE(form->size(), QSize(640, 477));
    // The first start's widths, the size column widened to hold " 256 X 256 " in the window's font.
    const std::vector<int> widths = ColumnWidths(*form);
    QCOMPARE(widths[0], 100);
    // The size column depends on the font, so it is checked against a bound rather than a fixed
    // number.
    QVERIFY(widths[1] > form->ListView->ReportView()->fontMetrics().horizontalAdvance(QStringLiteral(" 256 X 256 ")));
    QVERIFY(widths[1] >= 70);
    QCOMPARE(widths[2], 70);
    QCOMPARE(widths[3], 70);
    QCOMPARE(form->FViewMode, 0);
    QCOMPARE(form->ListView->ViewStyle(), vsIcon);
    // Every folder defaults to the current directory with a trailing slash.
    const QString working = QDir::currentPath() + QLatin1Char('/');
    for (const QString* folder : {&form->FOpenDir, &form->FDirOpenDir, &form->FIconSaveDir, &form->FBmpSaveDir,
                                  &form->FGifSaveDir, &form->FPngSaveDir, &form->FDllSaveDir}) {
      QCOMPARE(*folder, working);
    }
    const TSettingDlg& dlg = *form->SettingDlg;
    QVERIFY(!dlg.FDeleteConfirm && !dlg.FOverWriteConfirm);
    QVERIFY(dlg.FBmpHdrSearch && !dlg.FDLL32Analize);
    QCOMPARE(dlg.FBackColorIndex, 0);
    QCOMPARE(dlg.BackColor(), GridColor(0));
    // FOptions is the dialog itself, seen through its TOptionValues base. Options set in the
    // dialog are what the form reads, and there is no copy to keep in step.
    QCOMPARE(&form->FOptions, static_cast<const TOptionValues*>(&dlg));
    QCOMPARE(form->StatusText->text(), QStringLiteral("Total Item = 0"));
    QVERIFY(!QFile::exists(SettingsFileName()));  // nothing is written before the close
  }

  void closeWritesEveryValueAndTheNextStartReadsThem() {
    QString sizeWidth;  // the first start's, as shown
    {
      const auto form = Start();
      // This width is read from the shown window because it varies with the font. It is then
      // expected both in the file and after the restart.
      sizeWidth = QString::number(form->ListView->ColumnWidth(1));
      form->move(60, 50);
      form->resize(700, 500);
      form->ListView->SetColumnWidth(0, 120);
      form->ListView->SetColumnWidth(3, 40);
      form->FBmpSaveDir = QStringLiteral("/pictures/ビットマップ/");
      // Report view is stored as view mode "3", as checked below.
      form->ViewChange(vsReport);
      form->SettingDlg->FDeleteConfirm = true;
      form->SettingDlg->FDLL32Analize = true;
      form->SettingDlg->FBmpHdrSearch = false;
      form->SettingDlg->SetBackColorIndex(9);
      // The close writes the settings. Leaving the scope then destroys the form before the file is
      // read.
      form->close();
      QVERIFY(!form->isVisible());
    }
    const QString working = QDir::currentPath() + QLatin1Char('/');
    // Every key the close writes, with its text. The key count check below fails if a key is added
    // or dropped.
    const std::pair<const char*, QString> texts[] = {
        {"Window/Left", "60"},
        {"Window/Top", "50"},
        {"Window/Width", "700"},
        {"Window/Height", "500"},
        {"Window/NameClmWidth", "120"},
        {"Window/SizeClmWidth", sizeWidth},
        {"Window/ColClmWidth", "70"},
        {"Window/TypeClmWidth", "40"},
        {"Directory/Open", working},
        {"Directory/DirOpen", working},
        {"Directory/IconSave", working},
        {"Directory/BmpSave", QStringLiteral("/pictures/ビットマップ/")},
        {"Directory/GifSave", working},
        {"Directory/PngSave", working},
        {"Directory/DllSave", working},
        {"View/ViewMode", "3"},
        {"Option/DeleteConfirm", "1"},
        {"Option/OverWriteConfirm", "0"},
        {"Option/BmpHdrSearch", "0"},
        {"Option/DLL32Analize", "1"},
        {"Option/BmpBackColor", "9"},
        {"Option/ModernImages", "0"},
        {"Option/TransparentExport", "0"},
        {"Option/OpenArchives", "0"},
        {"Option/ReadAni", "0"},
    };
    {
      const QSettings stored = Stored();
      QCOMPARE(stored.allKeys().size(), int(std::size(texts)));
      for (const auto& [key, text] : texts) {
        const QVariant value = stored.value(QString::fromLatin1(key));
        // Every value is stored as text, numbers and flags ("1"/"0") included, so the type must be
        // QString and not int or bool.
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString(), text);
      }
    }

    const auto form = Start();
    QCOMPARE(form->pos(), QPoint(60, 50));
    QCOMPARE(form->size(), QSize(700, 500));
    QCOMPARE(ColumnWidths(*form), (std::vector<int>{120, sizeWidth.toInt(), 70, 40}));
    QCOMPARE(form->FBmpSaveDir, QStringLiteral("/pictures/ビットマップ/"));
    QCOMPARE(form->FViewMode, 3);
    QCOMPARE(form->ListView->ViewStyle(), vsReport);
    const TSettingDlg& dlg = *form->SettingDlg;
    QVERIFY(dlg.FDeleteConfirm && !dlg.FOverWriteConfirm && dlg.FDLL32Analize && !dlg.FBmpHdrSearch);
    QCOMPARE(dlg.FBackColorIndex, 9);
    // After the reload, index 9 must be turned back into this grid colour, not only kept as a
    // number.
    QCOMPARE(dlg.BackColor(), MakeColor(255, 0, 0));
  }

  // Values stored by hand that the window cannot use: a view mode the list cannot show, a
  // negative column width, a colour index outside the grid.
  void unusableStoredValuesStartWithTheDefaults() {
    {
      // Each unusable value falls back to its own default, independently of the others.
      QSettings stored = Stored();
      stored.setValue("View/ViewMode", "4");
      stored.setValue("Window/NameClmWidth", "-5");
      stored.setValue("Option/BmpBackColor", "16");
    }
    const auto form = Start();
    QCOMPARE(form->FViewMode, 0);
    QCOMPARE(ColumnWidths(*form).front(), 100);
    QCOMPARE(form->SettingDlg->FBackColorIndex, 0);
  }

  // Stored bounds are the frame; bounds that do not fit the screen holding their top-left
  // corner (else the primary one) give the default size on that screen, and that is what the
  // close writes back. The offscreen screen is 800 x 800.
  void storedBoundsKeepTheWindowOnTheScreen_data() {
    QTest::addColumn<QList<int>>("stored");  // left, top, width, height
    QTest::addColumn<QRect>("shown");
    // The int extremes check that huge or very negative stored numbers still end in a clamped
    // window.
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    constexpr int kMin = std::numeric_limits<int32_t>::min();
    QTest::newRow("fitting") << QList<int>{60, 50, 700, 500} << QRect(60, 50, 700, 500);
    QTest::newRow("filling the screen") << QList<int>{0, 0, 800, 800} << QRect(0, 0, 800, 800);
    // Too large for the 800 x 800 screen: the default size is used and the stored position is
    // kept.
    QTest::newRow("huge") << QList<int>{134, 111, 40000, 40000} << QRect(134, 111, 640, 477);
    // 801 is one pixel wider than the screen, so the whole size falls back to the default. 800 x
    // 800, which fits exactly, is kept.
    QTest::newRow("one pixel too wide") << QList<int>{0, 0, 801, 600} << QRect(0, 0, 640, 477);
    QTest::newRow("negative left") << QList<int>{-5000, 111, 640, 477} << QRect(0, 111, 640, 477);
    // No screen holds 5000,3000, so the primary screen is used and the window is pulled in to
    // 800-640 = 160 and 800-477 = 323.
    QTest::newRow("off to the right and below") << QList<int>{5000, 3000, 640, 477} << QRect(160, 323, 640, 477);
    // Left moves from 700 to 160 because 700+640 passes 800. Top stays at 300 because 300+477 =
    // 777 fits.
    QTest::newRow("partly off") << QList<int>{700, 300, 640, 477} << QRect(160, 300, 640, 477);
    QTest::newRow("no size") << QList<int>{134, 111, 0, 0} << QRect(134, 111, 640, 477);
    QTest::newRow("negative size") << QList<int>{134, 111, -640, -477} << QRect(134, 111, 640, 477);
    QTest::newRow("largest values") << QList<int>{kMax, kMax, kMax, kMax} << QRect(160, 323, 640, 477);
    QTest::newRow("smallest values") << QList<int>{kMin, kMin, kMin, kMin} << QRect(0, 0, 640, 477);
  }

  void storedBoundsKeepTheWindowOnTheScreen() {
    QFETCH(QList<int>, stored);
    QFETCH(QRect, shown);
    {
      QSettings settings = Stored();
      const char* const names[] = {"Window/Left", "Window/Top", "Window/Width", "Window/Height"};
      // Stored as decimal text, the same way the close writes them.
      for (int i = 0; i < 4; ++i) settings.setValue(names[i], QString::number(stored[i]));
    }
    {
      const auto form = Start();
      // Confirms the offscreen screen is 800 x 800, which the expected rectangles assume.
      QCOMPARE(form->screen()->availableGeometry(), QRect(0, 0, 800, 800));
      QCOMPARE(QRect(form->pos(), form->size()), shown);
      form->close();
    }
    // The corrected bounds, not the unusable input, are what the close writes back.
    const QSettings settings = Stored();
    QCOMPARE(QRect(settings.value("Window/Left").toInt(), settings.value("Window/Top").toInt(),
                   settings.value("Window/Width").toInt(), settings.value("Window/Height").toInt()),
             shown);
  }

  void cancelKeepsAChangedExtractionMethod() {
    const auto form = Start();
    // The dialog is modal: trigger() below does not return until it closes. The clicks are
    // therefore queued here to run inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
      auto* dlg = qobject_cast<TSettingDlg*>(QApplication::activeModalWidget());
      QVERIFY(dlg != nullptr);
      // Shows the third tab and processes events so the radio button is laid out before it is
      // clicked. The click point (height/2, height/2) falls on its indicator.
      dlg->findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(2);
      QCoreApplication::processEvents();
      auto* structure = dlg->findChild<QRadioButton*>(QStringLiteral("rbtnDLL32Analize"));
      QTest::mouseClick(structure, Qt::LeftButton, {}, QPoint(structure->height() / 2, structure->height() / 2));
      dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    form->findChild<QAction*>(QStringLiteral("miOptionSetting"))->trigger();
    QVERIFY(form->SettingDlg->isHidden());
    // Cancel does not undo the clicked method: structure analysis stays on and the header search
    // stays off.
    QVERIFY(form->FOptions.FDLL32Analize && !form->FOptions.FBmpHdrSearch);

    // The next extraction reads a plain file by structure analysis: no rows from it.
    const QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.dat"));
    // Raw image bytes that are no program. Structure analysis finds nothing in them, while the
    // header search finds one item.
    const test::Bytes image = test::ImageData(16, 4);
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    file.close();
    form->ExtractFileList({plain});
    QCOMPARE(form->FItems.Count(), size_t{0});
    // With the header search turned back on, the same file gives one row. The empty result above
    // therefore came from the chosen method, not from the file.
    form->SettingDlg->FBmpHdrSearch = true;
    form->ExtractFileList({plain});
    QCOMPARE(form->FItems.Count(), size_t{1});
  }
};

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
