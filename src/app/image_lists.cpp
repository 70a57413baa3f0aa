#include "app/image_lists.h"

#include <QPainter>
#include <cmath>
#include <memory>

#include "resource/res_to_icon.h"

namespace pictrove {

namespace {

// Bitmap images up to this many pixels are drawn at once when a view paints their row.
constexpr int64_t kQuickPixels = 64 * 64;

// What a pixmap holds beside its pixels, as counted against the cache's bound.
constexpr size_t kPixmapOverhead = 256;

// Shrinking smooths; enlarging keeps the pixels sharp, as small icons are drawn. A tall or wide
// picture keeps its shape, centred on a transparent square.
QImage FitPicture(const QImage& picture, int side) {
  QImage fitted;
  if (picture.isNull()) {
    fitted = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
  } else if (picture.width() == side && picture.height() == side) {
    fitted = picture;
  } else {
    const bool shrink = picture.width() > side || picture.height() > side;
    const QImage scaled =
        picture.scaled(side, side, Qt::KeepAspectRatio, shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
    fitted = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
  }
  return fitted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A PNG image, or a bitmap image of many pixels, takes long enough to draw that a page of
// them would stall the scroll.
bool Costly(const TResource& res) {
  if (res.FPngImage) return true;
  try {
    return int64_t{GetResImageWidth(res)} * GetResImageHeight(res) > kQuickPixels;
  } catch (const std::exception&) {
    return false;  // drawn at once, as an empty picture
  }
}

}  // namespace

QImage ToImage(const RgbaImage& rendering) {
  if (rendering.width <= 0 || rendering.height <= 0) return {};
  const QImage view(rendering.rgba.data(), rendering.width, rendering.height, rendering.width * 4,
                    QImage::Format_RGBA8888);
  return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
}

QImage MakePicture(const TResource& res, int side) {
  QImage picture;
  try {
    picture = ToImage(ResToIcon(res));
  } catch (const std::exception&) {
    // A record whose image data cannot be drawn keeps its row with an empty picture.
  }
  return FitPicture(picture, side);
}

TPictureCache::TPictureCache(size_t capacityBytes, QObject* parent) : QObject(parent), cache_(capacityBytes) {}

QPixmap TPictureCache::Picture(int32_t index, int side, qreal ratio, const std::shared_ptr<const TResource>& res) {
  const int deviceSide = std::max(1, static_cast<int>(std::lround(side * ratio)));
  const Key key{index, side, deviceSide};
  if (const QPixmap* made = cache_.Find(key)) return *made;
  if (!Costly(*res)) return Store(key, MakePicture(*res, deviceSide), ratio);
  if (waiting_.insert(key).second) {
    // The worker shares the record: the row may be deleted before its picture is made.
    std::shared_ptr<const TResource> record = res;
    const uint64_t generation = generation_;
    HoldWorkerUntilIdle();
    worker_.Submit(
        [this, key, generation, ratio, record] {
          QImage picture;
          try {
            picture = MakePicture(*record, key.deviceSide);
          } catch (...) {
            // Out of memory on the worker: the row keeps an empty picture.
          }
          QMetaObject::invokeMethod(
              this, [this, key, generation, ratio, picture] { Made(key, generation, picture, ratio); },
              Qt::QueuedConnection);
        },
        [this, key, generation] {
          if (generation == generation_) waiting_.erase(key);
        });
  }
  return Empty(deviceSide, ratio);
}

// A paint that asks for a page of pictures is over in a few milliseconds; on a busy machine the
// worker starting on them at once would take its time from the paint. The worker starts on them
// when the events that came with the paint are done.
void TPictureCache::HoldWorkerUntilIdle() {
  if (holding_) return;
  holding_ = true;
  worker_.Hold();
  QMetaObject::invokeMethod(
      this,
      [this] {
        holding_ = false;
        worker_.Resume();
      },
      Qt::QueuedConnection);
}

QPixmap TPictureCache::Store(const Key& key, const QImage& picture, qreal ratio) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  pixmap.setDevicePixelRatio(ratio);
  const size_t bytes = static_cast<size_t>(key.deviceSide) * static_cast<size_t>(key.deviceSide) * 4 + kPixmapOverhead;
  cache_.Insert(key, pixmap, bytes);
  return pixmap;
}

void TPictureCache::Made(const Key& key, uint64_t generation, const QImage& picture, qreal ratio) {
  if (generation != generation_) return;
  waiting_.erase(key);
  Store(key, picture, ratio);
  emit PictureMade();
}

QPixmap TPictureCache::Empty(int deviceSide, qreal ratio) {
  QPixmap& empty = empty_[{deviceSide, ratio}];
  if (empty.isNull()) {
    empty = QPixmap(deviceSide, deviceSide);
    empty.fill(Qt::transparent);
    empty.setDevicePixelRatio(ratio);
  }
  return empty;
}

void TPictureCache::Clear() {
  ++generation_;
  worker_.GiveUpWaiting();
  waiting_.clear();
  cache_.Clear();
}

QPixmap TImageList::Picture(int index, const std::shared_ptr<const TResource>& res, qreal ratio) const {
  if (index < 0 || index >= count_) return {};
  return pictures_.Picture(index, size_, ratio, res);
}

void TImageList::Clear() {
  count_ = 0;
  pictures_.Clear();
}

}  // namespace pictrove
