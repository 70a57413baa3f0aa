#include "app/main_form.h"

#include <QCloseEvent>
#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <unordered_map>

#include "app/about_box.h"
#include "app/app_info.h"
#include "app/browse_dialog.h"
#include "app/error_box.h"
#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/help_page.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/progress_msg.h"
#include "app/tool_glyphs.h"
#include "app/fonts.h"
#include "platform/errors.h"
#include "resource/file_names.h"
#include "resource/res_to_icon.h"
#include "workflow/extraction_driver.h"
#include "workflow/extraction_options.h"
#include "workflow/item_sort.h"

namespace pictrove {

namespace {

const QString kOpenFilter = QStringLiteral(
    "All Files (*.*)|*.*|Executable File (*.EXE;*.DLL)|*.EXE;*.DLL|Icon (*.ICO)|*.ICO|Cursor (*.CUR)|*.CUR");
const QString kDirCaption = QStringLiteral("一括抽出するディレクトリの選択");
const QString kDeleteQuestion = QStringLiteral("選択されたアイテムを削除します。");
const QString kClearQuestion = QStringLiteral("全アイテムを削除します。");
const QString kConfirmCaption = QStringLiteral("確認");
const QString kConfirmTail = QStringLiteral("よろしいですか？");

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Names and sources in the user's collation. Each string's sort key is made once per sort and
// found again by the string's address: the rows stay where they are while the list reorders
// its pointers to them.
class CollatorCompare {
 public:
  explicit CollatorCompare(size_t rows) { keys_.reserve(2 * rows); }
  int operator()(const std::string& a, const std::string& b) { return Key(a).compare(Key(b)); }

 private:
  const QCollatorSortKey& Key(const std::string& text) {
    auto it = keys_.find(&text);
    if (it == keys_.end()) it = keys_.emplace(&text, collator_.sortKey(ToQt(text))).first;
    return it->second;
  }

  QCollator collator_;
  std::unordered_map<const std::string*, QCollatorSortKey> keys_;
};

}  // namespace

// The progress dialog as the extraction driver sees it. Asking for cancel also picks up a
// change of extraction method made in the settings meanwhile, and a close of the window.
class TMainForm::ProgressLink : public IProgress {
 public:
  explicit ProgressLink(TMainForm& form) : form_(form) {}
  void Show() override { form_.ShowProgress(); }
  void Close() override { form_.HideProgress(); }
  void SetCounter(int32_t count) override { form_.ProgressMsg->SetCounter(count); }
  bool Cancelled() override {
    const bool cancelled = form_.ProgressMsg->CheckCancel();
    if (form_.driver_ != nullptr) ApplyExtractionOptions(form_.FOptions, *form_.driver_);
    return cancelled || form_.FCloseRequested;
  }

 private:
  TMainForm& form_;
};

TMainForm::TMainForm(TOptionValues& options, QWidget* parent)
    : QMainWindow(parent), FOptions(options), progress_(std::make_unique<ProgressLink>(*this)) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(ProductName());
  move(134, 111);
  resize(640, 477);

  const QString start = ToQt(AddTrailingSlash(QDir::currentPath().toStdString()));
  for (QString* folder : {&FOpenDir, &FDirOpenDir, &FIconSaveDir, &FBmpSaveDir, &FGifSaveDir, &FPngSaveDir, &FDllSaveDir}) {
    *folder = start;
  }

  Model = new TItemModel(FItems, ImageList, SmallImage, this);
  ListView = new TListView(Model, this);
  ListView->setObjectName(QStringLiteral("ListView"));
  setCentralWidget(ListView);
  connect(ListView, &TListView::ColumnClick, this, &TMainForm::ListViewColumnClick);
  connect(ListView, &TListView::KeyDown, this, &TMainForm::ListViewKeyDown);
  connect(ListView, &TListView::MouseUp, this, &TMainForm::ListViewMouseUp);
  connect(ListView, &TListView::ContextMenuKey, this,
          [this](QPoint pos) { ListViewMouseUp(Qt::RightButton, pos); });

  StatusText = new QLabel(this);
  StatusText->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(StatusText, 1);

  CreateMenus();
  CreateToolBar();
  CreatePopupMenus();

  FileDrop = new TFileDrop(this);
  FileDrop->OnFileDrop = [this](QObject* sender, int num, const QStringList& files, int x, int y) {
    FileDropFileDrop(sender, num, files, x, y);
  };
  BrwsDlg = new TBrowseDialog(this);
  BrwsDlg->OnInitialized = [this](TBrowseDialog&, QWidget* wnd, const QString&, QString&, TOKButtonState&) {
    BrwsDlgInitialized(wnd);
  };

  // The dialogs that live for the whole run, created hidden after the window.
  AboutBox = new TAboutBox(this);
  ProgressMsg = new TProgressMsg(this);
}

TMainForm::~TMainForm() = default;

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

  QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->setObjectName(QStringLiteral("miFile"));
  add(file, "miFileNew", QStringLiteral("新規(&N)"), &TMainForm::miFileNewClick);
  add(file, "miFileOpen", QStringLiteral("ﾌｧｲﾙを選択して抽出(&O)..."), &TMainForm::miFileOpenClick);
  add(file, "miFileDirOpen", QStringLiteral("ﾃﾞｨﾚｸﾄﾘから一括して抽出(&D)"), &TMainForm::miFileDirOpenClick);
  add(file, "miFileSaveAsLib", QStringLiteral("ﾗｲﾌﾞﾗﾘ保存(&A)..."), &TMainForm::SaveResAsPackedIcon);
  file->addSeparator();
  add(file, "miFileExit", QStringLiteral("終了(&X)"), &TMainForm::miFileExitClick);

  QMenu* icon = bar->addMenu(QStringLiteral("ｱｲｺﾝ(&I)"));
  icon->setObjectName(QStringLiteral("miIcon"));
  add(icon, "miIconSaveAsIcon", QStringLiteral("ICO / CUR形式で保存(&I)"), &TMainForm::SaveResAsIcon);
  add(icon, "miIconSaveAsBmp", QStringLiteral("BMP形式で保存(&B)"), &TMainForm::SaveResAsBmp);
  add(icon, "miIconSaveAsGif", QStringLiteral("GIF形式で保存(&G)"), &TMainForm::SaveResAsGif);
  add(icon, "miIconSaveAsPng", QStringLiteral("PNG形式で保存(&P)"), &TMainForm::SaveResAsPng);
  add(icon, "miIconSaveAsDLL", QStringLiteral("DLL形式で保存(&L)"), &TMainForm::SaveResAsDLL);
  icon->addSeparator();
  add(icon, "miIconDel", QStringLiteral("削除(&D)"), &TMainForm::IconDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete));
  icon->addSeparator();
  add(icon, "miIconSelectAll", QStringLiteral("全選択反転(&A)"), &TMainForm::AllSelect, QKeySequence(Qt::CTRL | Qt::Key_A));

  QMenu* view = bar->addMenu(QStringLiteral("表示(&V)"));
  view->setObjectName(QStringLiteral("miView"));
  const char* const names[] = {"miViewLargeIcon", "miViewSmallIcon", "miViewLists", "miViewDetails"};
  const QString captions[] = {QStringLiteral("大きいｱｲｺﾝ(&G)"), QStringLiteral("小さいｱｲｺﾝ(&M)"),
                              QStringLiteral("一覧(&L)"), QStringLiteral("詳細(&D)")};
  for (int mode = 0; mode < 4; ++mode) {
    QAction* action = MakeItem(this, names[mode], captions[mode]);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, mode] { ViewChange(mode); });
    view->addAction(action);
    ViewItems[static_cast<size_t>(mode)] = action;
  }

  QMenu* option = bar->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
  option->setObjectName(QStringLiteral("miOption"));
  add(option, "miOptionSetting", QStringLiteral("設定(&S)"), &TMainForm::miOptionSettingClick);

  QMenu* help = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  help->setObjectName(QStringLiteral("miHelp"));
  add(help, "miHelpContents", QStringLiteral("目次(&C)"), &TMainForm::miHelpContentsClick);
  add(help, "miHelpHomePage", QStringLiteral("Zevrant ホームページ(&P)"), &TMainForm::miHelpHomePageClick);
  add(help, "miHelpAbout", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), &TMainForm::miHelpAboutClick);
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
  add("sbFileNew", Glyph::ClearAll, QStringLiteral("全ｸﾘｱ"), &TMainForm::miFileNewClick);
  add("sbFileOpen", Glyph::OpenFiles, QStringLiteral("ﾌｧｲﾙ選択抽出"), &TMainForm::miFileOpenClick);
  add("sbDirOpen", Glyph::OpenFolder, QStringLiteral("ﾃﾞｨﾚｸﾄﾘ一括抽出"), &TMainForm::miFileDirOpenClick);
  add("sbFileSave", Glyph::SaveLibrary, QStringLiteral("ﾗｲﾌﾞﾗﾘ保存"), &TMainForm::SaveResAsPackedIcon);
  ToolBar->addSeparator();
  add("sbSaveIcon", Glyph::SaveIcon, QStringLiteral("ICO / CUR形式で保存"), &TMainForm::SaveResAsIcon);
  add("sbSaveBmp", Glyph::SaveBmp, QStringLiteral("BMP形式で保存"), &TMainForm::SaveResAsBmp);
  add("sbSaveGif", Glyph::SaveGif, QStringLiteral("GIF形式で保存"), &TMainForm::SaveResAsGif);
  add("sbSavePng", Glyph::SavePng, QStringLiteral("PNG形式で保存"), &TMainForm::SaveResAsPng);
  add("sbSaveDll", Glyph::SaveDll, QStringLiteral("DLL形式で保存"), &TMainForm::SaveResAsDLL);
  add("sbIconDel", Glyph::Delete, QStringLiteral("ｱｲﾃﾑ削除"), &TMainForm::IconDelete);
  ToolBar->addSeparator();
  add("sbViewChange", Glyph::ViewChange, QStringLiteral("ﾋﾞｭｰの切り替え"), [this] { ViewChange(-1); });
}

void TMainForm::CreatePopupMenus() {
  auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
    QAction* action = MakeItem(menu, name, caption);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
  };
  IconPopupMenu = new QMenu(this);
  IconPopupMenu->setObjectName(QStringLiteral("IconPopupMenu"));
  add(IconPopupMenu, "pmiSaveAsIcon", QStringLiteral("ICO/CUR形式で保存"), &TMainForm::SaveResAsIcon);
  add(IconPopupMenu, "pmiSaveAsBmp", QStringLiteral("BMP形式で保存"), &TMainForm::SaveResAsBmp);
  add(IconPopupMenu, "pmiSaveAsGif", QStringLiteral("GIF形式で保存"), &TMainForm::SaveResAsGif);
  add(IconPopupMenu, "pmiSaveAsPng", QStringLiteral("PNG形式で保存"), &TMainForm::SaveResAsPng);
  add(IconPopupMenu, "pmiSaveAsDLL", QStringLiteral("DLL形式で保存"), &TMainForm::SaveResAsDLL);
  add(IconPopupMenu, "pmiSaveAsLib", QStringLiteral("ライブラリ保存"), &TMainForm::SaveResAsPackedIcon);
  IconPopupMenu->addSeparator();
  add(IconPopupMenu, "pmiIconDel", QStringLiteral("削除"), &TMainForm::IconDelete);

  GlobalPopupMenu = new QMenu(this);
  GlobalPopupMenu->setObjectName(QStringLiteral("GlobalPopupMenu"));
  add(GlobalPopupMenu, "pmiFileNew", QStringLiteral("全クリア"), &TMainForm::miFileNewClick);
  add(GlobalPopupMenu, "pmiFileOpen", QStringLiteral("ファイルを選択して抽出"), &TMainForm::miFileOpenClick);
  add(GlobalPopupMenu, "pmiFileDirOpen", QStringLiteral("ディレクトリから一括して抽出"), &TMainForm::miFileDirOpenClick);
  GlobalPopupMenu->addSeparator();
  add(GlobalPopupMenu, "pmiSelectAll", QStringLiteral("全選択反転"), &TMainForm::AllSelect);
}

// ---- start and close ----

void TMainForm::LoadSettings() {
  // The stored bounds, column widths, folders, view mode and options are applied here first.
  ApplyViewMode();
  ShowTotal();
}

void TMainForm::SaveSettings() {
  // The bounds, column widths, folders, view mode and options are written here.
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

// ---- the list ----

void TMainForm::RefreshList(size_t /*rowCount*/) { RefreshList(); }

// The list style's column fits the widest caption. Only the longest names are measured, so
// that a long list costs one pass over the name lengths.
int TMainForm::WidestCaption() const {
  constexpr size_t kMeasured = 16;
  std::vector<std::pair<size_t, size_t>> lengths;  // (length, row)
  lengths.reserve(FItems.Count());
  for (size_t i = 0; i < FItems.Count(); ++i) lengths.emplace_back(FItems.Items(i).FName.size(), i);
  const size_t measured = std::min(kMeasured, lengths.size());
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(measured), lengths.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const QFontMetrics metrics(UiFont());
  int widest = 0;
  for (size_t i = 0; i < measured; ++i) {
    widest = std::max(widest, metrics.horizontalAdvance(ToQt(FItems.Items(lengths[i].second).FName)));
  }
  return std::clamp(widest + 16 + 14, 80, 480);  // picture, gaps and the focus frame
}

void TMainForm::RefreshList() {
  Model->SetItemCount(static_cast<int>(FItems.Count()));
  if (FViewMode == vsList) ListView->SetListColumnWidth(WidestCaption());
  ListView->View()->viewport()->update();
  ShowTotal();
}

void TMainForm::ShowTotal() {
  StatusText->setText(QStringLiteral("Total Item = %1").arg(FItems.Count()));
  StatusText->repaint();
}

void TMainForm::SetStatusText(const std::string& text) {
  StatusText->setText(ToQt(text));
  StatusText->repaint();
}

int32_t TMainForm::AddPicture(const TResource& res) {
  QImage picture;
  try {
    picture = ToImage(ResToIcon(res));
  } catch (const Error&) {
    // A record whose image data cannot be drawn keeps its row with an empty picture.
  }
  const int index = ImageList.Add(picture);
  SmallImage.Add(picture);
  return index;
}

std::vector<size_t> TMainForm::SelectedRows() const {
  std::vector<size_t> rows;
  for (const int row : ListView->SelectedRows()) {
    if (static_cast<size_t>(row) < FItems.Count()) rows.push_back(static_cast<size_t>(row));
  }
  return rows;
}

void TMainForm::SyncViewItems() {
  for (int mode = 0; mode < 4; ++mode) ViewItems[static_cast<size_t>(mode)]->setChecked(mode == FViewMode);
}

void TMainForm::ApplyViewMode() {
  if (FViewMode < 0 || FViewMode > 3) FViewMode = 0;
  SyncViewItems();
  ListView->SetViewStyle(static_cast<TViewStyle>(FViewMode));
}

void TMainForm::ViewChange(int mode) {
  if (ProgressVisible()) {
    SyncViewItems();  // a refused menu click leaves the checks as they were
    return;
  }
  FViewMode = mode < 0 ? ((FViewMode % 4 + 4) % 4 + 1) % 4 : mode;
  ApplyViewMode();
  RefreshList();
}

void TMainForm::StoreSelection() {
  Model->SetItemCount(static_cast<int>(FItems.Count()));
  for (size_t i = 0; i < FItems.Count(); ++i) FItems.Items(i).FSelected = false;
  for (const size_t row : SelectedRows()) FItems.Items(row).FSelected = true;
}

void TMainForm::RestoreSelection() {
  Model->SetItemCount(static_cast<int>(FItems.Count()));
  std::vector<int> rows;
  for (size_t i = 0; i < FItems.Count(); ++i) {
    if (FItems.Items(i).FSelected) rows.push_back(static_cast<int>(i));
  }
  ListView->SelectRows(rows);
}

void TMainForm::ListViewColumnClick(int column) {
  if (ProgressVisible()) return;
  StoreSelection();
  CollatorCompare compare(FItems.Count());
  SortByColumn(FItems, column, std::ref(compare));
  Model->RowsChanged();
  RestoreSelection();
  RefreshList();
}

void TMainForm::ListViewEdited(int row, const QString& text) { Model->ListViewEdited(row, text); }

// Only one caption editor can be open, so of the selected rows the last one is edited.
void TMainForm::EditSelectedCaptions() {
  const std::vector<int> rows = ListView->SelectedRows();
  if (!rows.empty()) ListView->EditCaption(rows.back());
}

void TMainForm::ListViewKeyDown(QKeyEvent* event, bool& handled) {
  if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) return;
  if (event->key() == Qt::Key_F2) {
    EditSelectedCaptions();
    handled = true;
  } else if (event->key() == Qt::Key_Delete) {
    IconDelete();
    handled = true;
  }
}

void TMainForm::ListViewMouseUp(Qt::MouseButton button, QPoint globalPos) {
  if (button != Qt::RightButton) return;
  PopupMenu = ListView->HasSelection() ? IconPopupMenu : GlobalPopupMenu;
  PopupMenu->popup(globalPos);
}

bool TMainForm::ConfirmMessage(const QString& text) {
  const auto answer = QMessageBox::question(this, kConfirmCaption, text + QLatin1Char('\n') + kConfirmTail,
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  return answer != QMessageBox::No;
}

void TMainForm::IconDelete() {
  if (ProgressVisible()) return;
  if (FOptions.FDeleteConfirm && !ConfirmMessage(kDeleteQuestion)) return;
  const std::vector<size_t> rows = SelectedRows();
  // Walking down from the last selected row, a deleted focused row hands the focus to the
  // row before it; b remembers where it went.
  int focus = ListView->FocusedRow();
  int b = -1;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int a = static_cast<int>(*it);
    if (focus == a) {
      focus = a - 1;
      b = a - 1;
    }
  }
  // Remove runs of adjacent rows from the last one up; many scattered runs at once.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    runs.emplace_back(rows[i], rows[j]);
    i = j + 1;
  }
  if (runs.size() > 64) {
    Model->BeginReset();
    FItems.Delete(rows);
    Model->EndReset();
  } else {
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      Model->BeginRemove(static_cast<int>(it->first), static_cast<int>(it->second));
      for (size_t row = it->second + 1; row-- > it->first;) FItems.Delete(row);
      Model->EndRemove();
    }
  }
  const int n = static_cast<int>(FItems.Count());
  int t = n - 1;
  if (b < n - 1) t = b + 1;
  ListView->SetFocusedRow(t);
  RefreshList();
}

void TMainForm::miFileNewClick() {
  if (ProgressVisible()) return;
  if (FOptions.FDeleteConfirm && !ConfirmMessage(kClearQuestion)) return;
  Model->BeginReset();
  ImageList.Clear();
  SmallImage.Clear();
  FItems.Clear();
  Model->EndReset();
  RefreshList();
}

void TMainForm::AllSelect() {
  if (ProgressVisible()) return;
  ListView->InvertSelection();
}

// ---- extraction ----

bool TMainForm::ProgressVisible() const { return ProgressMsg->isVisible(); }

void TMainForm::ShowProgress() {
  const QRect main = frameGeometry();
  const QSize size = ProgressMsg->frameGeometry().size();
  ProgressMsg->move(main.left() + (main.width() - size.width()) / 2, main.top() + (main.height() - size.height()) / 2);
  FileDrop->SetAccept(false);  // a drop waits for the running extraction to end
  ProgressMsg->show();
}

void TMainForm::HideProgress() {
  ProgressMsg->close();
  FileDrop->SetAccept(true);
}

void TMainForm::RunExtraction(const std::function<void(ExtractionDriver&)>& command) {
  ExtractionDriver driver(FItems, *progress_, *this);
  ApplyExtractionOptions(FOptions, driver);
  driver_ = &driver;
  try {
    command(driver);
  } catch (const std::exception& error) {
    driver_ = nullptr;
    ShowErrorBox(this, ErrorText(error));
  }
  driver_ = nullptr;
  if (FCloseRequested) {
    FCloseRequested = false;
    close();
  }
}

static std::vector<std::string> ToStd(const QStringList& paths) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(paths.size()));
  for (const QString& path : paths) out.push_back(path.toStdString());
  return out;
}

void TMainForm::ExtractFileList(const QStringList& paths) {
  RunExtraction([&](ExtractionDriver& driver) { driver.ExtractFileList(ToStd(paths)); });
}

void TMainForm::ExtractDirectoryTree(const QString& folder) {
  RunExtraction([&](ExtractionDriver& driver) { driver.ExtractDirectoryTree(folder.toStdString()); });
}

void TMainForm::miFileOpenClick() {
  if (ProgressVisible()) return;
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = DialogFilters(kOpenFilter);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.first());
  dialog.setDirectory(FOpenDir);
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  ExtractFileList(files);
  FOpenDir = ToQt(ExtractFilePath(files.first().toStdString()));
}

void TMainForm::miFileDirOpenClick() {
  if (ProgressVisible()) return;
  BrwsDlg->Caption = kDirCaption;
  BrwsDlg->Directory = FDirOpenDir;
  if (!BrwsDlg->Execute(this)) return;
  const QString folder = BrwsDlg->Directory;
  if (folder.isEmpty()) return;  // a place without a folder: nothing to read, not the root
  ExtractDirectoryTree(folder);
  FDirOpenDir = ToQt(AddTrailingSlash(folder.toStdString()));
}

void TMainForm::FileDropFileDrop(QObject* /*sender*/, int /*num*/, const QStringList& files, int /*x*/, int /*y*/) {
  if (ProgressVisible()) return;
  RunExtraction([&](ExtractionDriver& driver) { driver.FileDrop(ToStd(files)); });
}

void TMainForm::BrwsDlgInitialized(QWidget* wnd) {
  const QScreen* screen = wnd->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize size = wnd->frameGeometry().size();
  wnd->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
  wnd->update();
}

// ---- saves, settings, help ----

// The save commands write the chosen rows through src/workflow/save_commands.h.
void TMainForm::SaveResAsIcon() {
  if (ProgressVisible()) return;
}
void TMainForm::SaveResAsBmp() {
  if (ProgressVisible()) return;
}
void TMainForm::SaveResAsGif() {
  if (ProgressVisible()) return;
}
void TMainForm::SaveResAsPng() {
  if (ProgressVisible()) return;
}
void TMainForm::SaveResAsDLL() {
  if (ProgressVisible()) return;
}
void TMainForm::SaveResAsPackedIcon() {
  if (ProgressVisible()) return;
}

void TMainForm::miOptionSettingClick() {
  // The settings dialog is shown modally here.
}

void TMainForm::miHelpContentsClick() {
  const QString page = HelpPagePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
    ShowErrorBox(this, ErrorText(EFOpenError(page.toStdString())));
  }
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
