// The main window: the item list in four view styles, the menus, toolbar and popup menus that
// reach every command, the status line, the extraction commands with their progress dialog,
// drop target and folder browser, the six save commands, and the settings read at start and
// written at close. The rules of the commands live in src/workflow; this class holds the
// widgets and the wiring.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/dialog_provider.h"
#include "app/image_lists.h"
#include "workflow/extraction_hooks.h"
#include "workflow/human_pace.h"
#include "workflow/lv_item.h"
#include "workflow/option_values.h"
#include "workflow/save_command_info.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QToolBar;
class QToolButton;

namespace pictrove {

class ExtractionDriver;
class ParallelLoads;
class TAboutBox;
class TBrowseDialog;
class TFileDrop;
class TItemModel;
class TListView;
class TPreviewTip;
class TProgressMsg;
class TRowTransfer;
class TSettingDlg;
class TWarningsDialog;

class TMainForm : public QMainWindow, public IRowView {
  Q_OBJECT

 public:
  // Creates the window with its dialogs, all hidden: the about box, the progress dialog and
  // the settings dialog, whose options the commands read whenever they run.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Window state kept between runs by the settings.
  QString FOpenDir;
  QString FDirOpenDir;
  QString FIconSaveDir;
  QString FBmpSaveDir;
  QString FGifSaveDir;
  QString FPngSaveDir;
  QString FDllSaveDir;
  int32_t FViewMode = 0;  // 0 large icons, 1 small icons, 2 list, 3 details

  TSettingDlg* SettingDlg;
  TOptionValues& FOptions;  // the settings dialog's
  TLVItemList FItems;
  TPictureCache Pictures;  // what the two lists have made
  TImageList ImageList{32, Pictures};
  TImageList SmallImage{16, Pictures};

  TItemModel* Model;
  TListView* ListView;
  QLabel* StatusText;
  QToolButton* WarningsButton;              // in the status bar while the last command's warnings are kept
  TWarningsDialog* WarningsList = nullptr;  // made when first opened
  QToolBar* ToolBar;
  TProgressMsg* ProgressMsg;
  TAboutBox* AboutBox;
  TFileDrop* FileDrop;
  TBrowseDialog* BrwsDlg;
  QMenu* IconPopupMenu;
  QMenu* GlobalPopupMenu;
  QMenu* PopupMenu = nullptr;  // the popup the last right-button release chose
  TPreviewTip* Preview;        // a row's picture at its real size
  // The rows' files and picture for the clipboard and for drags, in a private folder of the run.
  std::unique_ptr<TRowTransfer> Transfer;
  std::array<QAction*, 4> ViewItems{};
  // Runs the dialogs of the commands; the real ones unless a test answers in their place.
  TDialogProvider* Dialogs;

  // Start and close: the stored state is read after every window exists, and written when
  // the window closes, after the rows are freed.
  void LoadSettings();
  void SaveSettings();

  // The list.
  void RefreshList();
  void ShowTotal();
  // After a command that passed over container members or ended a container early: the total
  // and the first warning in the status bar, and beside it a button that lists every warning.
  // The warnings are kept until the next extraction or until the list is cleared.
  void ShowWarnings(const std::vector<std::string>& warnings);
  void ShowWarningsList();
  void ShowModernOnlyFiles(size_t count);
  void ApplyViewMode();
  void StoreSelection();
  void RestoreSelection();
  void EditSelectedCaptions();
  bool ConfirmMessage(const QString& text);
  // The selected rows in list order.
  std::vector<size_t> SelectedRows() const;

  // The progress dialog around an extraction.
  void ShowProgress();
  void HideProgress();
  bool ProgressVisible() const;

  // Extraction with the progress dialog; an error that ends a command shows its text. Paths
  // are the system's bytes, shown with a replacement character where they are not UTF-8; the
  // names Qt's dialogs give are text and are passed on as UTF-8.
  void ExtractFileList(const std::vector<std::string>& paths);
  void ExtractFileList(const QStringList& paths);
  void ExtractDirectoryTree(const std::string& folder);
  // The program's arguments: one error box names the first that a drop would pass over in
  // silence (missing, or unreadable) and how many more there are; then all are read as a drop.
  void OpenArguments(const std::vector<std::string>& paths);

  // IRowView, for the extraction driver. The status line is repainted at most every 50 ms,
  // and at once at the end of a file list, a folder and the command.
  void RefreshList(size_t rowCount) override;
  void SetStatusText(const std::string& text) override;
  void ShowStatusNow() override;
  int32_t AddPicture(const TResource& res) override;

  // How often the status line and the progress counter are repainted and events processed
  // while an extraction runs (tests set 0 to see every text and process events at every check).
  void SetHumanPace(std::chrono::steady_clock::duration repaint, std::chrono::steady_clock::duration events);
  // Threads that read files ahead of an extraction; 1 reads each file when the driver reaches it.
  unsigned FReadJobs;

 public slots:
  void miFileNewClick();
  void miFileOpenClick();
  void miFileDirOpenClick();
  void miFileExitClick();
  void SaveResAsIcon();
  void SaveResAsBmp();
  void SaveResAsGif();
  void SaveResAsPng();
  void SaveResAsDLL();
  void SaveResAsPackedIcon();
  void IconDelete();
  // The selected rows to the clipboard: the first one's picture, and every one as a file.
  void IconCopy();
  void AllSelect();
  // A View menu item gives its mode; the toolbar button gives -1 for the next mode.
  void ViewChange(int mode);
  void miOptionSettingClick();
  void miHelpContentsClick();
  void miHelpHomePageClick();
  void miHelpAboutClick();
  void ListViewColumnClick(int column);
  // A new caption for row `row`: stored unless it is the shown name unchanged or a name the
  // rows refuse, which the status line then explains.
  void ListViewEdited(int row, const QString& text);
  void ListViewMouseUp(Qt::MouseButton button, QPoint globalPos);
  void FileDropFileDrop(QObject* sender, int num, const std::vector<std::string>& files, int x, int y);
  void BrwsDlgInitialized(QWidget* wnd);

 protected:
  void closeEvent(QCloseEvent* event) override;    // FormClose
  void resizeEvent(QResizeEvent* event) override;  // FormResize

 private:
  class ProgressLink;

  void CreateMenus();
  void CreateToolBar();
  void CreatePopupMenus();
  void ListViewKeyDown(QKeyEvent* event, bool& handled);
  void ListViewPreview(int row, QRect around);
  // The data of a copy or a drag of `rows`; none (and the error shown) when its files cannot
  // be written.
  std::unique_ptr<QMimeData> RowsMimeData(const std::vector<size_t>& rows);
  void FitColumns();
  int WidestCaption() const;
  void SyncViewItems();
  // A text of a command's own in the status line, at once.
  void ShowStatus(const QString& text);
  void RunExtraction(const std::function<void(ExtractionDriver&)>& command);
  void StopReadingAhead(std::unique_ptr<ParallelLoads> loads);
  QString& RememberedFolder(std::string TSettingsValues::*field);
  void SaveRowsToFolder(TSaveCommand command);
  void SaveRowsToFile(TSaveCommand command);
  bool ConfirmOverwrite(TSaveCommand command, const std::vector<size_t>& selected, const std::string& target);
  bool RunSave(TSaveCommand command, const std::vector<size_t>& selected, const std::string& target);

  std::unique_ptr<ProgressLink> progress_;
  TQtDialogProvider qtDialogs_;
  ExtractionDriver* driver_ = nullptr;  // the running extraction, if any
  PacedDisplay<std::string> statusDisplay_;
  QStringList warnings_;  // the last extraction's
  std::thread loadsStopper_;  // waits for the read-ahead of the last command to stop
  bool FCloseRequested = false;         // closed by the title bar during an extraction
};

}  // namespace pictrove
