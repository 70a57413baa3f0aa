// The main window's list commands: refresh, view modes, sorting, renaming, deleting, clearing
// and inverting the selection.
#include <QCollator>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <unordered_map>

#include "app/fonts.h"
#include "app/item_model.h"
#include "app/list_view.h"
#include "app/main_form.h"
#include "app/progress_msg.h"
#include "app/setting_dlg.h"
#include "app/qt_strings.h"
#include "app/warnings_dialog.h"
#include "workflow/extraction_driver.h"
#include "workflow/item_sort.h"

namespace pictrove {

namespace {

const char* const kDeleteQuestion =
    QT_TRANSLATE_NOOP("pictrove::TMainForm", "選択されたアイテムを削除します。");
const char* const kClearQuestion = QT_TRANSLATE_NOOP("pictrove::TMainForm", "全アイテムを削除します。");
const char* const kConfirmCaption = QT_TRANSLATE_NOOP("pictrove::TMainForm", "確認");
const char* const kConfirmTail = QT_TRANSLATE_NOOP("pictrove::TMainForm", "よろしいですか？");
const char* const kWarning = QT_TRANSLATE_NOOP("pictrove::TMainForm", "警告: %1");
const char* const kMoreWarnings = QT_TRANSLATE_NOOP("pictrove::TMainForm", "（ほか %1 件）");
const char* const kWarningsButton = QT_TRANSLATE_NOOP("pictrove::TMainForm", "警告の一覧（%1 件）...");
const char* const kModernOnlyFiles = QT_TRANSLATE_NOOP(
    "pictrove::TMainForm", "アイコンファイル %1 個は 256 ピクセルの画像で始まるため読めません（設定の「%2」の「%3」で読めます）");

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

void TMainForm::RefreshList(size_t /*rowCount*/) { RefreshList(); }

namespace {

// A name's width in units of a narrow character, reckoned from its UTF-8 bytes: a character of
// three or four bytes (Japanese, among others) counts as two.
size_t EstimatedWidth(const std::string& name) {
  size_t width = 0;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte & 0xC0) != 0x80) width += byte >= 0xE0 ? 2 : 1;
  }
  return width;
}

}  // namespace

// The list style's column fits the widest caption. Only the names of the largest estimated
// width are measured, so that a long list costs one pass over the names.
int TMainForm::WidestCaption() const {
  constexpr size_t kMeasured = 16;
  std::vector<std::pair<size_t, size_t>> lengths;  // (estimated width, row)
  lengths.reserve(FItems.Count());
  for (size_t i = 0; i < FItems.Count(); ++i) lengths.emplace_back(EstimatedWidth(FItems.Items(i).FName), i);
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
  statusDisplay_.Reset();  // a checking text not shown yet is out of date now
  StatusText->setText(ToQt(ExtractionDriver::TotalText(FItems.Count())));
  StatusText->setToolTip(QString());
  StatusText->repaint();
}

void TMainForm::ShowWarnings(const std::vector<std::string>& warnings) {
  warnings_.clear();
  for (const std::string& warning : warnings) warnings_ << ToQt(warning);
  WarningsButton->setText(tr(kWarningsButton).arg(warnings_.size()));
  WarningsButton->setVisible(!warnings_.isEmpty());
  if (WarningsList != nullptr) WarningsList->SetWarnings(warnings_);
  if (warnings.empty()) return;
  ShowTotal();
  QString text = StatusText->text() + QStringLiteral("  ") + tr(kWarning).arg(warnings_.front());
  if (warnings.size() > 1) text += QStringLiteral(" ") + tr(kMoreWarnings).arg(warnings.size() - 1);
  StatusText->setText(text);
  StatusText->repaint();
}

void TMainForm::ShowWarningsList() {
  if (WarningsList == nullptr) WarningsList = new TWarningsDialog(this);
  WarningsList->SetWarnings(warnings_);
  WarningsList->show();
  WarningsList->raise();
  WarningsList->activateWindow();
}

// Icon files that gave nothing without modern images, which would read them: said after the
// total (and the warnings), so that an empty list is not taken for files without icons.
void TMainForm::ShowModernOnlyFiles(size_t count) {
  if (count == 0) return;
  if (warnings_.isEmpty()) ShowTotal();
  const QString where = TSettingDlg::tr(kExtractMethodTab);
  const QString what = TSettingDlg::tr(kModernImages);
  const QString said = tr(kModernOnlyFiles).arg(count).arg(where, what);
  StatusText->setText(StatusText->text() + QStringLiteral("  ") + said);
  StatusText->setToolTip(said);  // the bar may be too narrow for the hint
  StatusText->repaint();
}

void TMainForm::SetStatusText(const std::string& text) { statusDisplay_.Set(text); }

void TMainForm::ShowStatus(const QString& text) {
  statusDisplay_.Reset();  // a text waiting to be shown is out of date now
  StatusText->setText(text);
}

void TMainForm::ShowStatusNow() { statusDisplay_.Flush(); }

void TMainForm::SetHumanPace(std::chrono::steady_clock::duration repaint, std::chrono::steady_clock::duration events) {
  statusDisplay_.SetInterval(repaint);
  ProgressMsg->SetPace(repaint, events);
}

// The pictures are made from the record when a view paints the row.
int32_t TMainForm::AddPicture(const TResource& /*res*/) {
  const int index = ImageList.Add();
  SmallImage.Add();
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
  ListView->ShowSortArrow(SortColumn, SortDirection > 0);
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
  return Dialogs->AskYesNo(this, tr(kConfirmCaption), text + QLatin1Char('\n') + tr(kConfirmTail));
}

void TMainForm::IconDelete() {
  if (ProgressVisible()) return;
  if (FOptions.FDeleteConfirm && !ConfirmMessage(tr(kDeleteQuestion))) return;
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
      FItems.Delete(it->first, it->second);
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
  if (FOptions.FDeleteConfirm && !ConfirmMessage(tr(kClearQuestion))) return;
  Model->BeginReset();
  ImageList.Clear();
  SmallImage.Clear();
  FItems.Clear();
  Model->EndReset();
  ShowWarnings({});
  RefreshList();
}

void TMainForm::AllSelect() {
  if (ProgressVisible()) return;
  ListView->InvertSelection();
}

}  // namespace pictrove
