// The row pictures: one list of 32 x 32 and one of 16 x 16 pictures, filled together so that a
// row's index is the same in both. Entries stay until the lists are cleared, so deleting rows
// never moves another row's picture.
#pragma once

#include <QPixmap>
#include <vector>

#include "platform/icon_render.h"

namespace pictrove {

class TImageList {
 public:
  explicit TImageList(int size) : size_(size) {}

  int Size() const { return size_; }
  int Count() const { return static_cast<int>(pictures_.size()); }
  // Adds the picture scaled to the list's size; returns its index.
  int Add(const QImage& picture);
  // The picture at `index`, or a null pixmap for an index the list does not hold.
  QPixmap Picture(int index) const;
  void Clear() { pictures_.clear(); }

 private:
  int size_;
  std::vector<QPixmap> pictures_;
};

// A rendered icon as a Qt image (an empty one for an empty rendering).
QImage ToImage(const RgbaImage& rendering);

}  // namespace pictrove
