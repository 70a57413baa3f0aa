#include "app/image_lists.h"

#include <QPainter>
#include <algorithm>

namespace pictrove {

QImage ToImage(const RgbaImage& rendering) {
  if (rendering.width <= 0 || rendering.height <= 0) return {};
  const QImage view(rendering.rgba.data(), rendering.width, rendering.height, rendering.width * 4,
                    QImage::Format_RGBA8888);
  return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
}

int TImageList::Add(const QImage& picture) {
  QImage scaled;
  if (picture.isNull()) {
    scaled = QImage(size_, size_, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
  } else if (picture.width() == size_ && picture.height() == size_) {
    scaled = picture;
  } else {
    // Shrinking smooths; enlarging keeps the pixels sharp, as small icons are drawn. A tall or
    // wide picture keeps its shape, centred on a transparent square.
    const bool shrink = picture.width() > size_ || picture.height() > size_;
    const QImage fitted = picture.scaled(size_, size_, Qt::KeepAspectRatio,
                                         shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
    scaled = QImage(size_, size_, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((size_ - fitted.width()) / 2, (size_ - fitted.height()) / 2, fitted);
  }
  scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const auto side = static_cast<size_t>(size_);
  if (count_ % kBlockPictures == 0) {
    blocks_.push_back(std::make_unique_for_overwrite<uint32_t[]>(kBlockPictures * side * side));
  }
  uint32_t* out = Pixels(count_);
  for (int y = 0; y < size_; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(scaled.constScanLine(y));
    std::copy(line, line + side, out + static_cast<size_t>(y) * side);
  }
  return count_++;
}

uint32_t* TImageList::Pixels(int index) const {
  const auto side = static_cast<size_t>(size_);
  return blocks_[static_cast<size_t>(index / kBlockPictures)].get() +
         static_cast<size_t>(index % kBlockPictures) * side * side;
}

QPixmap TImageList::Picture(int index) const {
  if (index < 0 || index >= count_) return {};
  const QImage view(reinterpret_cast<const uchar*>(Pixels(index)), size_, size_, size_ * 4,
                    QImage::Format_ARGB32_Premultiplied);
  return QPixmap::fromImage(view.copy());
}

void TImageList::Clear() {
  blocks_.clear();
  count_ = 0;
}

}  // namespace pictrove
