// The main window's save commands: the folder browser or save-file dialog, the overwrite
// question, and the workflow writing the chosen rows.
#include <QFileDialog>

#include "app/browse_dialog.h"
#include "app/error_box.h"
#include "app/file_filters.h"
#include "app/main_form.h"
#include "app/qt_strings.h"
#include "app/setting_dlg.h"
#include "platform/errors.h"
#include "resource/file_names.h"
#include "resource/res_image.h"
#include "workflow/overwrite_check.h"
#include "workflow/save_commands.h"

namespace pictrove {

namespace {

const char* const kRowsWithoutGif =
    QT_TRANSLATE_NOOP("pictrove::TMainForm", "2 色の画像は GIF にできないため、%1 個の項目を保存しませんでした（最初の項目：%2）");
const char* const kLibraryLimit =
    QT_TRANSLATE_NOOP("pictrove::TMainForm", "ライブラリに入れられる画像は %1 個までです（選んだ項目：%2 個）");

}  // namespace

// The overwrite question, when the option is on and the command would replace a file.
bool TMainForm::ConfirmOverwrite(TSaveCommand command, const std::vector<size_t>& selected, const std::string& target) {
  if (!AsksBeforeOverwrite(FOptions.FOverWriteConfirm, command, FItems, selected, target)) return true;
  return Dialogs->AskYesNo(this, WorkflowText(kOverwriteCaption), WorkflowText(kOverwriteText));
}

// Writes the rows; an error ends the command at the failing row, and the files written before
// it stay. False when the command ended so.
bool TMainForm::RunSave(TSaveCommand command, const std::vector<size_t>& selected, const std::string& target) {
  try {
    RunSaveCommand(command, FItems, selected, target, SettingDlg->BackColor(), FOptions.FTransparentExport);
    return true;
  } catch (const std::exception& error) {
    QString text = ErrorText(error);
    // The range error of a library too large for its 16-bit count says what the bound is.
    const size_t rows = selected.empty() ? FItems.Count() : selected.size();
    if (command == TSaveCommand::Library && dynamic_cast<const ERangeError*>(&error) != nullptr &&
        rows > kMaxLibraryImages) {
      text += QLatin1Char('\n') + tr(kLibraryLimit).arg(kMaxLibraryImages).arg(rows);
    }
    Dialogs->ShowError(this, text);
    return false;
  }
}

// One file per selected row, into a folder chosen in the folder browser. The folder is
// remembered as soon as it is chosen, whatever happens next.
void TMainForm::SaveRowsToFolder(TSaveCommand command) {
  if (ProgressVisible()) return;
  const std::vector<size_t> selected = SelectedRows();
  if (selected.empty()) return;
  const TSaveCommandInfo& info = SaveCommandInfo(command);
  QString& remembered = RememberedFolder(info.FFolder);
  BrwsDlg->Caption = WorkflowText(info.FCaption);
  BrwsDlg->Directory = remembered;
  if (!Dialogs->BrowseFolder(*BrwsDlg, this)) return;
  if (BrwsDlg->Directory.isEmpty()) return;  // a place without a folder: nowhere to write
  const std::string folder = FolderToRemember(command, BrwsDlg->Directory.toStdString());
  remembered = ToQt(folder);
  if (!ConfirmOverwrite(command, selected, folder)) return;
  if (!RunSave(command, selected, folder) || command != TSaveCommand::Gif) return;
  // A row left out is said, so that a save of fewer files than rows is not taken for success.
  const std::vector<size_t> left = RowsWithoutGif(FItems, selected, FOptions.FTransparentExport);
  if (left.empty()) return;
  ShowStatus(tr(kRowsWithoutGif).arg(left.size()).arg(ToQt(FItems.Items(left.front()).FName)));
}

// One output for the selected rows, or for every row when none is, under a name chosen in
// the save-file dialog. The folder is remembered once the output is written.
void TMainForm::SaveRowsToFile(TSaveCommand command) {
  if (ProgressVisible()) return;
  const TSaveCommandInfo& info = SaveCommandInfo(command);
  QString& remembered = RememberedFolder(info.FFolder);
  const std::vector<size_t> selected = SelectedRows();
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  // The dialog asks before an existing name is chosen only where that name is the one written
  // and the option is on; otherwise the command asks about the files it really writes.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(info.FDialogAsksOverwrite && FOptions.FOverWriteConfirm));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = DialogFilters(ToQt(info.FFilter));
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.first());
  dialog.setDefaultSuffix(ToQt(info.FDefaultExt));
  dialog.setDirectory(remembered);
  const QStringList files = Dialogs->RunFileDialog(dialog);
  if (files.isEmpty() || files.first().isEmpty()) return;
  const std::string target = files.first().toStdString();
  if (!ConfirmOverwrite(command, selected, target)) return;
  if (RunSave(command, selected, target)) remembered = ToQt(FolderToRemember(command, target));
}

void TMainForm::SaveResAsIcon() { SaveRowsToFolder(TSaveCommand::Icon); }
void TMainForm::SaveResAsBmp() { SaveRowsToFolder(TSaveCommand::Bmp); }
void TMainForm::SaveResAsGif() { SaveRowsToFolder(TSaveCommand::Gif); }
void TMainForm::SaveResAsPng() { SaveRowsToFolder(TSaveCommand::Png); }

void TMainForm::SaveResAsDLL() {
  if (FItems.Count() == 0) return;
  SaveRowsToFile(TSaveCommand::Dll);
}

void TMainForm::SaveResAsPackedIcon() { SaveRowsToFile(TSaveCommand::Library); }

}  // namespace pictrove
