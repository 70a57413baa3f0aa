// The settings dialog: its controls and texts, what it takes when shown, OK and Cancel.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include "app/fonts.h"
#include "app/setting_dlg.h"
#include "controls/color_grid.h"

using pictrove::TColorGrid;
using pictrove::TSettingDlg;

// Each test function builds its own TSettingDlg, so no state passes between them; the helpers find
// controls by object name and click them the way a user would.
class SettingDlgTest : public QObject {
  Q_OBJECT

  template <typename Widget>
  static Widget* Find(const TSettingDlg& dlg, const char* name) {
    // findChild searches every descendant, so a control on any tab page is found whether or not
    // that page is the current one.
    auto* widget = dlg.findChild<Widget*>(QString::fromLatin1(name));
    // qFatal ends the whole run instead of failing one check, so a renamed control is reported at
    // once rather than surfacing as a null dereference later.
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }

  static void Click(const TSettingDlg& dlg, const char* name) {
    // QAbstractButton covers push buttons, check boxes and radio buttons, so one helper clicks all
    // three kinds.
    QAbstractButton* button = Find<QAbstractButton>(dlg, name);
    // near the left end: check boxes and radio buttons take clicks on their indicator and text only
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
  }

  // The grid is taken as 4 columns: square n is at column n % 4, row n / 4, clicked at its cell's
  // centre; with 30-pixel cells, square 9 is clicked at (45, 75).
  static void ClickSquare(const TSettingDlg& dlg, int square) {
    TColorGrid* grid = Find<TColorGrid>(dlg, "colGrid");
    const QSize cell = grid->CellSize();
    QTest::mouseClick(grid, Qt::LeftButton, {},
                      QPoint((square % 4) * cell.width() + cell.width() / 2, (square / 4) * cell.height() + cell.height() / 2));
  }

  static QColor SampleColour(const TSettingDlg& dlg) {
    // Reads the colour set in the panel's palette, not rendered pixels; the checkerboard test
    // grabs the panel to see what is actually drawn.
    return Find<QWidget>(dlg, "pnlSampleBase")->palette().color(QPalette::Window);
  }

  // Shows the dialog on `page` so that its controls can be clicked.
  static void Show(TSettingDlg& dlg, int page = -1) {
    dlg.show();
    // A window that is never exposed only warns, so later clicks may not reach their controls.
    if (!QTest::qWaitForWindowExposed(&dlg)) qWarning("dialog not exposed");
    // The default of -1 leaves the current tab as it is, which the test of the remembered page
    // relies on.
    if (page >= 0) Find<QTabWidget>(dlg, "PageControl")->setCurrentIndex(page);
    QCoreApplication::processEvents();  // lays out the page now shown
  }

 private slots:
  // Runs once before any dialog is built, so the font family compared below resolves through the
  // installed substitutions.
  void initTestCase() { pictrove::InstallFontSubstitutions(); }

  void controlsAndTextsAreAsDesigned() {
    TSettingDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("設定"));
    QCOMPARE(dlg.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(dlg.font().pointSize(), 9);
    // Only lower bounds, since the style and fonts can make the dialog larger.
    QVERIFY(dlg.width() >= 333 && dlg.height() >= 249);
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));

    const auto* pages = Find<QTabWidget>(dlg, "PageControl");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("確認ﾒｯｾｰｼﾞ"));
    QCOMPARE(pages->tabText(1), QStringLiteral("背景色"));
    QCOMPARE(pages->tabText(2), QStringLiteral("抽出方法"));

    const std::pair<const char*, QString> buttons[] = {
        {"btnOk", QStringLiteral("OK")},
        {"btnCancel", QStringLiteral("ｷｬﾝｾﾙ")},
        {"cbxDelConf", QStringLiteral("削除の確認メッセージ")},
        {"cbxOverWrtConf", QStringLiteral("上書きの確認メッセージ")},
        {"rbtnBmpHdrSch", QStringLiteral("ヘッダーサーチ")},
        {"rbtnDLL32Analize", QStringLiteral("３２ビットＤＬＬ構造解析")},
        {"cbxModernImages", QStringLiteral("PNG圧縮アイコンと64ビットファイルも読む")},
        {"cbxOpenArchives", QStringLiteral("アーカイブとディスクイメージの中も探す")},
        {"cbxReadAni", QStringLiteral("アニメーションカーソルをカーソルとして読む")},
        {"cbxTransparentExport", QStringLiteral("透過PNG・GIFで保存")},
    };
    for (const auto& [name, text] : buttons) QCOMPARE(Find<QAbstractButton>(dlg, name)->text(), text);
    // The transparent-export box sits on the background-colour page (1), not the extraction page
    // (2) with the other reading options.
    QVERIFY(pages->widget(0)->isAncestorOf(Find<QWidget>(dlg, "cbxOverWrtConf")));
    QVERIFY(pages->widget(2)->isAncestorOf(Find<QWidget>(dlg, "cbxModernImages")));
    QVERIFY(pages->widget(2)->isAncestorOf(Find<QWidget>(dlg, "cbxOpenArchives")));
    QVERIFY(pages->widget(2)->isAncestorOf(Find<QWidget>(dlg, "cbxReadAni")));
    QVERIFY(pages->widget(1)->isAncestorOf(Find<QWidget>(dlg, "cbxTransparentExport")));
    // Being the default button, OK is the one that Enter presses.
    QVERIFY(Find<QPushButton>(dlg, "btnOk")->isDefault());

    // Only label texts on the background-colour page are gathered; their order does not matter,
    // since only membership is checked.
    const QStringList labels = [&] {
      QStringList texts;
      for (const QLabel* label : pages->widget(1)->findChildren<QLabel*>()) texts << label->text();
      return texts;
    }();
    QVERIFY(labels.contains(QStringLiteral("BMP/GIF形式で出力する時の背景色を選択してください。")));
    QVERIFY(labels.contains(QStringLiteral("サンプル表示")));

    const TColorGrid* grid = Find<TColorGrid>(dlg, "colGrid");
    QCOMPARE(grid->size(), QSize(120, 120));
    QVERIFY(!grid->BackgroundEnabled());
    QVERIFY(pages->widget(1)->isAncestorOf(grid));
    QCOMPARE(Find<QWidget>(dlg, "pnlSampleBase")->size(), QSize(73, 61));

    // the sample icon: 32 × 32, transparent around a picture of its own
    const QImage sample = Find<QLabel>(dlg, "imgSample")->pixmap().toImage();
    QCOMPARE(sample.size(), QSize(32, 32));
    // The corner pixel is fully transparent and the centre opaque.
    QCOMPARE(qAlpha(sample.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(sample.pixel(16, 16)), 255);
  }

  void showTakesTheOptionsAndOkAppliesThem() {
    TSettingDlg dlg;
    dlg.FDeleteConfirm = true;
    // Options go into the dialog's fields before it is shown; showing copies them into the
    // controls, and index 12 shows as pure blue.
    dlg.SetBackColorIndex(12);
    Show(dlg, 1);
    QVERIFY(Find<QCheckBox>(dlg, "cbxDelConf")->isChecked());
    QVERIFY(!Find<QCheckBox>(dlg, "cbxOverWrtConf")->isChecked());
    QVERIFY(Find<QRadioButton>(dlg, "rbtnBmpHdrSch")->isChecked());
    QCOMPARE(Find<TColorGrid>(dlg, "colGrid")->ForegroundIndex(), 12);
    QCOMPARE(SampleColour(dlg), QColor(0, 0, 255));

    ClickSquare(dlg, 9);
    QCOMPARE(SampleColour(dlg), QColor(255, 0, 0));
    // A grid click updates the sample at once, but the stored index changes only on OK.
    QCOMPARE(dlg.FBackColorIndex, 12);  // not before OK
    // setChecked rather than a click: these confirmation boxes are read back only when OK is
    // pressed.
    Find<QCheckBox>(dlg, "cbxOverWrtConf")->setChecked(true);
    Find<QCheckBox>(dlg, "cbxDelConf")->setChecked(false);
    Click(dlg, "btnOk");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.isHidden());
    QVERIFY(!dlg.FDeleteConfirm);
    QVERIFY(dlg.FOverWriteConfirm);
    QCOMPARE(dlg.FBackColorIndex, 9);
    QCOMPARE(dlg.BackColor(), pictrove::MakeColor(255, 0, 0));
  }

  void cancelKeepsTheOptionsButNotTheExtractionMethod() {
    TSettingDlg dlg;
    Show(dlg, 2);
    // The radio buttons and the three reading check boxes write their fields as soon as they are
    // clicked, so Cancel cannot undo them.
    Click(dlg, "rbtnDLL32Analize");
    QVERIFY(dlg.FDLL32Analize);  // at once
    QVERIFY(!dlg.FBmpHdrSearch);
    Click(dlg, "cbxModernImages");
    QVERIFY(dlg.FModernImages);
    Click(dlg, "cbxOpenArchives");
    QVERIFY(dlg.FOpenArchives);
    Click(dlg, "cbxReadAni");
    QVERIFY(dlg.FReadAni);  // at once too
    Find<QCheckBox>(dlg, "cbxDelConf")->setChecked(true);
    // The grid is on page 1; processing events lays it out so the click lands on a cell.
    Find<QTabWidget>(dlg, "PageControl")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ClickSquare(dlg, 15);
    Click(dlg, "btnCancel");
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(dlg.FDLL32Analize && !dlg.FBmpHdrSearch && dlg.FModernImages && dlg.FOpenArchives &&
            dlg.FReadAni);
    QVERIFY(!dlg.FDeleteConfirm);
    // Cancel leaves the index at its starting value 0, even though square 15 was clicked.
    QCOMPARE(dlg.FBackColorIndex, 0);
    // the grid keeps what the user left in it until the dialog is shown again
    QCOMPARE(dlg.BackColor(), pictrove::clWhite);
    Show(dlg);
    // Showing reloads the grid from the stored index 0, which is black.
    QCOMPARE(dlg.BackColor(), pictrove::clBlack);
    QVERIFY(!Find<QCheckBox>(dlg, "cbxDelConf")->isChecked());
    QVERIFY(Find<QRadioButton>(dlg, "rbtnDLL32Analize")->isChecked());
    QVERIFY(Find<QCheckBox>(dlg, "cbxModernImages")->isChecked());
    QVERIFY(Find<QCheckBox>(dlg, "cbxOpenArchives")->isChecked());
    QVERIFY(Find<QCheckBox>(dlg, "cbxReadAni")->isChecked());
    // After reshowing, a radio click still writes its field at once.
    Click(dlg, "rbtnBmpHdrSch");
    QVERIFY(dlg.FBmpHdrSearch && !dlg.FDLL32Analize);
  }

  // The check box shows a checkerboard in the sample at once, and is taken on OK only.
  void transparentExportShowsACheckerboardAndTakesEffectOnOk() {
    TSettingDlg dlg;
    dlg.SetBackColorIndex(9);
    Show(dlg, 1);
    auto* box = Find<QCheckBox>(dlg, "cbxTransparentExport");
    QVERIFY(!box->isChecked());
    // grab renders the panel, so the sampled pixels include the checkerboard drawn over it.
    const auto sampleAt = [&](int x, int y) { return Find<QWidget>(dlg, "pnlSampleBase")->grab().toImage().pixelColor(x, y); };
    QCOMPARE(sampleAt(4, 4), QColor(255, 0, 0));
    QCOMPARE(sampleAt(12, 4), QColor(255, 0, 0));

    Click(dlg, "cbxTransparentExport");
    // Checking the box changes only the sample; the field waits for OK.
    QVERIFY(!dlg.FTransparentExport);
    // With 8-pixel squares, (4,4) is in the first, white square, (12,4) in the grey one next to
    // it, and (12,12) back on white diagonally.
    QCOMPARE(sampleAt(4, 4), QColor(255, 255, 255));  // squares of 8 pixels
    QCOMPARE(sampleAt(12, 4), QColor(204, 204, 204));
    QCOMPARE(sampleAt(12, 12), QColor(255, 255, 255));
    Click(dlg, "btnOk");
    QVERIFY(dlg.FTransparentExport);

    Show(dlg, 1);
    QVERIFY(box->isChecked());
    Click(dlg, "cbxTransparentExport");
    QCOMPARE(sampleAt(4, 4), QColor(255, 0, 0));
    Click(dlg, "btnCancel");
    // Cancel keeps the value taken by the earlier OK, and reshowing checks the box and draws the
    // checkerboard again.
    QVERIFY(dlg.FTransparentExport);
    Show(dlg, 1);
    QVERIFY(box->isChecked());
    QCOMPARE(sampleAt(12, 4), QColor(204, 204, 204));
  }

  void thePageIsRememberedBetweenOpenings() {
    TSettingDlg dlg;
    auto* pages = Find<QTabWidget>(dlg, "PageControl");
    Show(dlg);
    QCOMPARE(pages->currentIndex(), 0);
    pages->setCurrentIndex(2);
    // The same dialog object is shown again, so the tab chosen before Cancel is still current.
    Click(dlg, "btnCancel");
    Show(dlg);
    QCOMPARE(pages->currentIndex(), 2);
  }

  // All four combinations of the two method flags; when both are set, the header search is the one
  // shown.
  void radioButtonsShowTheMethodThatReads_data() {
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("structure");
    QTest::newRow("header") << true << false;
    QTest::newRow("structure") << false << true;
    QTest::newRow("both: the header search reads") << true << true;
    QTest::newRow("neither") << false << false;
  }
  void radioButtonsShowTheMethodThatReads() {
    QFETCH(bool, header);
    QFETCH(bool, structure);
    TSettingDlg dlg;
    Show(dlg, 2);
    // Leaves the structure radio checked, so the later cases show whether Show clears it or only
    // ever sets a radio.
    Click(dlg, "rbtnDLL32Analize");  // something checked before
    // Hidden first so that the next Show reads the fields afresh.
    dlg.hide();
    dlg.FBmpHdrSearch = header;
    dlg.FDLL32Analize = structure;
    Show(dlg);
    QCOMPARE(Find<QRadioButton>(dlg, "rbtnBmpHdrSch")->isChecked(), header);
    // When both flags are set only the header radio is checked; when neither is set, neither radio
    // is.
    QCOMPARE(Find<QRadioButton>(dlg, "rbtnDLL32Analize")->isChecked(), structure && !header);
    // Even when the radios cannot match both fields, showing writes nothing back to them.
    QCOMPARE(dlg.FBmpHdrSearch, header);  // showing changes no option
    QCOMPARE(dlg.FDLL32Analize, structure);
  }

  void backColorIndexOutsideTheGridBecomesZero() {
    TSettingDlg dlg;
    // -1 is below the range, 16 one past the last of 16 squares, 400 far beyond; setting 7 first
    // proves the 0 comes from the reset, not from a leftover value.
    for (int32_t index : {-1, 16, 400}) {
      dlg.SetBackColorIndex(7);
      dlg.SetBackColorIndex(index);
      QCOMPARE(dlg.FBackColorIndex, 0);
      QCOMPARE(dlg.BackColor(), pictrove::clBlack);
      // The sample follows the index even though the dialog is never shown.
      QCOMPARE(SampleColour(dlg), QColor(0, 0, 0));
    }
    pictrove::TOptionValues stored;
    stored.FBackColorIndex = 14;
    stored.FOverWriteConfirm = true;
    // SetOptionValues takes the whole record at once; index 14 gives cyan.
    dlg.SetOptionValues(stored);
    QVERIFY(dlg.FOverWriteConfirm);
    QCOMPARE(dlg.BackColor(), pictrove::MakeColor(0, 255, 255));
  }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is
// required because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(SettingDlgTest)
#include "setting_dlg_test.moc"
