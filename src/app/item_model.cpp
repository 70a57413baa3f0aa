/*
 * Serves the row list to Qt views as a five-column table whose row count, count_, follows the list
 * only when SetItemCount, EndRemove or EndReset set it. data and ListViewEdited check rows against
 * items_ as well, so a counted row the list no longer holds answers nothing. The static text
 * builders feed both the cells and FixedTexts. Edits arrive through setData, and ListViewEdited
 * stores them after RenameRefusal agrees. BeginRemove must come before EndRemove, and BeginReset
 * before EndReset.
 */
#include "app/item_model.h"

#include <QMimeData>
#include <algorithm>

#include "app/qt_strings.h"
#include "platform/errors.h"
#include "resource/resource.h"
#include "workflow/row_rename.h"

namespace pictrove {

namespace {

const char* const kCaptions[] = {QT_TRANSLATE_NOOP("pictrove::TItemModel", " 名前 "),
                                 QT_TRANSLATE_NOOP("pictrove::TItemModel", "ｻｲｽﾞ"),
                                 QT_TRANSLATE_NOOP("pictrove::TItemModel", "色数"),
                                 QT_TRANSLATE_NOOP("pictrove::TItemModel", "ﾀｲﾌﾟ"),
                                 QT_TRANSLATE_NOOP("pictrove::TItemModel", " 抽出元")};
// Must match the number of kCaptions, because headerData indexes it by any section below this
// bound.
constexpr int kColumns = 5;

Qt::Alignment ColumnAlignment(int column) {
  // Columns 1 to 3 are centred and 0 and 4 left-aligned; for example, column 2 gives AlignHCenter
  // | AlignVCenter.
  const bool centred = column >= 1 && column <= 3;
  return (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

TItemModel::TItemModel(TLVItemList& items, const TImageList& large, const TImageList& small, QObject* parent)
    : QAbstractTableModel(parent), items_(items), large_(large), small_(small) {}

int TItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int TItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// For example, 32 and 32 give " 32 X 32 "; %2d only pads, so 256 stays three digits.
QString TItemModel::SizeText(int width, int height) { return QString::asprintf(" %2d X %2d ", width, height); }

QString TItemModel::ColorsText(int colors) {
  // %3d pads the count before tr's text wraps it, so 16 becomes " 16" inside the translated
  // pattern.
  return QLatin1Char(' ') + tr("%1色").arg(QString::asprintf("%3d", colors)) + QLatin1Char(' ');
}

QString TItemModel::TypeText(int type) {
  const char* name = type == kResIcon ? "Icon" : type == kResCursor ? "Cursor" : "Unknown";
  return QStringLiteral(" %1 ").arg(QLatin1String(name));
}

QString TItemModel::SourceText(const QString& source) { return QStringLiteral(" %1 ").arg(source); }

QStringList TItemModel::FixedTexts(int column) {
  switch (column) {
    case 1: return {SizeText(256, 256), SizeText(194, 313)};
    case 2: return {ColorsText(0), ColorsText(2), ColorsText(16), ColorsText(256)};
    case 3: return {TypeText(kResIcon), TypeText(kResCursor)};
    default: return {};
  }
}

QVariant TItemModel::data(const QModelIndex& index, int role) const {
  const auto row = static_cast<size_t>(index.row());
  // An invalid index has row -1, which becomes a huge size_t and fails this bound too.
  if (!index.isValid() || row >= items_.Count()) return {};
  const TLVItem& item = items_.Items(row);
  const int column = index.column();
  // Alignment is answered for every column, before roles are filtered.
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(column));
  if (role == Qt::DecorationRole) {
    if (column != 0) return {};
    // largePictures_ and ratio_ come from SetLargePictures and SetPixelRatio, so a change shows
    // only on the next repaint.
    return (largePictures_ ? large_ : small_).Picture(item.FImageIndex, *item.FResource, ratio_);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const TResource& res = *item.FResource;
  switch (column) {
    case 0: return QString::fromStdString(item.FName);
    case 1: return SizeText(GetResImageWidth(res), GetResImageHeight(res));
    case 2: return ColorsText(GetResColors(res));
    case 3: return TypeText(GetResType(res));
    case 4: return SourceText(QString::fromStdString(item.FSource));
    default: return {};
  }
}

QVariant TItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  // tr looks up the caption that QT_TRANSLATE_NOOP marked under this class's context.
  if (role == Qt::DisplayRole) return tr(kCaptions[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
  return {};
}

Qt::ItemFlags TItemModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(index);
  // Only the name can be renamed, but a drag can start from any cell.
  if (index.isValid() && index.column() == 0) result |= Qt::ItemIsEditable;
  if (index.isValid()) result |= Qt::ItemIsDragEnabled;
  return result;
}

QMimeData* TItemModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<size_t> rows;
  for (const QModelIndex& index : indexes) {
    if (index.isValid() && static_cast<size_t>(index.row()) < items_.Count()) rows.push_back(static_cast<size_t>(index.row()));
  }
  // The details view lists every column of a row, so rows {3, 3, 1} become {1, 3} here.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty() || !OnDragRows) return nullptr;
  return OnDragRows(rows);
}

bool TItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() != 0) return false;
  ListViewEdited(index.row(), value.toString());
  return true;
}

void TItemModel::ListViewEdited(int row, const QString& text) {
  // The row may have left the list while the editor was open.
  if (row < 0 || static_cast<size_t>(row) >= items_.Count()) return;
  std::string& name = items_.Items(static_cast<size_t>(row)).FName;
  // Comparing the shown text leaves a stored name that is not UTF-8 untouched when it comes back
  // unedited.
  if (text == QString::fromStdString(name)) return;
  const std::string renamed = text.toStdString();
  if (const std::optional<std::string> refusal = RenameRefusal(renamed)) {
    emit RenameRefused(WorkflowText(*refusal));
    return;
  }
  name = renamed;
  // A row the list holds but the count has not reached yet is not announced to the views.
  if (row < count_) emit dataChanged(index(row, 0), index(row, 0));
  emit Renamed();
}

void TItemModel::SetItemCount(int count) {
  // Growing from 3 to 5 inserts rows 3 and 4; shrinking from 5 to 3 removes them.
  if (count > count_) {
    beginInsertRows({}, count_, count - 1);
    count_ = count;
    endInsertRows();
  } else if (count < count_) {
    beginRemoveRows({}, count, count_ - 1);
    count_ = count;
    endRemoveRows();
  }
}

void TItemModel::RowsChanged() {
  if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, kColumns - 1));
}

void TItemModel::EndRemove() {
  // Subtracts the amount that BeginRemove recorded for the removal it began.
  count_ -= removing_;
  endRemoveRows();
}

void TItemModel::EndReset() {
  // Takes the list's new length, whatever the count was before the reset.
  count_ = static_cast<int>(items_.Count());
  endResetModel();
}

void TItemModel::SetLargePictures(bool large) {
  if (large == largePictures_) return;
  largePictures_ = large;
  // Only the pictures in column 0 change, so only DecorationRole is reported.
  if (count_ > 0) emit dataChanged(index(0, 0), index(count_ - 1, 0), {Qt::DecorationRole});
}

}  // namespace pictrove
