// The window's language: which catalogues the locale loads, and the core's error texts as the
// window shows them. The tests run with LANG=C (set by ctest), which keeps the source texts.
#include <QtTest>

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QSettings>
#include <QTemporaryDir>

#include "app/dialog_provider.h"
#include "app/error_box.h"
#include "app/browse_dialog.h"
#include "app/help_page.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "support/error_recorder.h"
#include "app/progress_msg.h"
#include "app/setting_dlg.h"
#include "app/ui_language.h"
#include "codecs/gif/gif_errors.h"
#include "platform/byte_view.h"
#include "platform/errors.h"
#include "resource/resource.h"
#include "support/icon_bytes.h"

using namespace pictrove;

namespace {

// The ui languages a user of `locale` has; "C" is the C locale's.
QStringList UiLanguages(const QString& locale) {
  return locale == QLatin1String("C") ? QLocale::c().uiLanguages() : QLocale(locale).uiLanguages();
}

// Qt's own button text, which only Qt's Japanese catalogue changes.
QString QtCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

// The letter after a caption's '&', in lower case; none when it has no mnemonic.
QChar Mnemonic(const QString& caption) {
  const qsizetype at = caption.indexOf(QLatin1Char('&'));
  return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
}

// Characters of Japanese text: kana, kanji, full- and half-width forms.
bool HasJapanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

// Every text the window and its dialogs show, each with where it was seen.
class Texts {
 public:
  void Add(const QString& where, const QString& text) {
    if (!text.isEmpty()) seen_.append({where, text});
  }
  void AddWidget(const QWidget& widget) {
    const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                       : widget.objectName();
    if (widget.isWindow()) Add(name + QStringLiteral(" title"), widget.windowTitle());
    Add(name + QStringLiteral(" tooltip"), widget.toolTip());
    Add(name + QStringLiteral(" status tip"), widget.statusTip());
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) Add(name, label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) Add(name, button->text());
    if (const auto* menu = qobject_cast<const QMenu*>(&widget)) Add(name, menu->title());
    if (const auto* tabs = qobject_cast<const QTabWidget*>(&widget)) {
      for (int i = 0; i < tabs->count(); ++i) Add(name + QStringLiteral(" tab"), tabs->tabText(i));
    }
  }
  // The texts that still hold Japanese.
  QStringList Japanese() const {
    QStringList left;
    for (const auto& [where, text] : seen_) {
      if (HasJapanese(text)) left << where + QStringLiteral(": ") + text;
    }
    return left;
  }
  qsizetype Count() const { return seen_.size(); }

 private:
  QList<std::pair<QString, QString>> seen_;
};

// Answers every dialog of the commands, keeping what they showed: No to questions, the given
// folder to the folder browser, Cancel to file dialogs.
class Recorder : public TDialogProvider {
 public:
  Texts& texts;
  QString folder;
  explicit Recorder(Texts& into) : texts(into) {}
  bool BrowseFolder(TBrowseDialog& dialog, QWidget*) override {
    texts.Add(QStringLiteral("folder browser"), dialog.Caption);
    dialog.Directory = folder;
    return !folder.isEmpty();
  }
  QStringList RunFileDialog(QFileDialog& dialog) override {
    texts.Add(QStringLiteral("file dialog"), dialog.windowTitle());
    for (const QString& filter : dialog.nameFilters()) texts.Add(QStringLiteral("file dialog filter"), filter);
    return {};
  }
  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    texts.Add(QStringLiteral("question caption"), caption);
    texts.Add(QStringLiteral("question"), text);
    return false;
  }
  void ShowError(QWidget*, const QString& text) override { texts.Add(QStringLiteral("error"), text); }
};

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { InstallTranslations(*qApp, UiLanguages(QStringLiteral("C"))); }

  void catalogueFollowsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    QTest::newRow("en_US") << "en_US" << true;
    QTest::newRow("en_GB") << "en_GB" << true;
    QTest::newRow("de_DE") << "de_DE" << true;
    QTest::newRow("ja_JP") << "ja_JP" << false;
    QTest::newRow("C") << "C" << false;
  }

  void catalogueFollowsTheLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, english);
    QCOMPARE(InstallTranslations(*qApp, UiLanguages(locale)), english);
    QCOMPARE(EnglishTexts(), english);
    QCOMPARE(ErrorText(EIntOverflow()), english ? QStringLiteral("Integer overflow") : QString::fromUtf8(EIntOverflow().what()));
    // Qt's Japanese catalogue comes only with the Japanese texts.
    QCOMPARE(QtCancel() == QLatin1String("Cancel"), english);
    QCOMPARE(QFileInfo(HelpPagePath()).fileName(), QLatin1String(english ? "index.en.html" : "index.html"));
    QVERIFY(QFileInfo::exists(HelpPagePath()));
  }

  // The first preferred language decides; a second one does not.
  void firstPreferredLanguageDecides() {
    QVERIFY(PrefersSourceTexts({QStringLiteral("ja-JP"), QStringLiteral("en-US")}));
    QVERIFY(!PrefersSourceTexts({QStringLiteral("en-US"), QStringLiteral("ja-JP")}));
    QVERIFY(PrefersSourceTexts({QStringLiteral("ja")}));
    QVERIFY(PrefersSourceTexts({QStringLiteral("POSIX")}));
    QVERIFY(PrefersSourceTexts({}));
  }

  // ctest runs this program with LANG=C: the system locale keeps the source texts.
  void systemLocaleOfTheTestsKeepsTheSourceTexts() {
    QVERIFY(!InstallTranslations(*qApp));
    QCOMPARE(QtCancel() == QLatin1String("Cancel"), false);
  }

  // Every kind of the core's own texts has its English text, filled with the error's
  // arguments; under C the window shows exactly the core's text.
  void coreErrorsByKindAndArgument() {
    const std::vector<std::unique_ptr<Error>> errors = [] {
      std::vector<std::unique_ptr<Error>> list;
      list.push_back(std::make_unique<EOutOfMemory>());
      list.push_back(std::make_unique<EIntOverflow>());
      list.push_back(std::make_unique<ERangeError>());
      list.push_back(std::make_unique<EReadError>());
      list.push_back(std::make_unique<EWriteError>());
      list.push_back(std::make_unique<EInvalidGraphic>());
      list.push_back(std::make_unique<EFOpenError>("/tmp/a%2b.ico"));
      list.push_back(std::make_unique<EFCreateError>("/tmp/a%2b.ico"));
      list.push_back(std::make_unique<EListError>(7));
      return list;
    }();
    for (const auto& error : errors) QCOMPARE(ErrorText(*error), QString::fromUtf8(error->what()));
    QVERIFY(InstallTranslations(*qApp, UiLanguages(QStringLiteral("en_US"))));
    const QStringList english = {
        "Out of memory",         "Integer overflow",   "Range check error",
        "Stream read error",     "Stream write error", "Bitmap image is not valid",
        "Cannot open file /tmp/a%2b.ico", "Cannot create file /tmp/a%2b.ico", "List index out of bounds (7)",
    };
    for (size_t i = 0; i < errors.size(); ++i) QCOMPARE(ErrorText(*errors[i]), english[static_cast<qsizetype>(i)]);
    // A codec's own English text stays as it is.
    QCOMPARE(ErrorText(EGifException("Unsupported GIF version")), QStringLiteral("Unsupported GIF version"));
    QCOMPARE(ErrorText(std::bad_alloc()), QStringLiteral("Out of memory"));
  }

  // An icon file that cannot be opened ends the extraction with the core's error: the window
  // shows it in English, and unchanged under C.
  void coreErrorShownInTheWindow_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("first");
    QTest::newRow("en_US") << "en_US" << "Cannot open file %1";
    QTest::newRow("C") << "C" << "ファイル %1 は開けません";
  }

  void coreErrorShownInTheWindow() {
    QFETCH(QString, locale);
    QFETCH(QString, first);
    InstallTranslations(*qApp, UiLanguages(locale));
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.ico"));
    TMainForm form;
    test::ErrorRecorder errors;
    form.Dialogs = &errors;
    form.ExtractFileList(QStringList{missing});
    QCOMPARE(errors.shown.size(), 1);
    QCOMPARE(errors.shown.first().section(QLatin1Char('\n'), 0, 0), first.arg(missing));
    QCOMPARE(errors.shown.first().section(QLatin1Char('\n'), 1),
             missing + QStringLiteral(": No such file or directory"));
  }

  // Under the English catalogue no text of the window, its menus, toolbar, popup menus,
  // list, dialogs and the commands' questions is left in Japanese.
  void noVisibleTextLeftInJapanese() {
    QVERIFY(InstallTranslations(*qApp, UiLanguages(QStringLiteral("en_US"))));
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    TMainForm form;
    Texts texts;
    Recorder recorder(texts);
    form.Dialogs = &recorder;

    // One row, so that the list has cells and the commands have a selection; a 2-colour one,
    // which the GIF save leaves out and says so.
    auto item = std::make_unique<TLVItem>();
    item->FResource = std::make_unique<TResource>();
    const test::Bytes record = test::Record(kResIcon, test::ImageData(16, 1));
    item->FResource->WriteBytes(ByteView(record));
    item->FName = "i(0)";
    item->FSource = "/nowhere/i.ico";
    item->FImageIndex = form.AddPicture(*item->FResource);
    form.FItems.Add(std::move(item));
    form.RefreshList();
    form.ListView->SelectRows({0});

    // The commands' own texts: confirmations, folder captions, the overwrite question, a
    // refused name, the progress counter.
    form.FOptions.FDeleteConfirm = true;
    form.FOptions.FOverWriteConfirm = true;
    form.IconDelete();
    form.miFileNewClick();
    form.miFileDirOpenClick();
    QTemporaryDir out;
    QFile existing(out.filePath(QStringLiteral("i(0).ICO")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    recorder.folder = out.path();
    form.SaveResAsIcon();
    form.SaveResAsGif();
    texts.Add(QStringLiteral("status after a GIF save"), form.StatusText->text());
    recorder.folder.clear();
    form.SaveResAsBmp();
    form.SaveResAsPng();
    form.SaveResAsDLL();
    form.SaveResAsPackedIcon();
    form.Model->ListViewEdited(0, QStringLiteral("a/b"));
    form.ProgressMsg->SetCounter(3);
    form.OpenArguments({out.filePath(QStringLiteral("gone")).toStdString(), out.filePath(QStringLiteral("lost")).toStdString()});
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", out.path().toLocal8Bit());  // no program to show the help page
    form.miHelpContentsClick();
    qputenv("PATH", path);

    texts.AddWidget(form);
    for (const QWidget* widget : form.findChildren<QWidget*>()) texts.AddWidget(*widget);
    for (const QAction* action : form.findChildren<QAction*>()) {
      texts.Add(action->objectName(), action->text());
      texts.Add(action->objectName() + QStringLiteral(" tooltip"), action->toolTip());
    }
    for (int column = 0; column < form.Model->columnCount(); ++column) {
      texts.Add(QStringLiteral("column"), form.Model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
      texts.Add(QStringLiteral("cell"), form.Model->index(0, column).data().toString());
    }
    QVERIFY2(texts.Japanese().isEmpty(), qPrintable(texts.Japanese().join(QLatin1Char('\n'))));
    QVERIFY(texts.Count() > 0);
  }

  // A column's default width holds its header and the longest text it shows in the window's
  // font and language, and is never below the first start's 100/70/70/70; a width the user
  // stored is kept, even one equal to the default.
  void columnsHoldTheirTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("stored");  // a colour column width in the settings, 0 for none
    QTest::newRow("English, default") << QStringLiteral("en_US") << 0;
    QTest::newRow("English, stored") << QStringLiteral("en_US") << 50;
    QTest::newRow("C, default") << QStringLiteral("C") << 0;
    QTest::newRow("C, stored as the default") << QStringLiteral("C") << 70;
  }
  void columnsHoldTheirTexts() {
    QFETCH(QString, locale);
    QFETCH(int, stored);
    InstallTranslations(*qApp, UiLanguages(locale));
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    {
      QSettings store(QStringLiteral("Zevrant"), QStringLiteral("Pictrove"));
      store.clear();
      if (stored != 0) store.setValue(QStringLiteral("Window/ColClmWidth"), QString::number(stored));
    }
    TMainForm form;
    form.LoadSettings();
    const int firstStart[] = {100, 70, 70, 70};
    QHeaderView* header = form.ListView->ReportView()->header();
    QVERIFY(header != nullptr);
    for (int column = 0; column < 4; ++column) {
      const int width = form.ListView->ColumnWidth(column);
      if (column == 2 && stored != 0) {
        QCOMPARE(width, stored);
        continue;
      }
      QVERIFY(width >= firstStart[column]);
      QVERIFY2(width >= header->sectionSizeHint(column), qPrintable(QString::number(column)));
      // The style lays a cell's text out between its focus margins, in fractions of a pixel.
      QTreeView* view = form.ListView->ReportView();
      const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
      for (const QString& text : TItemModel::FixedTexts(column)) {
        QVERIFY2(QFontMetricsF(view->font()).horizontalAdvance(text) <= width - 2 * margin, qPrintable(text));
      }
    }
    // The texts that did not fit the first start's widths: the sizes of tall and 256-pixel
    // images, and the colour counts in English.
    QVERIFY(TItemModel::FixedTexts(1).contains(QStringLiteral(" 194 X 313 ")));
    QVERIFY(form.ListView->ColumnWidth(1) > 70);
  }

  // English menu captions have mnemonics of their own: every menu and item has one, and no
  // two items of a menu share a letter.
  void englishMenusHaveTheirOwnMnemonics() {
    QVERIFY(InstallTranslations(*qApp, UiLanguages(QStringLiteral("en_GB"))));
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    TMainForm form;
    QStringList faults;
    QSet<QChar> titles;
    for (QAction* menuAction : form.menuBar()->actions()) {
      const QMenu* menu = menuAction->menu();
      const QString title = menu->title();
      const QChar key = Mnemonic(title);
      if (key.isNull() || titles.contains(key)) faults << title;
      titles.insert(key);
      QSet<QChar> keys;
      for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QChar letter = Mnemonic(action->text());
        if (letter.isNull() || keys.contains(letter)) faults << title + QStringLiteral(" > ") + action->text();
        keys.insert(letter);
      }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    QCOMPARE(form.findChild<QAction*>(QStringLiteral("miFileDirOpen"))->text(),
             QStringLiteral("E&xtract from Folder…"));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
