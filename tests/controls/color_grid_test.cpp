// The colour grid: layout, mouse, keyboard, markers and the painted squares.
#include <QSignalSpy>
#include <QtTest>

#include "controls/color_grid.h"

using pictrove::TColorGrid;

// Qt Test runs each private slot as one test; a slot named X_data fills the table that X reads
// with QFETCH, so X runs once per row.
class ColorGridTest : public QObject {
  Q_OBJECT

  // A shown grid of `size`, so that size changes reach it at once.
  static std::unique_ptr<TColorGrid> ShownGrid(QSize size) {
    auto grid = std::make_unique<TColorGrid>();
    grid->resize(size);
    grid->show();
    // A failed wait only warns, so the test goes on and its own checks report what went wrong.
    if (!QTest::qWaitForWindowExposed(grid.get())) qWarning("grid not exposed");
    return grid;
  }

  static QPoint Centre(const TColorGrid& grid, int square) {
    const QSize cell = grid.CellSize();
    // Squares are numbered row by row: column is square % Columns(), row is square / Columns().
    // For example, square 9 in a 4x4 grid of 30-pixel cells is column 1, row 2, centred at (45,
    // 75).
    return {(square % grid.Columns()) * cell.width() + cell.width() / 2,
            (square / grid.Columns()) * cell.height() + cell.height() / 2};
  }

  // The colours painted inside square `square`, away from its frame.
  static QSet<QRgb> InnerColours(const QImage& image, const TColorGrid& grid, int square) {
    const QPoint centre = Centre(grid, square);
    const QSize cell = grid.CellSize();
    QSet<QRgb> colours;
    // Stays 4 pixels inside each edge of the cell so the frame and focus mark are left out; a
    // 30-pixel cell gives 22 pixels a side. Masking with 0xFFFFFF drops alpha so sets compare as
    // plain RGB.
    for (int y = centre.y() - cell.height() / 2 + 4; y < centre.y() + cell.height() / 2 - 4; ++y) {
      for (int x = centre.x() - cell.width() / 2 + 4; x < centre.x() + cell.width() / 2 - 4; ++x) {
        colours.insert(image.pixel(x, y) & 0xFFFFFF);
      }
    }
    return colours;
  }

 private slots:
  void squaresShowTheSixteenBasicColours() {
    const QRgb expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    TColorGrid grid;
    for (int square = 0; square < 16; ++square) {
      // SquareColor is static, so the grid object is needed only for the default foreground below,
      // which is square 0's black.
      QCOMPARE(TColorGrid::SquareColor(square).rgb() & 0xFFFFFF, expected[square]);
    }
    QCOMPARE(grid.ForegroundColor(), QColor(0, 0, 0));
  }

  void layoutKeepsWholeCells_data() {
    QTest::addColumn<int>("ordering");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("cell");
    // The grid shrinks to whole cells: 103 over 4 columns gives 25-pixel cells and 100; 16x1 at
    // 100 wide gives 6-pixel cells and 96; 8x2 at 100x51 gives 12x25 cells and 96x50.
    QTest::newRow("4x4 120") << int(pictrove::go4x4) << QSize(120, 120) << QSize(120, 120) << QSize(30, 30);
    QTest::newRow("4x4 100") << int(pictrove::go4x4) << QSize(100, 100) << QSize(100, 100) << QSize(25, 25);
    QTest::newRow("4x4 103") << int(pictrove::go4x4) << QSize(103, 103) << QSize(100, 100) << QSize(25, 25);
    QTest::newRow("16x1 100") << int(pictrove::go16x1) << QSize(100, 100) << QSize(96, 100) << QSize(6, 100);
    QTest::newRow("8x2 100x50") << int(pictrove::go8x2) << QSize(100, 51) << QSize(96, 50) << QSize(12, 25);
    QTest::newRow("1x16 40x100") << int(pictrove::go1x16) << QSize(40, 100) << QSize(40, 96) << QSize(40, 6);
  }
  void layoutKeepsWholeCells() {
    QFETCH(int, ordering);
    QFETCH(QSize, requested);
    QFETCH(QSize, size);
    QFETCH(QSize, cell);
    // Shown first, so the resize applies at once and size() can be compared straight away.
    auto grid = ShownGrid(QSize(200, 200));
    grid->SetGridOrdering(static_cast<pictrove::TGridOrdering>(ordering));
    grid->resize(requested);
    QCOMPARE(grid->size(), size);
    QCOMPARE(grid->CellSize(), cell);
  }

  void settingsGridShowsOnlyTheForegroundAndRightClicksChangeNoColour() {
    auto grid = ShownGrid(QSize(120, 120));
    grid->SetBackgroundEnabled(false);
    QSignalSpy changes(grid.get(), &TColorGrid::OnChange);

    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, Centre(*grid, 9));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(grid->ForegroundIndex(), 9);
    QCOMPARE(grid->ForegroundColor(), QColor(255, 0, 0));
    // Clicking the square that is already the foreground emits no OnChange.
    QTest::mouseClick(grid.get(), Qt::LeftButton, {}, Centre(*grid, 9));  // already the foreground
    QCOMPARE(changes.count(), 1);

    // With the background disabled, a right click moves only the selection; the background index
    // keeps its default 0.
    QTest::mouseClick(grid.get(), Qt::RightButton, {}, Centre(*grid, 4));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(grid->Selection(), 4);
    QCOMPARE(grid->BackgroundIndex(), 0);

    for (int square = 0; square < 16; ++square) {
      // Only the foreground is marked, since the disabled background gets no marker.
      QCOMPARE(grid->MarkerText(square), square == 9 ? QStringLiteral("FG") : QString());
    }
    // painted: cyan letters on the red square, the black square (the disabled background's)
    // plain black
    const QImage image = grid->grab().toImage();
    QVERIFY(InnerColours(image, *grid, 9).contains(0x00FFFF));
    QCOMPARE(InnerColours(image, *grid, 0), QSet<QRgb>{0x000000});
  }

  void markersFollowBothIndexes() {
    TColorGrid grid;
    // "FB" marks the square holding both indexes; once the foreground moves, square 0 keeps only
    // "BG", and disabling the foreground leaves "BG" alone on square 5.
    QCOMPARE(grid.MarkerText(0), QStringLiteral("FB"));
    grid.SetForegroundIndex(5);
    QCOMPARE(grid.MarkerText(0), QStringLiteral("BG"));
    QCOMPARE(grid.MarkerText(5), QStringLiteral("FG"));
    grid.SetBackgroundIndex(5);
    QCOMPARE(grid.MarkerText(5), QStringLiteral("FB"));
    grid.SetForegroundEnabled(false);
    QCOMPARE(grid.MarkerText(5), QStringLiteral("BG"));
    // contrast letters: white on black, black on white
    const auto shown = ShownGrid(QSize(100, 100));
    shown->SetForegroundIndex(15);
    shown->SetBackgroundIndex(0);
    const QImage image = shown->grab().toImage();
    // Letters are drawn in a contrasting colour, so white shows on the black square and black on
    // the white square.
    QVERIFY(InnerColours(image, *shown, 0).contains(0xFFFFFF));
    QVERIFY(InnerColours(image, *shown, 15).contains(0x000000));
    QCOMPARE(InnerColours(image, *shown, 3), QSet<QRgb>{0x808000});  // no letters elsewhere
  }

  void indexesOutsideTheGridAreRefused() {
    TColorGrid grid;
    grid.SetForegroundIndex(7);
    QSignalSpy changes(&grid, &TColorGrid::OnChange);
    // Values below 0 or above 15 leave every index as it was and emit nothing; foreground 7 stays
    // silver, which is (192, 192, 192).
    for (int bad : {-1, 16, 1000}) {
      grid.SetForegroundIndex(bad);
      grid.SetBackgroundIndex(bad);
      grid.SetSelection(bad);
    }
    QCOMPARE(grid.ForegroundIndex(), 7);
    QCOMPARE(grid.BackgroundIndex(), 0);
    QCOMPARE(grid.Selection(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(grid.ForegroundColor(), QColor(192, 192, 192));
  }

  void keysMoveTheSelectionAndWrap_data() {
    QTest::addColumn<int>("ordering");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    const int g4 = pictrove::go4x4;
    // In 4x4, moves past an edge go on to the next or previous column: up from 2 goes to 13, the
    // bottom of column 1; down from 14 goes to 3; 0 and 15 wrap round to each other. In 8x2, up
    // from 3 gives 10, the bottom of column 2; with one row (16x1), up and down step by one.
    QTest::newRow("right from 15") << g4 << 15 << int(Qt::Key_Right) << 0;
    QTest::newRow("space from 6") << g4 << 6 << int(Qt::Key_Space) << 7;
    QTest::newRow("left from 0") << g4 << 0 << int(Qt::Key_Left) << 15;
    QTest::newRow("up from 6") << g4 << 6 << int(Qt::Key_Up) << 2;
    QTest::newRow("up from 2") << g4 << 2 << int(Qt::Key_Up) << 13;
    QTest::newRow("up from 0") << g4 << 0 << int(Qt::Key_Up) << 15;
    QTest::newRow("down from 5") << g4 << 5 << int(Qt::Key_Down) << 9;
    QTest::newRow("down from 14") << g4 << 14 << int(Qt::Key_Down) << 3;
    QTest::newRow("down from 15") << g4 << 15 << int(Qt::Key_Down) << 0;
    QTest::newRow("home") << g4 << 9 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << g4 << 9 << int(Qt::Key_End) << 15;
    QTest::newRow("16x1 up from 5") << int(pictrove::go16x1) << 5 << int(Qt::Key_Up) << 4;
    QTest::newRow("16x1 down from 5") << int(pictrove::go16x1) << 5 << int(Qt::Key_Down) << 6;
    QTest::newRow("1x16 down from 15") << int(pictrove::go1x16) << 15 << int(Qt::Key_Down) << 0;
    QTest::newRow("8x2 up from 3") << int(pictrove::go8x2) << 3 << int(Qt::Key_Up) << 10;
  }
  void keysMoveTheSelectionAndWrap() {
    QFETCH(int, ordering);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    TColorGrid grid;
    grid.SetGridOrdering(static_cast<pictrove::TGridOrdering>(ordering));
    grid.SetSelection(from);
    QSignalSpy changes(&grid, &TColorGrid::OnChange);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    // The key is consumed, but moving the selection alone is not a change.
    QVERIFY(press.isAccepted());
    QCOMPARE(grid.Selection(), to);
    QCOMPARE(changes.count(), 0);
  }

  void lettersPickTheSelectionAndOtherKeysPassOn() {
    TColorGrid grid;
    QSignalSpy changes(&grid, &TColorGrid::OnChange);
    QSignalSpy clicks(&grid, &TColorGrid::OnClick);
    grid.SetSelection(6);
    // F takes the selection as foreground and Shift+B as background; each emits both OnChange and
    // OnClick.
    QTest::keyClick(&grid, Qt::Key_F);
    QCOMPARE(grid.ForegroundIndex(), 6);
    QTest::keyClick(&grid, Qt::Key_B, Qt::ShiftModifier);
    QCOMPARE(grid.BackgroundIndex(), 6);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(clicks.count(), 2);

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier},
                                         {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Right, Qt::AltModifier}}) {
      QKeyEvent press(QEvent::KeyPress, key, modifiers);
      QApplication::sendEvent(&grid, &press);
      // Unhandled keys stay unaccepted, so the event passes on to the parent widget.
      QVERIFY(!press.isAccepted());
    }
    QCOMPARE(grid.Selection(), 6);
  }

  void clickEnablesADisabledMarkerOnlyWhenAsked() {
    TColorGrid grid;
    grid.SetForegroundEnabled(false);
    QSignalSpy changes(&grid, &TColorGrid::OnChange);
    grid.SetSelection(0);
    QTest::keyClick(&grid, Qt::Key_F);  // ClickEnablesColor off: nothing
    QVERIFY(!grid.ForegroundEnabled());
    QCOMPARE(changes.count(), 0);
    // With this on, enabling the marker counts as a change even though the index stays the same.
    grid.SetClickEnablesColor(true);
    QTest::keyClick(&grid, Qt::Key_F);  // on the square it had: still a change
    QVERIFY(grid.ForegroundEnabled());
    QCOMPARE(grid.ForegroundIndex(), 0);
    QCOMPARE(changes.count(), 1);
  }

  void draggingCarriesTheMarkerToTheEdgeSquare() {
    auto grid = ShownGrid(QSize(120, 120));
    QSignalSpy clicks(grid.get(), &TColorGrid::OnClick);
    const QPoint start = Centre(*grid, 5);
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, start);
    // Square 5 is column 1, row 1; moving to x = 500, far past the 120-pixel width on the same
    // row, stops at the last column, square 7.
    QMouseEvent move(QEvent::MouseMove, QPointF(500, start.y()), grid->mapToGlobal(QPointF(500, start.y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &move);
    QCOMPARE(grid->ForegroundIndex(), 7);
    QCOMPARE(grid->Selection(), 7);
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, QPoint(500, start.y()));
    // A left-button drag released outside the grid gives no OnClick, though the foreground has
    // already moved.
    QCOMPARE(clicks.count(), 0);  // released outside the grid

    // another button drags the background and counts as a click wherever it is released
    QTest::mousePress(grid.get(), Qt::RightButton, {}, Centre(*grid, 0));
    QTest::mouseRelease(grid.get(), Qt::RightButton, {}, QPoint(-50, -50));
    QCOMPARE(grid->BackgroundIndex(), 0);
    QCOMPARE(clicks.count(), 1);
    // Points outside the grid stop at the nearest edge: x = -50 gives column 0 and y = 500 gives
    // row 3, so the square is 12.
    QCOMPARE(grid->SquareFromPoint(QPoint(-50, 500)), 12);
  }

  void focusMarksTheSelection() {
    auto grid = ShownGrid(QSize(120, 120));
    grid->SetSelection(10);
    grid->clearFocus();
    const QImage unfocused = grid->grab().toImage();
    // Without focus, square 10 is painted plain green inside its frame.
    QCOMPARE(InnerColours(unfocused, *grid, 10), QSet<QRgb>{0x00FF00});
    grid->activateWindow();
    grid->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    const QImage focused = grid->grab().toImage();
    // the dotted mark lies one pixel inside the square's frame
    const QPoint corner(2 * 30 + 4, 2 * 30 + 4);
    QVERIFY(focused.pixel(corner) != unfocused.pixel(corner) || focused.pixel(corner + QPoint(1, 0)) !=
                                                                   unfocused.pixel(corner + QPoint(1, 0)));
  }
};

// QTEST_MAIN supplies main, which creates the application and runs the slots; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ColorGridTest)
#include "color_grid_test.moc"
