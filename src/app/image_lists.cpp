#include "app/image_lists.h"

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
    // Shrinking smooths; enlarging keeps the pixels sharp, as small icons are drawn.
    const bool shrink = picture.width() > size_ || picture.height() > size_;
    scaled = picture.scaled(size_, size_, Qt::IgnoreAspectRatio,
                            shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
  }
  pictures_.push_back(QPixmap::fromImage(std::move(scaled)));
  return Count() - 1;
}

QPixmap TImageList::Picture(int index) const {
  if (index < 0 || index >= Count()) return {};
  return pictures_[static_cast<size_t>(index)];
}

}  // namespace pictrove
