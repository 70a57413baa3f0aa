// The item list view: one model shown in four styles. Large icons, small icons and the list
// are a list view over column 0; the details style is a tree view with the five columns. Both
// share one selection, which always holds whole rows, so switching styles keeps it.
#pragma once

#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <vector>

#include "app/item_model.h"

namespace pictrove {

enum TViewStyle : int { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

// A large-icon caption in at most two lines of `width`: broken between words, after "_" or
// before "(", inside a word only when no such break fits; the second line ends in an ellipsis
// when the name goes on.
QStringList CaptionLines(const QString& text, const QFont& font, int width);

class TListView : public QStackedWidget {
  Q_OBJECT

 public:
  TListView(TItemModel* model, QWidget* parent = nullptr);

  TItemModel* Model() const { return model_; }
  QItemSelectionModel* Selection() const { return selection_; }
  QListView* IconView() const { return iconView_; }
  QTreeView* ReportView() const { return reportView_; }
  // The view of the current style.
  QAbstractItemView* View() const;

  TViewStyle ViewStyle() const { return style_; }
  void SetViewStyle(TViewStyle style);

  // The width of a column of the list style, which fits its widest caption.
  void SetListColumnWidth(int width);

  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  // Widens `column` so that its header and each of `texts` show whole; a wider column stays as
  // it is.
  void WidenColumnToFit(int column, const QStringList& texts);
  // Width inside the frame and beside a vertical scroll bar, as the columns see it.
  int ClientWidth() const;

  // The selected rows in ascending order.
  std::vector<int> SelectedRows() const;
  bool HasSelection() const { return selection_->hasSelection(); }
  bool SeveralSelected() const;
  // Selects exactly the given rows (ascending).
  void SelectRows(const std::vector<int>& rows);
  void InvertSelection();

  // The focused row, -1 for none; focusing moves no selection.
  int FocusedRow() const;
  void SetFocusedRow(int row);

  // Opens the caption editor of `row`.
  void EditCaption(int row);

  // The details header's arrow on the column the rows were sorted by; new rows take it away,
  // as the list is then no longer in that order.
  void ShowSortArrow(int column, bool ascending);

 signals:
  void KeyDown(QKeyEvent* event, bool& handled);
  void MouseUp(Qt::MouseButton button, QPoint globalPos);
  void ContextMenuKey(QPoint globalPos);
  void ColumnClick(int column);
  // A row's picture is asked for: the mouse rests on the row, or Space is pressed on the
  // current row (which selects nothing). `around` is the place, in global coordinates, the
  // picture should show beside: the mouse pointer or the row.
  void PreviewRow(int row, QRect around);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(QAbstractItemView* view);

  TItemModel* model_;
  QItemSelectionModel* selection_;
  QListView* iconView_;
  QTreeView* reportView_;
  QAbstractItemDelegate* largeDelegate_;  // the icon view's delegates, one per style
  QAbstractItemDelegate* plainDelegate_;
  TViewStyle style_ = vsIcon;
  int listWidth_ = 140;
  int sortColumn_ = 0;  // the arrow's place and direction once the rows are sorted
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace pictrove
