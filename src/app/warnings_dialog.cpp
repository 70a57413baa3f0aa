/*
 * A modeless dialog that shows one warning per row, with the Copy button and the copy shortcut in
 * the list both going through Copy and CopiedText. SetWarnings replaces the whole list and writes
 * the count into the title, so one dialog can be filled again for each extraction. The event
 * filter is installed on the list itself and catches the copy key before QListWidget handles it.
 */
#include "app/warnings_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fonts.h"

namespace pictrove {

TWarningsDialog::TWarningsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WarningsDialog"));
  setFont(UiFont());
  setModal(false);

  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("WarningsList"));
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List->setTextElideMode(Qt::ElideNone);  // a long path scrolls rather than losing its middle
  List->setUniformItemSizes(true);         // thousands of warnings lay out at once
  List->installEventFilter(this);  // Ctrl+C copies the selected lines, not the current one

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
  QPushButton* copyButton = buttons->addButton(tr("コピー(&C)"), QDialogButtonBox::ActionRole);
  copyButton->setObjectName(QStringLiteral("CopyButton"));
  // Not auto-default, so pressing Enter while the button has focus does not copy.
  copyButton->setAutoDefault(false);
  connect(copyButton, &QPushButton::clicked, this, &TWarningsDialog::Copy);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  layout->addWidget(buttons);
  resize(640, 320);
}

bool TWarningsDialog::eventFilter(QObject* watched, QEvent* event) {
  // Comparing the key event with QKeySequence::Copy matches the platform's copy keys, which is
  // Ctrl+C on Linux.
  if (watched == List && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event) == QKeySequence::Copy) {
    Copy();
    // Returning true stops the list from running its own copy, which would take only the current
    // item.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TWarningsDialog::SetWarnings(const QStringList& warnings) {
  List->clear();
  List->addItems(warnings);
  setWindowTitle(tr("警告（%1 件）").arg(warnings.size()));
}

QString TWarningsDialog::CopiedText() const {
  QStringList lines;
  // The rows are walked in list order, so the copied lines keep the list's order whatever order
  // they were selected in.
  for (int row = 0; row < List->count(); ++row) {
    if (List->item(row)->isSelected()) lines << List->item(row)->text();
  }
  // With nothing selected, every row is copied; an empty list gives an empty string.
  if (lines.isEmpty()) {
    for (int row = 0; row < List->count(); ++row) lines << List->item(row)->text();
  }
  return lines.join(QLatin1Char('\n'));
}

void TWarningsDialog::Copy() const { QGuiApplication::clipboard()->setText(CopiedText()); }

}  // namespace pictrove
