// The main window's rows handed to other programs: copied to the clipboard, dragged out, and
// the picture shown at its real size.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/error_box.h"
#include "app/main_form.h"
#include "app/preview_tip.h"
#include "app/row_transfer.h"

namespace pictrove {

std::unique_ptr<QMimeData> TMainForm::RowsMimeData(const std::vector<size_t>& rows) {
  try {
    return Transfer->MimeData(FItems, rows);
  } catch (const std::exception& error) {
    Dialogs->ShowError(this, ErrorText(error));
    return nullptr;
  }
}

// Refused while an extraction runs, as the saves are.
void TMainForm::IconCopy() {
  if (ProgressVisible()) return;
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  if (std::unique_ptr<QMimeData> copied = RowsMimeData(rows)) QGuiApplication::clipboard()->setMimeData(copied.release());
}

void TMainForm::ListViewPreview(int row, QRect around) {
  if (row < 0 || static_cast<size_t>(row) >= FItems.Count()) return;
  Preview->ShowFor(*FItems.Items(static_cast<size_t>(row)).FResource, around);
}

}  // namespace pictrove
