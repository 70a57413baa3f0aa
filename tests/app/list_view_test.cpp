// The list's small comforts: the sort arrow in the details header, large-icon captions broken
// at words or before "(", the rename editor over the whole caption, and a long path in the
// status line shortened in its middle when painted.
#include <QtTest>

#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>

#include "app/fonts.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/status_text.h"
#include "support/icon_bytes.h"
#include "support/window_rows.h"
#include "workflow/item_sort.h"

using namespace pictrove;

// Each test slot gets a new main window from init and loses it in cleanup, so rows, view mode and
// sort arrow never carry over from one test to the next.
class ListViewTest : public QObject {
  Q_OBJECT

 private:
  // Lives for the whole run; initTestCase points QSettings' user scope at it, so LoadSettings
  // reads only what this run wrote.
  QTemporaryDir settingsDir;
  std::unique_ptr<TMainForm> form;

  // The resource must be set before AddPicture, which registers its picture and returns the index
  // the row keeps; RefreshList then brings the view, status line and header up to date with the
  // appended row.
  void AddRow(const std::string& name) {
    auto item = std::make_unique<TLVItem>();
    item->FResource = std::make_unique<TResource>(test::MakeResource(test::Record(kResIcon, test::ImageData(16, 4))));
    item->FName = name;
    item->FImageIndex = form->AddPicture(*item->FResource);
    form->FItems.Add(std::move(item));
    form->RefreshList();
  }
  void ClickColumn(int column) { test::ClickColumnHeader(*form, column); }

 private slots:
  void initTestCase() {
    InstallFontSubstitutions();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  }

  void init() {
    // SortColumn and SortDirection are assigned here rather than on the form, so they outlive a
    // test's window and must be reset to ascending by name before each one.
    SortColumn = kColumnName;
    SortDirection = 1;
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->show();
    // Header clicks and caption geometry need a window that is actually shown.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  void cleanup() { form.reset(); }

  void theSortArrowShowsTheSortedColumnUntilRowsArrive() {
    AddRow("b");
    AddRow("a");
    form->ViewChange(vsReport);
    const QHeaderView* header = form->ListView->ReportView()->header();
    // With rows but no column click yet, no column is marked as sorted.
    QVERIFY(!header->isSortIndicatorShown());
    ClickColumn(kColumnName);  // the first click on the name column sorts descending
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), int(kColumnName));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A column other than the one sorted starts ascending; a second click on it reverses it.
    ClickColumn(kColumnColors);
    QCOMPARE(header->sortIndicatorSection(), int(kColumnColors));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickColumn(kColumnColors);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Between ShowProgress and HideProgress both clicks are ignored, so the colours column stays
    // marked descending.
    form->ShowProgress();  // a click refused during an extraction leaves the arrow as it was
    ClickColumn(kColumnColors);
    ClickColumn(kColumnType);
    form->HideProgress();
    QCOMPARE(header->sortIndicatorSection(), int(kColumnColors));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // RefreshList after the append hides the arrow, because the new last row breaks the sorted
    // order.
    AddRow("c");  // appended after the sorted rows: no longer in that order
    QVERIFY(!header->isSortIndicatorShown());
  }

  // Each caption is given a width its first line just fits into.
  void captionsBreakBetweenWordsOrBeforeAParenthesis_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fits");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("before (") << "shell32(12)" << "shell32" << QStringList{"shell32", "(12)"};
    QTest::newRow("between words") << "Program Files(3)" << "Program" << QStringList{"Program", "Files(3)"};
    QTest::newRow("the last break that fits") << "Program Files(3)" << "Program Files" << QStringList{"Program Files", "(3)"};
    QTest::newRow("a space before (") << "setup (12)" << "setup" << QStringList{"setup", "(12)"};
    QTest::newRow("Japanese") << "アイコン集(3)" << "アイコン集" << QStringList{"アイコン集", "(3)"};
    QTest::newRow("after _") << "five_sections(0)" << "sections(0)" << QStringList{"five_", "sections(0)"};
    // Neither a space nor "(" leaves a first line narrow enough, so the break falls inside the
    // name at the widest prefix that fits.
    QTest::newRow("no break fits: inside the name") << "abcdefghij(0)" << "abcdefgh" << QStringList{"abcdefgh", "ij(0)"};
    QTest::newRow("inside a name where that shows it whole")
        << "cursors_and_icons(0)" << "cursors_and" << QStringList{"cursors_and", "_icons(0)"};
  }

  void captionsBreakBetweenWordsOrBeforeAParenthesis() {
    QFETCH(QString, caption);
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    const QFont font = UiFont();
    // One pixel more than the advance of `fits` lets exactly that text fit, so a row such as "the
    // last break that fits" gets "Program Files" on the first line and nothing longer.
    const int width = QFontMetrics(font).horizontalAdvance(fits) + 1;
    QCOMPARE(CaptionLines(caption, font, width), lines);
    // At 1000 pixels every caption here fits on one line, and CaptionLines returns it unbroken.
    QCOMPARE(CaptionLines(caption, font, 1000), QStringList{caption});
  }

  void aLongSecondLineEndsInAnEllipsis() {
    const QFont font = UiFont();
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("shell32")) + 1;
    // The tail after "shell32" is too wide for a second line of the same width, so only two lines
    // come back and the second is cut.
    const QStringList lines = CaptionLines(QStringLiteral("shell32 with a long tail(12)"), font, width);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("shell32"));
    // U+2026 is the horizontal ellipsis character.
    QVERIFY2(lines[1].startsWith(QStringLiteral("with")) && lines[1].endsWith(QChar(0x2026)), qPrintable(lines[1]));
  }

  void theRenameEditorCoversTheWholeCaption_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << "a(0)" << 1;
    QTest::newRow("two lines") << "a rather long name(10)" << 2;
  }

  void theRenameEditorCoversTheWholeCaption() {
    QFETCH(QString, name);
    QFETCH(int, lines);
    AddRow(name.toStdString());
    QListView* view = form->ListView->IconView();
    // SelectRows followed by EditSelectedCaptions opens the rename editor, the same way F2 does in
    // the other tests.
    form->ListView->SelectRows({0});
    form->EditSelectedCaptions();
    auto* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr && editor->isVisible());
    QCOMPARE(editor->text(), name);
    const QRect cell = view->visualRect(form->Model->index(0, 0));
    const int line = QFontMetrics(UiFont()).height();
    // from just above the caption's first line to below its last, across the whole cell
    QVERIFY(editor->geometry().top() <= cell.top() + 4 + 32 + 4);
    QVERIFY(editor->geometry().bottom() >= cell.top() + 4 + 32 + 4 + lines * line);
    QVERIFY(editor->width() >= view->gridSize().width() - 4);
    // Uses the width the cell gives a caption, grid width less 8, to confirm that each data row
    // really breaks into the number of lines it claims.
    QCOMPARE(CaptionLines(name, UiFont(), view->gridSize().width() - 8).size(), lines);
  }

  // The text stays whole; painted, a long path keeps the words before it, its start and its
  // file name.
  void aLongPathIsShortenedInItsMiddle() {
    const QString path = QStringLiteral("/home/user/a/very/deep/folder/of/many/levels/with/long/names/in/it/shell32.dll");
    const QString text = QStringLiteral("Total Item = 12 Now Checking = ") + path;
    form->SetStatusText(text.toStdString());
    QCOMPARE(form->StatusText->text(), text);
    // However long the text, the label's minimum width stays small, so a long path cannot force
    // the window wider.
    QVERIFY(form->StatusText->minimumSizeHint().width() < 100);

    const QFontMetrics metrics(UiFont());
    // Half the full advance guarantees that the text must be shortened.
    const int width = metrics.horizontalAdvance(text) / 2;
    const QString shown = ElidedStatusText(text, metrics, width);
    QVERIFY(metrics.horizontalAdvance(shown) <= width);
    QVERIFY2(shown.startsWith(QStringLiteral("Total Item = 12 Now Checking = /home")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("shell32.dll")), qPrintable(shown));
    QVERIFY(shown.contains(QChar(0x2026)));
    // When the whole text fits, it comes back unchanged.
    QCOMPARE(ElidedStatusText(text, metrics, metrics.horizontalAdvance(text)), text);
    // "Total Item = 5" is 14 characters; at 20 pixels even text without a path is cut short.
    QCOMPARE(ElidedStatusText(QStringLiteral("Total Item = 5"), metrics, 20).size() < 14, true);
  }
};

// QTEST_MAIN creates the application and runs every private slot in order, calling init before
// each test slot and cleanup after it.
QTEST_MAIN(ListViewTest)
#include "list_view_test.moc"
