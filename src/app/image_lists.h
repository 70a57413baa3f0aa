// The row pictures: one list of 32 x 32 and one of 16 x 16 pictures, filled together so that a
// row's index is the same in both. Entries stay until the lists are cleared, so deleting rows
// never moves another row's picture.
#pragma once

#include <QPixmap>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/icon_render.h"

namespace pictrove {

class TImageList {
 public:
  explicit TImageList(int size) : size_(size) {}

  int Size() const { return size_; }
  int Count() const { return count_; }
  // Adds the picture scaled to the list's size; returns its index.
  int Add(const QImage& picture);
  // The picture at `index`, or a null pixmap for an index the list does not hold.
  QPixmap Picture(int index) const;
  void Clear();

 private:
  // The pictures side by side in blocks of premultiplied ARGB pixels, size x size each: a row
  // costs its pixels and nothing more, and a growing list never moves what it holds. A pixmap
  // is made when a view paints the row.
  static constexpr int kBlockPictures = 256;
  uint32_t* Pixels(int index) const;

  int size_;
  int count_ = 0;
  std::vector<std::unique_ptr<uint32_t[]>> blocks_;
};

// A rendered icon as a Qt image (an empty one for an empty rendering).
QImage ToImage(const RgbaImage& rendering);

}  // namespace pictrove
