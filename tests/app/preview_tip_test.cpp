// A row's picture at its real size: what the tip shows for a record, and how resting the
// mouse on a row or Space on the current row shows it and the next move or key hides it.
#include <QtTest>

#include <QSettings>

#include "app/fonts.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/preview_tip.h"
#include "support/alpha_image.h"

using namespace pictrove;

namespace {

TResource Record(uint16_t type, const test::Bytes& image) { return test::MakeResource(test::Record(type, image)); }

}  // namespace

class PreviewTipTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir;
  std::unique_ptr<TMainForm> form;

  void AddRow(const std::string& name, const test::Bytes& image) {
    auto item = std::make_unique<TLVItem>();
    item->FResource = std::make_unique<TResource>(Record(kResIcon, image));
    item->FName = name;
    item->FImageIndex = form->AddPicture(*item->FResource);
    form->FItems.Add(std::move(item));
    form->RefreshList();
  }
  // Rows of 16, 24 and 32 pixels, told apart by the preview's size.
  void ThreeRows() {
    AddRow("a(0)", test::ImageData(16, 4));
    AddRow("a(1)", test::ImageData(24, 8));
    AddRow("a(2)", test::ImageData(32, 4));
  }
  void RestOn(QAbstractItemView* view, const QModelIndex& index) {
    const QPoint at = view->visualRect(index).center();
    QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rest);
  }
  TPreviewTip* Tip() const { return form->Preview; }

 private slots:
  void initTestCase() {
    InstallFontSubstitutions();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  }

  void init() {
    form = std::make_unique<TMainForm>();
    form->LoadSettings();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  void cleanup() { form.reset(); }

  // The picture is the record's own, pixel for pixel, alpha and shape kept; the text gives the
  // image's own measure, which the directory entry cannot hold above 255.
  void showsTheRecordAtItsRealSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QString>("caption");
    QTest::newRow("tall") << 16 << 32 << QSize(16, 32) << "16 X 32 0色 Icon";
    QTest::newRow("256") << 256 << 256 << QSize(256, 256) << "256 X 256 0色 Icon";
    QTest::newRow("larger: scaled down to fit") << 300 << 150 << QSize(256, 128) << "300 X 150 0色 Icon";
  }

  void showsTheRecordAtItsRealSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, shown);
    QFETCH(QString, caption);
    const TResource res = Record(kResIcon, test::AlphaImage(width, height));
    Tip()->ShowFor(res, QRect(10, 10, 1, 20));
    QVERIFY(Tip()->isVisible());
    QCOMPARE(Tip()->Caption(), caption);
    const QImage picture = Tip()->Picture().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), shown);
    if (shown == QSize(width, height)) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const QRgb want = test::AlphaPixel(x, y);
          QCOMPARE(qAlpha(picture.pixel(x, y)), qAlpha(want));
          if (qAlpha(want) != 0) QCOMPARE(picture.pixel(x, y), want);
        }
      }
    }

    // On screen: a wholly opaque pixel shows its colour, a transparent one the checkerboard.
    const QImage screen = Tip()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = Tip()->PictureRect();
    QCOMPARE(area.size(), shown);
    QVERIFY(Tip()->width() >= shown.width() && Tip()->height() > shown.height());
    if (shown == QSize(width, height)) {
      const QPoint transparent(0, 0);  // alpha 0, in a white square
      const QPoint beside(8, 0);       // alpha (8 * 37) % 256 = 40, over a grey square
      QCOMPARE(QColor(screen.pixel(area.topLeft() + transparent)), QColor(255, 255, 255));
      const QColor over(screen.pixel(area.topLeft() + beside));
      QVERIFY2(over != QColor(255, 255, 255) && over != QColor(204, 204, 204), qPrintable(over.name()));
      for (int x = 0; x < width; ++x) {
        if (qAlpha(test::AlphaPixel(x, 1)) == 255) QCOMPARE(screen.pixel(area.left() + x, area.top() + 1) | 0xFF000000u, test::AlphaPixel(x, 1));
      }
    }
  }

  // A record whose image data cannot be drawn shows its text alone.
  void aRecordWithoutAPictureShowsItsText() {
    test::Bytes image = test::ImageData(16, 4);
    image[14] = 3;  // 3 bits per pixel
    Tip()->ShowFor(Record(kResCursor, image), QRect(10, 10, 1, 20));
    QVERIFY(Tip()->Picture().isNull());
    QCOMPARE(Tip()->Caption(), QStringLiteral("16 X 16 0色 Cursor"));
  }

  void restingOnARowShowsItAndTheNextMoveHidesIt() {
    ThreeRows();
    QAbstractItemView* view = form->ListView->View();
    RestOn(view, form->Model->index(1, 0));
    QVERIFY(Tip()->isVisible());
    QCOMPARE(Tip()->Picture().size(), QSize(24, 24));
    QTest::mouseMove(view->viewport(), view->visualRect(form->Model->index(2, 0)).center());
    QVERIFY(!Tip()->isVisible());

    // In the details view, any column of the row.
    form->ViewChange(vsReport);
    view = form->ListView->View();
    RestOn(view, form->Model->index(2, 3));
    QVERIFY(Tip()->isVisible());
    QCOMPARE(Tip()->Picture().size(), QSize(32, 32));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(form->Model->index(0, 0)).center());
    QVERIFY(!Tip()->isVisible());
  }

  void spaceShowsTheCurrentRowWithoutSelectingIt() {
    ThreeRows();
    QAbstractItemView* view = form->ListView->View();
    view->setFocus();
    form->ListView->SelectRows({0});
    form->ListView->SetFocusedRow(2);
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(Tip()->isVisible());
    QCOMPARE(Tip()->Picture().size(), QSize(32, 32));
    QCOMPARE(form->SelectedRows(), std::vector<size_t>{0});
    QTest::keyClick(view, Qt::Key_Space);  // pressed again, it only hides the picture
    QVERIFY(!Tip()->isVisible());
    QCOMPARE(form->SelectedRows(), std::vector<size_t>{0});

    // Another key hides it and does its own work.
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(Tip()->isVisible());
    QTest::keyClick(view, Qt::Key_Home);
    QVERIFY(!Tip()->isVisible());
    QCOMPARE(form->ListView->FocusedRow(), 0);
  }
};

QTEST_MAIN(PreviewTipTest)
#include "preview_tip_test.moc"
