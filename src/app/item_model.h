// The list's model over the row list. Like an owner-data list view it holds only a count, set
// when a command ends, and answers row i from the row list when a view asks; a row the list
// does not hold (yet or any more) answers nothing.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "app/image_lists.h"
#include "workflow/lv_item.h"

namespace pictrove {

class TItemModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TItemModel(TLVItemList& items, const TImageList& large, const TImageList& small, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Rows dragged out of the list: the drag carries what OnDragRows makes of the dragged rows
  // (ascending); without it, or when it gives nothing, no drag starts. Drags only copy.
  std::function<QMimeData*(const std::vector<size_t>& rows)> OnDragRows;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  // The count the views show.
  void SetItemCount(int count);
  // Rows 0..count-1 changed places or texts.
  void RowsChanged();
  // Removes rows first..last (the caller removes them from the row list meanwhile).
  void BeginRemove(int first, int last) {
    removing_ = last - first + 1;
    beginRemoveRows({}, first, last);
  }
  void EndRemove();
  // Everything changed at once (the caller changes the row list meanwhile).
  void BeginReset() { beginResetModel(); }
  void EndReset();

  // Stores a new caption in row `row`'s name; a row the list does not hold is ignored. The
  // shown name given back unchanged keeps the stored bytes (a name that is not UTF-8 is shown
  // with replacement characters); a name the rows refuse is not stored, and RenameRefused says
  // why. Renamed follows a name stored.
  void ListViewEdited(int row, const QString& text);

  // Icon views show the 32 x 32 pictures, the others the 16 x 16 ones.
  void SetLargePictures(bool large);
  // Pictures are made for a screen of `ratio` device pixels a pixel.
  void SetPixelRatio(qreal ratio) { ratio_ = ratio; }

  // The details texts of a row, column 1 to 4.
  static QString SizeText(int width, int height);
  static QString ColorsText(int colors);
  static QString TypeText(int type);
  static QString SourceText(const QString& source);
  // The widest texts column `column` (1 to 3) can show; none for the others.
  static QStringList FixedTexts(int column);

 signals:
  void RenameRefused(const QString& reason);
  void Renamed();

 private:
  TLVItemList& items_;
  const TImageList& large_;
  const TImageList& small_;
  bool largePictures_ = true;
  qreal ratio_ = 1;
  int count_ = 0;
  int removing_ = 0;
};

}  // namespace pictrove
