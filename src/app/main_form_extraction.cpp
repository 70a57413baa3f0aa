// The main window's extraction commands: the open dialog, the folder browser, the drop, and
// the progress dialog the driver reports to.
#include <QFileDialog>
#include <QScreen>

#include "app/browse_dialog.h"
#include "app/error_box.h"
#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/main_form.h"
#include "app/progress_link.h"
#include "app/progress_msg.h"
#include "app/qt_strings.h"
#include "resource/file_names.h"
#include "workflow/extraction_driver.h"

namespace pictrove {

namespace {

const QString kOpenFilter = QStringLiteral(
    "All Files (*.*)|*.*|Executable File (*.EXE;*.DLL)|*.EXE;*.DLL|Icon (*.ICO)|*.ICO|Cursor (*.CUR)|*.CUR");
const QString kDirCaption = QStringLiteral("一括抽出するディレクトリの選択");

}  // namespace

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
  // The error still ends the command; the box names the file it came from.
  std::string failedFile;
  driver.OnFileError = [&failedFile](const std::string& path, const std::exception&) {
    failedFile = path;
    return false;
  };
  driver_ = &driver;
  try {
    command(driver);
  } catch (const std::exception& error) {
    Dialogs->ShowError(this, ErrorText(error, failedFile));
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
  const QStringList files = Dialogs->RunFileDialog(dialog);
  if (files.isEmpty()) return;
  // Remembered before the extraction, which may end with the window closed and the settings
  // written.
  FOpenDir = ToQt(ExtractFilePath(files.first().toStdString()));
  ExtractFileList(files);
}

void TMainForm::miFileDirOpenClick() {
  if (ProgressVisible()) return;
  BrwsDlg->Caption = kDirCaption;
  BrwsDlg->Directory = FDirOpenDir;
  if (!Dialogs->BrowseFolder(*BrwsDlg, this)) return;
  const QString folder = BrwsDlg->Directory;
  if (folder.isEmpty()) return;  // a place without a folder: nothing to read, not the root
  FDirOpenDir = ToQt(AddTrailingSlash(folder.toStdString()));  // before, as for the open command
  ExtractDirectoryTree(folder);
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

}  // namespace pictrove
