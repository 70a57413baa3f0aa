// The main window: its construction, menus, toolbar and popup menus, start and close, help.
#include "app/main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <stdexcept>
#include <thread>

#include "app/about_box.h"
#include "app/app_info.h"
#include "app/browse_dialog.h"
#include "app/error_box.h"
#include "app/file_drop.h"
#include "app/help_page.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/progress_link.h"
#include "app/preview_tip.h"
#include "app/progress_msg.h"
#include "app/qt_strings.h"
#include "app/row_transfer.h"
#include "app/setting_dlg.h"
#include "app/settings_store.h"
#include "app/status_text.h"
#include "app/tool_glyphs.h"
#include "app/window_placement.h"
#include "platform/errors.h"
#include "workflow/parallel_loads.h"

namespace pictrove {

namespace {

const char* const kNoHelpViewer = QT_TRANSLATE_NOOP("pictrove::TMainForm", "ヘルプを開くプログラムがありません。");

// The remembered folders: where each is kept between runs, and the window's field for it.
struct FolderField {
  std::string TSettingsValues::*stored;
  QString TMainForm::*field;
};

constexpr FolderField kFolderFields[] = {
    {&TSettingsValues::FOpenDir, &TMainForm::FOpenDir},         {&TSettingsValues::FDirOpenDir, &TMainForm::FDirOpenDir},
    {&TSettingsValues::FIconSaveDir, &TMainForm::FIconSaveDir}, {&TSettingsValues::FBmpSaveDir, &TMainForm::FBmpSaveDir},
    {&TSettingsValues::FGifSaveDir, &TMainForm::FGifSaveDir},   {&TSettingsValues::FPngSaveDir, &TMainForm::FPngSaveDir},
    {&TSettingsValues::FDllSaveDir, &TMainForm::FDllSaveDir},
};

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      SettingDlg(new TSettingDlg(this)),  // hidden until the Option menu shows it
      FOptions(*SettingDlg),
      Dialogs(&qtDialogs_),
      FReadJobs(std::max(1u, std::thread::hardware_concurrency())),
      progress_(std::make_unique<ProgressLink>(*this)),
      statusDisplay_(kRepaintInterval, [this](const std::string& text) {
        StatusText->setText(ToQt(text));
        StatusText->repaint();
      }) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(ProductName());
  move(134, 111);
  resize(640, 477);

  const TSettingsValues defaults = DefaultSettingsValues(QDir::currentPath().toStdString());
  for (const FolderField& folder : kFolderFields) this->*folder.field = ToQt(defaults.*folder.stored);

  Model = new TItemModel(FItems, ImageList, SmallImage, this);
  ListView = new TListView(Model, this);
  ListView->setObjectName(QStringLiteral("ListView"));
  setCentralWidget(ListView);
  // A picture made in the background shows at the next paint.
  connect(&Pictures, &TPictureCache::PictureMade, ListView, [this] { ListView->View()->viewport()->update(); });
  connect(ListView, &TListView::ColumnClick, this, &TMainForm::ListViewColumnClick);
  connect(ListView, &TListView::KeyDown, this, &TMainForm::ListViewKeyDown);
  connect(ListView, &TListView::MouseUp, this, &TMainForm::ListViewMouseUp);
  connect(ListView, &TListView::ContextMenuKey, this,
          [this](QPoint pos) { ListViewMouseUp(Qt::RightButton, pos); });

  StatusText = new TStatusText(this);
  StatusText->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(StatusText, 1);
  // The last extraction's warnings, any number of them, in a list of their own.
  WarningsButton = new QToolButton(this);
  WarningsButton->setObjectName(QStringLiteral("WarningsButton"));
  WarningsButton->setAutoRaise(true);
  WarningsButton->setVisible(false);
  statusBar()->addPermanentWidget(WarningsButton);
  connect(WarningsButton, &QToolButton::clicked, this, &TMainForm::ShowWarningsList);
  // A refusal shows until a command sets the status or a rename succeeds, which shows the
  // total.
  connect(Model, &TItemModel::RenameRefused, this, &TMainForm::ShowStatus);
  connect(Model, &TItemModel::Renamed, this, &TMainForm::ShowTotal);

  CreateMenus();
  CreateToolBar();
  CreatePopupMenus();

  Preview = new TPreviewTip(this);
  connect(ListView, &TListView::PreviewRow, this, &TMainForm::ListViewPreview);
  Transfer = std::make_unique<TRowTransfer>();
  Model->OnDragRows = [this](const std::vector<size_t>& rows) { return RowsMimeData(rows).release(); };

  FileDrop = new TFileDrop(this);
  // The extraction runs after the drop event has been answered, so that the program the files
  // were dragged from is not kept waiting for it.
  FileDrop->OnFileDrop = [this](QObject* sender, int num, const std::vector<std::string>& files, int x, int y) {
    QTimer::singleShot(0, this, [this, sender, num, files, x, y] { FileDropFileDrop(sender, num, files, x, y); });
  };
  BrwsDlg = new TBrowseDialog(this);
  BrwsDlg->OnInitialized = [this](TBrowseDialog&, QWidget* wnd, const QString&, QString&, TOKButtonState&) {
    BrwsDlgInitialized(wnd);
  };

  // The dialogs that live for the whole run, created hidden after the window.
  AboutBox = new TAboutBox(this);
  ProgressMsg = new TProgressMsg(this);
}

// The views and the model refer to the rows and pictures, which are members: they go first.
TMainForm::~TMainForm() {
  if (loadsStopper_.joinable()) loadsStopper_.join();
  // A help page opener still running ends with the window; what it says as it ends is no
  // longer for a window half gone.
  for (QProcess* opener : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) opener->disconnect();
  delete ListView;
  delete Model;
}

static QAction* MakeItem(QObject* owner, const char* name, const QString& caption) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(QLatin1String(name));
  return action;
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot, QKeySequence keys = {}) {
    QAction* action = MakeItem(this, name, caption);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    return action;
  };

  QMenu* file = bar->addMenu(tr("ﾌｧｲﾙ(&F)"));
  file->setObjectName(QStringLiteral("miFile"));
  add(file, "miFileNew", tr("新規(&N)"), &TMainForm::miFileNewClick);
  add(file, "miFileOpen", tr("ﾌｧｲﾙを選択して抽出(&O)..."), &TMainForm::miFileOpenClick);
  add(file, "miFileDirOpen", tr("ﾃﾞｨﾚｸﾄﾘから一括して抽出(&D)"), &TMainForm::miFileDirOpenClick);
  add(file, "miFileSaveAsLib", tr("ﾗｲﾌﾞﾗﾘ保存(&A)..."), &TMainForm::SaveResAsPackedIcon);
  file->addSeparator();
  add(file, "miFileExit", tr("終了(&X)"), &TMainForm::miFileExitClick);

  QMenu* icon = bar->addMenu(tr("ｱｲｺﾝ(&I)"));
  icon->setObjectName(QStringLiteral("miIcon"));
  add(icon, "miIconSaveAsIcon", tr("ICO / CUR形式で保存(&I)"), &TMainForm::SaveResAsIcon);
  add(icon, "miIconSaveAsBmp", tr("BMP形式で保存(&B)"), &TMainForm::SaveResAsBmp);
  add(icon, "miIconSaveAsGif", tr("GIF形式で保存(&G)"), &TMainForm::SaveResAsGif);
  add(icon, "miIconSaveAsPng", tr("PNG形式で保存(&P)"), &TMainForm::SaveResAsPng);
  add(icon, "miIconSaveAsDLL", tr("DLL形式で保存(&L)"), &TMainForm::SaveResAsDLL);
  icon->addSeparator();
  add(icon, "miIconDel", tr("削除(&D)"), &TMainForm::IconDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete));
  add(icon, "miIconCopy", tr("コピー(&C)"), &TMainForm::IconCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
  icon->addSeparator();
  add(icon, "miIconSelectAll", tr("全選択反転(&A)"), &TMainForm::AllSelect, QKeySequence(Qt::CTRL | Qt::Key_A));

  QMenu* view = bar->addMenu(tr("表示(&V)"));
  view->setObjectName(QStringLiteral("miView"));
  const char* const names[] = {"miViewLargeIcon", "miViewSmallIcon", "miViewLists", "miViewDetails"};
  const QString captions[] = {tr("大きいｱｲｺﾝ(&G)"), tr("小さいｱｲｺﾝ(&M)"),
                              tr("一覧(&L)"), tr("詳細(&D)")};
  for (int mode = 0; mode < 4; ++mode) {
    QAction* action = MakeItem(this, names[mode], captions[mode]);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, mode] { ViewChange(mode); });
    view->addAction(action);
    ViewItems[static_cast<size_t>(mode)] = action;
  }

  QMenu* option = bar->addMenu(tr("ｵﾌﾟｼｮﾝ(&O)"));
  option->setObjectName(QStringLiteral("miOption"));
  add(option, "miOptionSetting", tr("設定(&S)"), &TMainForm::miOptionSettingClick);

  QMenu* help = bar->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
  help->setObjectName(QStringLiteral("miHelp"));
  add(help, "miHelpContents", tr("目次(&C)"), &TMainForm::miHelpContentsClick);
  add(help, "miHelpHomePage", tr("Zevrant ホームページ(&P)"), &TMainForm::miHelpHomePageClick);
  add(help, "miHelpAbout", tr("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), &TMainForm::miHelpAboutClick);
}

void TMainForm::CreateToolBar() {
  ToolBar = addToolBar(QStringLiteral("ToolBar"));
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setIconSize(QSize(24, 24));
  ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  auto add = [this](const char* name, Glyph glyph, const QString& hint, auto slot) {
    QAction* action = MakeItem(this, name, hint);
    action->setIcon(ToolGlyph(glyph));
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, slot);
    ToolBar->addAction(action);
  };
  add("sbFileNew", Glyph::ClearAll, tr("全ｸﾘｱ"), &TMainForm::miFileNewClick);
  add("sbFileOpen", Glyph::OpenFiles, tr("ﾌｧｲﾙ選択抽出"), &TMainForm::miFileOpenClick);
  add("sbDirOpen", Glyph::OpenFolder, tr("ﾃﾞｨﾚｸﾄﾘ一括抽出"), &TMainForm::miFileDirOpenClick);
  add("sbFileSave", Glyph::SaveLibrary, tr("ﾗｲﾌﾞﾗﾘ保存"), &TMainForm::SaveResAsPackedIcon);
  ToolBar->addSeparator();
  add("sbSaveIcon", Glyph::SaveIcon, tr("ICO / CUR形式で保存"), &TMainForm::SaveResAsIcon);
  add("sbSaveBmp", Glyph::SaveBmp, tr("BMP形式で保存"), &TMainForm::SaveResAsBmp);
  add("sbSaveGif", Glyph::SaveGif, tr("GIF形式で保存"), &TMainForm::SaveResAsGif);
  add("sbSavePng", Glyph::SavePng, tr("PNG形式で保存"), &TMainForm::SaveResAsPng);
  add("sbSaveDll", Glyph::SaveDll, tr("DLL形式で保存"), &TMainForm::SaveResAsDLL);
  add("sbIconDel", Glyph::Delete, tr("ｱｲﾃﾑ削除"), &TMainForm::IconDelete);
  ToolBar->addSeparator();
  add("sbViewChange", Glyph::ViewChange, tr("ﾋﾞｭｰの切り替え"), [this] { ViewChange(-1); });
}

void TMainForm::CreatePopupMenus() {
  auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
    QAction* action = MakeItem(menu, name, caption);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
  };
  IconPopupMenu = new QMenu(this);
  IconPopupMenu->setObjectName(QStringLiteral("IconPopupMenu"));
  add(IconPopupMenu, "pmiSaveAsIcon", tr("ICO/CUR形式で保存"), &TMainForm::SaveResAsIcon);
  add(IconPopupMenu, "pmiSaveAsBmp", tr("BMP形式で保存"), &TMainForm::SaveResAsBmp);
  add(IconPopupMenu, "pmiSaveAsGif", tr("GIF形式で保存"), &TMainForm::SaveResAsGif);
  add(IconPopupMenu, "pmiSaveAsPng", tr("PNG形式で保存"), &TMainForm::SaveResAsPng);
  add(IconPopupMenu, "pmiSaveAsDLL", tr("DLL形式で保存"), &TMainForm::SaveResAsDLL);
  add(IconPopupMenu, "pmiSaveAsLib", tr("ライブラリ保存"), &TMainForm::SaveResAsPackedIcon);
  IconPopupMenu->addSeparator();
  add(IconPopupMenu, "pmiIconDel", tr("削除"), &TMainForm::IconDelete);
  add(IconPopupMenu, "pmiIconCopy", tr("コピー"), &TMainForm::IconCopy);

  GlobalPopupMenu = new QMenu(this);
  GlobalPopupMenu->setObjectName(QStringLiteral("GlobalPopupMenu"));
  add(GlobalPopupMenu, "pmiFileNew", tr("全クリア"), &TMainForm::miFileNewClick);
  add(GlobalPopupMenu, "pmiFileOpen", tr("ファイルを選択して抽出"), &TMainForm::miFileOpenClick);
  add(GlobalPopupMenu, "pmiFileDirOpen", tr("ディレクトリから一括して抽出"), &TMainForm::miFileDirOpenClick);
  GlobalPopupMenu->addSeparator();
  add(GlobalPopupMenu, "pmiSelectAll", tr("全選択反転"), &TMainForm::AllSelect);
}

// ---- start and close ----

QString& TMainForm::RememberedFolder(std::string TSettingsValues::*stored) {
  for (const FolderField& folder : kFolderFields) {
    if (folder.stored == stored) return this->*folder.field;
  }
  throw std::logic_error("no remembered folder for this command");
}

void TMainForm::LoadSettings() {
  const TSettingsValues values = LoadSettingsValues();
  const QRect bounds = BoundsOnScreen(values.FLeft, values.FTop, values.FWidth, values.FHeight);
  move(bounds.topLeft());
  resize(bounds.size());
  // A default width holds its header and the longest text the column shows, in the window's
  // font and language; a width the user chose stays as chosen.
  for (int column = 0; column < kColumnCount; ++column) {
    ListView->SetColumnWidth(column, values.FColumnWidths[column]);
    if (!values.FColumnWidthStored[column]) ListView->WidenColumnToFit(column, TItemModel::FixedTexts(column));
  }
  for (const FolderField& folder : kFolderFields) this->*folder.field = ToQt(values.*folder.stored);
  FViewMode = values.FViewMode;
  SettingDlg->SetOptionValues(values.FOptions);
  FitColumns();
  ApplyViewMode();
  ShowTotal();
}

void TMainForm::SaveSettings() {
  TSettingsValues values;
  values.FLeft = x();
  values.FTop = y();
  values.FWidth = width();
  values.FHeight = height();
  for (int column = 0; column < kColumnCount; ++column) values.FColumnWidths[column] = ListView->ColumnWidth(column);
  for (const FolderField& folder : kFolderFields) values.*folder.stored = (this->*folder.field).toStdString();
  values.FViewMode = FViewMode;
  values.FOptions = FOptions;
  if (!SaveSettingsValues(values)) Dialogs->ShowError(this, ErrorText(EFCreateError(SettingsFileName().toStdString())));
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Closing by the title bar while an extraction runs cancels it; the window closes as soon
  // as the command has ended, so that no row is freed while the driver still adds rows.
  if (ProgressVisible()) {
    FCloseRequested = true;
    event->ignore();
    return;
  }
  Model->BeginReset();
  FItems.Clear();
  Model->EndReset();
  SaveSettings();
  AboutBox->close();
  event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitColumns();
}

void TMainForm::FitColumns() {
  int used = 0;
  for (int column = 0; column < 4; ++column) used += ListView->ColumnWidth(column);
  const int client = ListView->ClientWidth();
  if (used < client) ListView->SetColumnWidth(4, client - used);
}

// ---- settings, help ----

// Modal, and not refused during an extraction: a change of method applies from the next file.
void TMainForm::miOptionSettingClick() { SettingDlg->exec(); }

// A page that is there but cannot be shown lacks a program to show it, not the page: the box
// says so and where the page is, for the user to open it by hand. The page opener (xdg-open)
// is watched: one that cannot start, or that ends with a failure because it found nothing to
// show the page with, gets that box. It goes once it ends, or with the window (which ends the
// opener alone: a browser it started runs on).
void TMainForm::miHelpContentsClick() {
  const QString page = HelpPagePath();
  if (!QFileInfo::exists(page)) return Dialogs->ShowError(this, ErrorText(EFOpenError(page.toStdString())));
  const auto noViewer = [this, page] { Dialogs->ShowError(this, tr(kNoHelpViewer) + QLatin1Char('\n') + page); };
  auto* opener = new QProcess(this);
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  connect(opener, &QProcess::finished, this, [noViewer](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) noViewer();
  });
  connect(opener, &QProcess::errorOccurred, this, [opener, noViewer](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    noViewer();
  });
  opener->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(page).toString()});
}

// The project has no site of its own yet; its home page is the help page.
void TMainForm::miHelpHomePageClick() { miHelpContentsClick(); }

void TMainForm::miHelpAboutClick() {
  AboutBox->show();
  AboutBox->raise();
  AboutBox->activateWindow();
}

void TMainForm::miFileExitClick() {
  if (ProgressVisible()) return;
  close();
}

}  // namespace pictrove
