#include "app/list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <memory>

#include "app/fonts.h"

namespace pictrove {

namespace {

// A selection that always takes whole rows, whichever view made it.
class RowSelection : public QItemSelectionModel {
 public:
  using QItemSelectionModel::QItemSelectionModel;
  using QItemSelectionModel::select;
  void select(const QItemSelection& selection, SelectionFlags command) override {
    QItemSelectionModel::select(selection, command | (command == NoUpdate ? NoUpdate : Rows));
  }
};

// Small icons and the list: every item takes its grid cell, whatever its caption's length (the
// view would otherwise size every item like its last one).
class GridCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QListView*>(option.widget);
    return view != nullptr && view->gridSize().isValid() ? view->gridSize() : QStyledItemDelegate::sizeHint(option, index);
  }
};

// Large icons: the picture above its caption, which is centred and wraps onto a second line
// before it is cut with an ellipsis. A caption breaks between words, after "_" or before "(",
// as "shell32" over "(12)", and inside a word only when no such break fits.
class LargeIconDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QRect cell = CellOf(opt);
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const QRect iconRect(cell.center().x() - 15, cell.top(), 32, 32);
    opt.icon.paint(painter, iconRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);

    const QFontMetrics metrics(opt.font);
    const QStringList lines = CaptionLines(opt.text, opt.font, cell.width() - 4);
    int textWidth = 0;
    for (const QString& line : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const QRect textRect(cell.center().x() - textWidth / 2 - 2, CaptionTop(cell), textWidth + 5,
                         metrics.height() * static_cast<int>(lines.size()) + 1);
    painter->save();
    if (selected) painter->fillRect(textRect, opt.palette.brush(QPalette::Highlight));
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    int y = textRect.top();
    for (const QString& line : lines) {
      painter->drawText(QRect(cell.left(), y, cell.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
      y += metrics.height();
    }
    if ((opt.state & QStyle::State_HasFocus) != 0) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(opt);
      focus.rect = textRect;
      focus.state |= QStyle::State_KeyboardFocusChange;
      const QWidget* widget = opt.widget;
      QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }

  // The editor covers the whole caption, both lines of a long one.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QRect cell = CellOf(opt);
    const auto lines = static_cast<int>(CaptionLines(opt.text, opt.font, cell.width() - 4).size());
    const int top = CaptionTop(cell) - 2;
    editor->setGeometry(cell.left(), top, cell.width(), std::max(1, lines) * QFontMetrics(opt.font).height() + 6);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const auto* view = qobject_cast<const QListView*>(option.widget);
    return view != nullptr ? view->gridSize() : QSize(76, 70);
  }

 private:
  // The grid cell of the item, whatever width the view gave it, less a margin.
  static QRect CellOf(const QStyleOptionViewItem& option) {
    const int width = option.widget != nullptr ? qobject_cast<const QListView*>(option.widget)->gridSize().width() : 76;
    return QRect(option.rect.left(), option.rect.top(), width, option.rect.height()).adjusted(2, 4, -2, -2);
  }

  // The caption's first line, below the picture.
  static int CaptionTop(const QRect& cell) { return cell.top() + 32 + 4; }
};

constexpr int kDefaultWidths[] = {100, 70, 70, 70, 600};

// The head of `text` that fits `width` when broken at `at`, spaces at the break left out.
QString HeadAt(const QString& text, qsizetype at) {
  qsizetype end = at;
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

// The list is white whatever the desktop theme; its text and selection colours come from a light
// palette to match, so that a dark theme's light text does not vanish on the white.
QPalette WhiteListPalette(QPalette palette) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette light = fusion != nullptr ? fusion->standardPalette() : QPalette(Qt::lightGray);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::white);
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::AlternateBase, QPalette::Highlight, QPalette::HighlightedText}) {
      palette.setColor(group, role, light.color(group, role));
    }
  }
  return palette;
}

}  // namespace

QStringList CaptionLines(const QString& text, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(text) <= width) return {text};
  // The last break that leaves a head which fits: a line break between words (and between
  // the characters of Japanese text), before "(", or after "_", which joins the words of many
  // file names. Where the rest is then too long for the second line but a break inside a word
  // shows the whole caption, as "cursors_and" over "_icons(0)", that break is taken instead,
  // so that the row's number stays in sight.
  std::vector<qsizetype> breaks;
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  for (qsizetype next = lines.toNextBoundary(); next > 0 && next < text.size(); next = lines.toNextBoundary()) {
    breaks.push_back(next);
  }
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('(') || text.at(i - 1) == QLatin1Char('_')) breaks.push_back(i);
  }
  std::sort(breaks.begin(), breaks.end());
  qsizetype at = 0;
  for (const qsizetype next : breaks) {
    const QString head = HeadAt(text, next);
    if (head.isEmpty()) continue;
    if (metrics.horizontalAdvance(head) > width) break;
    at = next;
  }
  const auto restFits = [&](qsizetype from) { return metrics.horizontalAdvance(text.mid(from)) <= width; };
  if (at == 0 || !restFits(at)) {
    // The longest head that fits, found by halving.
    qsizetype low = 1;
    qsizetype high = text.size();
    while (low < high) {
      const qsizetype middle = (low + high + 1) / 2;
      if (metrics.horizontalAdvance(text.left(middle)) <= width) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    if (at == 0 || restFits(low)) at = low;
  }
  return {HeadAt(text, at), metrics.elidedText(text.mid(at), Qt::ElideRight, width)};
}

TListView::TListView(TItemModel* model, QWidget* parent)
    : QStackedWidget(parent),
      model_(model),
      selection_(new RowSelection(model, this)),
      iconView_(new QListView(this)),
      reportView_(new QTreeView(this)),
      largeDelegate_(new LargeIconDelegate(iconView_)),
      plainDelegate_(new GridCellDelegate(iconView_)) {
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_), static_cast<QAbstractItemView*>(reportView_)}) {
    view->setModel(model);
    view->setSelectionModel(selection_);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // F2 is handled by the window; a click on a selected caption starts editing as well.
    view->setEditTriggers(QAbstractItemView::SelectedClicked);
    // Names need no shaping of their letters; laying out a page of them without it keeps the
    // scroll quick.
    QFont font = UiFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    view->setFont(font);
    view->setPalette(WhiteListPalette(view->palette()));
    // Rows are dragged out as files and pictures (the model makes the data); nothing is
    // dropped on the rows themselves, and a drag never moves them.
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    Watch(view);
    addWidget(view);
  }
  iconView_->setModelColumn(0);
  iconView_->setUniformItemSizes(true);
  iconView_->setResizeMode(QListView::Adjust);
  iconView_->setMovement(QListView::Static);
  iconView_->setWrapping(true);
  iconView_->setWordWrap(true);
  iconView_->setTextElideMode(Qt::ElideRight);

  reportView_->setRootIsDecorated(false);
  reportView_->setItemsExpandable(false);
  reportView_->setUniformRowHeights(true);
  reportView_->setAllColumnsShowFocus(true);
  reportView_->setIconSize(QSize(16, 16));
  reportView_->setSortingEnabled(false);
  QHeaderView* header = reportView_->header();
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setFont(UiFont());
  for (int column = 0; column < 5; ++column) header->resizeSection(column, kDefaultWidths[column]);
  header->setSortIndicatorShown(false);
  // The header turns its arrow on every click; it shows only what the window sorted.
  connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
    emit ColumnClick(column);
    header->setSortIndicator(sortColumn_, sortOrder_);
  });
  connect(model, &QAbstractItemModel::rowsInserted, header, [header] { header->setSortIndicatorShown(false); });
  SetViewStyle(vsIcon);
}

QAbstractItemView* TListView::View() const {
  if (style_ == vsReport) return reportView_;
  return iconView_;
}

void TListView::SetViewStyle(TViewStyle style) {
  style_ = style;
  QAbstractItemView* previous = qobject_cast<QAbstractItemView*>(currentWidget());
  const bool hadFocus = previous != nullptr && previous->hasFocus();
  model_->SetLargePictures(style == vsIcon);
  if (style == vsReport) {
    setCurrentWidget(reportView_);
  } else {
    const QFontMetrics metrics(UiFont());
    const int line = metrics.height();
    if (style == vsIcon) {
      iconView_->setItemDelegate(largeDelegate_);
      iconView_->setViewMode(QListView::ListMode);  // laid out on a grid of equal cells
      iconView_->setFlow(QListView::LeftToRight);
      iconView_->setIconSize(QSize(32, 32));
      iconView_->setGridSize(QSize(76, 32 + 2 * line + 14));
      iconView_->setSpacing(0);
    } else {
      iconView_->setItemDelegate(plainDelegate_);
      iconView_->setFlow(style == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
      iconView_->setIconSize(QSize(16, 16));
      iconView_->setGridSize(QSize(style == vsSmallIcon ? 128 : listWidth_, std::max(18, line + 4)));
    }
    iconView_->setWrapping(true);
    iconView_->setDragDropMode(QAbstractItemView::DragOnly);  // which a change of view mode turns off
    iconView_->doItemsLayout();
    setCurrentWidget(iconView_);
  }
  if (hadFocus) View()->setFocus();
}

void TListView::SetListColumnWidth(int width) {
  if (width == listWidth_) return;
  listWidth_ = width;
  if (style_ == vsList) iconView_->setGridSize(QSize(width, iconView_->gridSize().height()));
}

int TListView::ColumnWidth(int column) const { return reportView_->header()->sectionSize(column); }

void TListView::SetColumnWidth(int column, int width) { reportView_->header()->resizeSection(column, width); }

void TListView::WidenColumnToFit(int column, const QStringList& texts) {
  // A cell's text sits between the style's margins on either side.
  const int margins = 2 * (reportView_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, reportView_) + 1);
  int needed = reportView_->header()->sectionSizeHint(column);
  // The cell lays its text out in fractions of a pixel and elides it when it is any wider.
  const QFontMetricsF metrics(reportView_->font());
  for (const QString& text : texts) {
    needed = std::max(needed, static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + margins);
  }
  if (ColumnWidth(column) < needed) SetColumnWidth(column, needed);
}

// A vertical scroll bar is counted as present, so that a long list does not end up needing a
// horizontal one as well once its rows arrive.
int TListView::ClientWidth() const {
  const int scrollBar = reportView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, reportView_);
  return contentsRect().width() - 2 * reportView_->frameWidth() - scrollBar;
}

std::vector<int> TListView::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection_->selection()) {
    if (range.left() != 0) continue;  // whole rows: count each once, by its first column
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TListView::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  const int last = model_->columnCount() - 1;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    selection.append(QItemSelectionRange(model_->index(rows[i], 0), model_->index(rows[j], last)));
    i = j + 1;
  }
  selection_->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TListView::InvertSelection() {
  const int rows = model_->rowCount();
  if (rows == 0) return;
  const QItemSelection all(model_->index(0, 0), model_->index(rows - 1, model_->columnCount() - 1));
  selection_->select(all, QItemSelectionModel::Toggle);
}

int TListView::FocusedRow() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TListView::SetFocusedRow(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    selection_->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    return;
  }
  selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

bool TListView::SeveralSelected() const {
  int rows = 0;
  for (const QItemSelectionRange& range : selection_->selection()) {
    rows += range.height();
    if (rows > 1) return true;
  }
  return false;
}

void TListView::EditCaption(int row) {
  QAbstractItemView* view = View();
  const QModelIndex index = model_->index(row, 0);
  view->scrollTo(index);
  view->edit(index);
}

void TListView::ShowSortArrow(int column, bool ascending) {
  sortColumn_ = column;
  sortOrder_ = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
  QHeaderView* header = reportView_->header();
  header->setSortIndicator(sortColumn_, sortOrder_);
  header->setSortIndicatorShown(true);
}

void TListView::Watch(QAbstractItemView* view) {
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

bool TListView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      // Pictures are made for the screen the view paints on.
      if (watched == View()->viewport()) model_->SetPixelRatio(View()->viewport()->devicePixelRatioF());
      break;
    case QEvent::KeyPress:
      if (watched == View()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
          const QModelIndex current = selection_->currentIndex();
          if (current.isValid()) {
            const QRect item = View()->visualRect(current).intersected(View()->viewport()->rect());
            emit PreviewRow(current.row(), QRect(View()->viewport()->mapToGlobal(item.topLeft()), item.size()));
          }
          return true;
        }
        bool handled = false;
        emit KeyDown(static_cast<QKeyEvent*>(event), handled);
        if (handled) return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // A click on a caption renames only the only row selected; in a selection of several it
      // selects that row alone, as the view does on the release.
      if (watched == View()->viewport()) {
        View()->setEditTriggers(SeveralSelected() ? QAbstractItemView::NoEditTriggers : QAbstractItemView::SelectedClicked);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == View()->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
          emit MouseUp(mouse->button(), mouse->globalPosition().toPoint());
          return true;
        }
      }
      break;
    case QEvent::ToolTip:
      if (watched == View()->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = View()->indexAt(help->pos());
        // About the pointer's own height below its point, as a tooltip shows.
        if (index.isValid()) emit PreviewRow(index.row(), QRect(help->globalPos(), QSize(1, 20)));
        return true;
      }
      break;
    case QEvent::ContextMenu: {
      // The popup follows the right-button release; the menu key brings it up as well.
      auto* menu = static_cast<QContextMenuEvent*>(event);
      if (menu->reason() == QContextMenuEvent::Keyboard) emit ContextMenuKey(menu->globalPos());
      return true;
    }
    default: break;
  }
  return QStackedWidget::eventFilter(watched, event);
}

}  // namespace pictrove
