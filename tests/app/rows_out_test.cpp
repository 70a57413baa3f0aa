// Rows handed to other programs: Ctrl+C puts the first selected row's picture and every
// selected row as a file on the clipboard, a drag out of the list carries the same, and a drag
// from the list dropped back on the window adds nothing.
#include <QtTest>

#include <QClipboard>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QSettings>

#include "app/fonts.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/row_transfer.h"
#include "support/alpha_image.h"
#include "support/window_rows.h"

using namespace pictrove;

using test::AlphaImage;
using test::AlphaPixel;

namespace {

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class RowsOutTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settingsDir;
  std::unique_ptr<TMainForm> form;

  void AddRow(const std::string& name, uint16_t type, const test::Bytes& image) {
    test::AddRecordRow(*form, name, type, image);
  }
  QByteArray RecordOf(size_t row) const { return test::RecordBytes(*form, row); }
  // Rows "a/b" (an icon with alpha, 16 x 32), "skipped", "c" (a cursor) and "a_b" (an icon),
  // rows 0, 2 and 3 selected.
  void FourRowsThreeSelected() {
    AddRow("a/b", kResIcon, AlphaImage(16, 32));
    AddRow("skipped", kResIcon, test::ImageData(16, 4));
    AddRow("c", kResCursor, test::ImageData(16, 4, 9));
    AddRow("a_b", kResIcon, test::ImageData(32, 8));
    form->ListView->SelectRows({0, 2, 3});
  }

  // What the copy or drag of FourRowsThreeSelected must carry.
  void CheckRowsData(const QMimeData* data) {
    QVERIFY(data != nullptr);
    QVERIFY(data->hasFormat(QStringLiteral("image/png")));
    QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
    QVERIFY(data->hasFormat(QStringLiteral("x-special/gnome-copied-files")));

    // The first row's picture, its alpha whole: no colour lost to premultiplying either.
    const QImage picture = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(16, 32));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QRgb want = AlphaPixel(x, y);
        const QRgb have = picture.pixel(x, y);
        QCOMPARE(qAlpha(have), qAlpha(want));
        if (qAlpha(want) != 0) QCOMPARE(have, want);
      }
    }

    // The rows as files, named safely and uniquely, holding what the per-row ICO/CUR save writes.
    const QList<QUrl> urls = data->urls();
    QCOMPARE(urls.size(), 3);
    const QString folder = QFileInfo(urls[0].toLocalFile()).path();
    QVERIFY(folder.startsWith(form->Transfer->Folder() + QLatin1Char('/')));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(form->Transfer->Folder()).permissions() & others, QFileDevice::Permissions());
    const QString names[] = {QStringLiteral("a_b.ICO"), QStringLiteral("c.CUR"), QStringLiteral("a_b~1.ICO")};
    const size_t rows[] = {0, 2, 3};
    QByteArray copied("copy");
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(urls[i], QUrl::fromLocalFile(folder + QLatin1Char('/') + names[i]));
      QCOMPARE(Read(urls[i].toLocalFile()), RecordOf(rows[i]));
      copied += '\n' + urls[i].toEncoded();
    }
    QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), copied);
  }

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

  void copyHasItsPlaces() {
    const auto* copy = form->findChild<QAction*>(QStringLiteral("miIconCopy"));
    QCOMPARE(copy->text(), QStringLiteral("コピー(&C)"));
    QCOMPARE(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    const QList<QAction*> icon = form->findChild<QMenu*>(QStringLiteral("miIcon"))->actions();
    QCOMPARE(icon.indexOf(copy), icon.indexOf(form->findChild<QAction*>(QStringLiteral("miIconDel"))) + 1);
  }

  void ctrlCCopiesThePictureAndTheFiles() {
    FourRowsThreeSelected();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form->ListView->View(), Qt::Key_C, Qt::ControlModifier);
    CheckRowsData(QGuiApplication::clipboard()->mimeData());
    QCOMPARE(form->SelectedRows(), (std::vector<size_t>{0, 2, 3}));

    // A second copy writes files of its own; the first copy's stay for a paste under way.
    const QString first = QGuiApplication::clipboard()->mimeData()->urls().first().toLocalFile();
    form->ListView->SelectRows({1});
    form->findChild<QAction*>(QStringLiteral("pmiIconCopy"))->trigger();
    const QList<QUrl> second = QGuiApplication::clipboard()->mimeData()->urls();
    QCOMPARE(second.size(), 1);
    QCOMPARE(QFileInfo(second.first().toLocalFile()).fileName(), QStringLiteral("skipped.ICO"));
    QVERIFY(QFile::exists(first));

    // The private folder goes with the program.
    const QString folder = form->Transfer->Folder();
    form.reset();
    QVERIFY(!QFileInfo::exists(folder));
  }

  void aCopyWithoutASelectionOrDuringAnExtractionDoesNothing() {
    FourRowsThreeSelected();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form->ListView->SelectRows({});
    form->IconCopy();
    form->ListView->SelectRows({0});
    form->ShowProgress();
    form->IconCopy();
    form->HideProgress();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(form->Transfer->Folder().isEmpty());
  }

  void aDragCarriesTheSame() {
    FourRowsThreeSelected();
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(form->ListView->IconView()),
                                    static_cast<QAbstractItemView*>(form->ListView->ReportView())}) {
      QVERIFY(view->dragEnabled());
      QVERIFY(!view->viewport()->acceptDrops());
    }
    QCOMPARE(form->Model->supportedDragActions(), Qt::CopyAction);
    // the details view hands over every column of the selected rows
    const std::unique_ptr<QMimeData> data(
        form->Model->mimeData(form->ListView->ReportView()->selectionModel()->selectedIndexes()));
    CheckRowsData(data.get());
  }

  // A drag from the list dropped on the window is no drop of files; the same files dragged in
  // from elsewhere are. A real drag needs a display: the test app/rows_out_drag runs this one
  // on a virtual display.
  void aDropFromTheListIsIgnored() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) QSKIP("a drag needs a display (app/rows_out_drag)");
    FourRowsThreeSelected();
    const std::unique_ptr<QMimeData> data(form->Model->mimeData({form->Model->index(3, 0)}));
    const QPoint inside = form->ListView->mapTo(form.get(), QPoint(40, 40));
    QWidget elsewhere;
    for (QObject* source : {static_cast<QObject*>(form->ListView->View()), static_cast<QObject*>(&elsewhere)}) {
      auto* drag = new QDrag(source);
      auto* copy = new QMimeData;
      for (const QString& format : data->formats()) copy->setData(format, data->data(format));
      drag->setMimeData(copy);
      QTimer::singleShot(50, form.get(), [&] {
        QTest::mouseMove(form->windowHandle(), inside);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, inside);
      });
      const Qt::DropAction done = drag->exec(Qt::CopyAction);
      QCOMPARE(done, source == &elsewhere ? Qt::CopyAction : Qt::IgnoreAction);
      QTest::qWait(50);
    }
    QTRY_COMPARE(form->FItems.Count(), size_t{5});
    QCOMPARE(form->FItems.Items(4).FName, std::string("a_b(0)"));
  }
};

QTEST_MAIN(RowsOutTest)
#include "rows_out_test.moc"
