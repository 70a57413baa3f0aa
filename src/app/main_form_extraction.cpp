// The main window's extraction commands: the open dialog, the folder browser, the drop, and
// the progress dialog the driver reports to.
#include <QFileDialog>
#include <memory>

#include "app/browse_dialog.h"
#include "app/error_box.h"
#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/main_form.h"
#include "app/progress_link.h"
#include "app/progress_msg.h"
#include "app/qt_strings.h"
#include "app/window_placement.h"
#include "platform/errors.h"
#include "resource/file_names.h"
#include "workflow/extraction_driver.h"
#include "workflow/parallel_loads.h"
#include "workflow/path_walk.h"

namespace pictrove {

namespace {

const QString kOpenFilter = QStringLiteral(
    "All Files (*.*)|*.*|Executable File (*.EXE;*.DLL)|*.EXE;*.DLL|Icon (*.ICO)|*.ICO|Cursor (*.CUR)|*.CUR");
const char* const kDirCaption =
    QT_TRANSLATE_NOOP("pictrove::TMainForm", "一括抽出するディレクトリの選択");
const char* const kMoreArguments = QT_TRANSLATE_NOOP("pictrove::TMainForm", "（ほか %1 件）");

}  // namespace

bool TMainForm::ProgressVisible() const { return ProgressMsg->isVisible(); }

void TMainForm::ShowProgress() {
  CentreOver(*ProgressMsg, *this);
  FileDrop->SetAccept(false);  // a drop waits for the running extraction to end
  ProgressMsg->show();
}

void TMainForm::HideProgress() {
  ProgressMsg->close();
  FileDrop->SetAccept(true);
}

// Files are read ahead on other threads, planned by the same command run by a driver that reads
// nothing; the rows, names, texts, errors and their order stay those of a one-by-one run. The
// window's thread reads no file itself: it makes rows and keeps the window live.
void TMainForm::RunExtraction(const std::function<void(ExtractionDriver&)>& command) {
  ExtractionDriver driver(FItems, *progress_, *this);
  ApplyExtractionOptions(FOptions, driver);
  std::unique_ptr<ParallelLoads> loads;
  if (FReadJobs > 1) {
    loads = std::make_unique<ParallelLoads>(FReadJobs, driver.Settings(), /*driverReads=*/false);
    loads->Plan(command);
    driver.Loads = loads.get();
  }
  // A failure in one file shows its box at once, naming the file; the command ends there
  // unless the user skips the file.
  bool errorShown = false;
  driver.OnFileError = [this, &errorShown](const std::string& path, const std::exception& error) {
    // The progress dialog stays above other windows: it steps aside for the box.
    const bool progress = ProgressMsg->isVisible();
    ProgressMsg->hide();
    if (Dialogs->AskSkipFile(this, ErrorText(error, path))) {
      if (progress) ProgressMsg->show();
      return true;
    }
    errorShown = true;
    return false;
  };
  // Container members passed over, containers ended early: told once the command is over.
  std::vector<std::string> warnings;
  driver.OnWarning = [&warnings](const std::string& source, const std::string& reason) {
    warnings.push_back(source + ": " + reason);
  };
  driver_ = &driver;
  try {
    command(driver);
  } catch (const std::exception& error) {
    StopReadingAhead(std::move(loads));  // no file is read while the error box shows
    if (!errorShown) Dialogs->ShowError(this, ErrorText(error));
  }
  StopReadingAhead(std::move(loads));
  driver_ = nullptr;
  ShowWarnings(warnings);
  ShowModernOnlyFiles(driver.FModernOnlyFiles);
  if (FCloseRequested) {
    FCloseRequested = false;
    close();
  }
}

// A worker may be inside a file when the command ends, cancelled or not; it stops at its next
// cancel check, which is waited for on a thread of its own, so that the window answers at once.
void TMainForm::StopReadingAhead(std::unique_ptr<ParallelLoads> loads) {
  if (!loads) return;
  if (loadsStopper_.joinable()) loadsStopper_.join();
  loadsStopper_ = std::thread([stopping = std::move(loads)]() mutable { stopping.reset(); });
}

// The commands hold their own copy of the names: the planning walk of a read-ahead may still be
// running them on its thread after the command has returned here.
void TMainForm::ExtractFileList(const std::vector<std::string>& paths) {
  RunExtraction([paths](ExtractionDriver& driver) { driver.ExtractFileList(paths); });
}

void TMainForm::ExtractFileList(const QStringList& paths) {
  std::vector<std::string> bytes;
  bytes.reserve(static_cast<size_t>(paths.size()));
  for (const QString& path : paths) bytes.push_back(path.toStdString());
  ExtractFileList(bytes);
}

void TMainForm::ExtractDirectoryTree(const std::string& folder) {
  RunExtraction([folder](ExtractionDriver& driver) { driver.ExtractDirectoryTree(folder); });
}

void TMainForm::OpenArguments(const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, std::string>> unread;  // path, reason
  for (const std::string& path : paths) {
    if (std::string reason = SilentlyPassedOverReason(path); !reason.empty()) unread.emplace_back(path, reason);
  }
  if (!unread.empty()) {
    QString text = ErrorText(EFOpenError(unread.front().first, unread.front().second));
    if (unread.size() > 1) text += QLatin1Char('\n') + tr(kMoreArguments).arg(unread.size() - 1);
    Dialogs->ShowError(this, text);
  }
  FileDropFileDrop(nullptr, static_cast<int>(paths.size()), paths, 0, 0);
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
  const QStringList files = Dialogs->RunFileDialog(dialog);
  if (files.isEmpty()) return;
  // Remembered before the extraction, which may end with the window closed and the settings
  // written.
  FOpenDir = ToQt(ExtractFilePath(files.first().toStdString()));
  ExtractFileList(files);
}

void TMainForm::miFileDirOpenClick() {
  if (ProgressVisible()) return;
  BrwsDlg->Caption = tr(kDirCaption);
  BrwsDlg->Directory = FDirOpenDir;
  if (!Dialogs->BrowseFolder(*BrwsDlg, this)) return;
  const std::string folder = BrwsDlg->Directory.toStdString();
  if (folder.empty()) return;  // a place without a folder: nothing to read, not the root
  FDirOpenDir = ToQt(AddTrailingSlash(folder));  // before, as for the open command
  ExtractDirectoryTree(folder);
}

void TMainForm::FileDropFileDrop(QObject* /*sender*/, int /*num*/, const std::vector<std::string>& files, int /*x*/,
                                 int /*y*/) {
  if (ProgressVisible()) return;
  RunExtraction([files](ExtractionDriver& driver) { driver.FileDrop(files); });
}

void TMainForm::BrwsDlgInitialized(QWidget* wnd) {
  CentreOnScreen(*wnd);
  wnd->update();
}

}  // namespace pictrove
