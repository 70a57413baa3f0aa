// The row pictures. A row keeps one index into the image lists, a list of 32 x 32 and one of
// 16 x 16 pictures that give out indexes together, so that a row's index is the same in both.
// Indexes stay given out until the lists are cleared, so deleting rows never moves another
// row's picture. No pixels are kept per row: a picture is made from the row's record when a
// view paints the row, at the screen's own pixel size, and kept in a cache bounded in bytes.
#pragma once

#include <QObject>
#include <QPixmap>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include "platform/icon_render.h"
#include "resource/resource.h"
#include "workflow/byte_lru_cache.h"
#include "workflow/newest_first_worker.h"

namespace pictrove {

// Made pictures, least recently used given up first. A picture that costs a PNG decode or a
// large image is made on a worker thread: until it is there, an empty picture of its size
// stands in, and PictureMade tells the views to paint again.
class TPictureCache : public QObject {
  Q_OBJECT

 public:
  static constexpr size_t kCapacityBytes = size_t{8} << 20;
  // Pictures asked for while this many wait are made before them; the oldest are given up.
  static constexpr size_t kMaxWaiting = 512;

  explicit TPictureCache(size_t capacityBytes = kCapacityBytes, QObject* parent = nullptr);

  // The picture of `res`, whose row holds image-list index `index`, `side` pixels a side on a
  // screen of `ratio` device pixels a pixel. A picture made on the worker reads the record
  // there, sharing it rather than copying it (a page of 256-pixel PNG rows would otherwise copy
  // megabytes a paint); the record must not change while it is shared.
  QPixmap Picture(int32_t index, int side, qreal ratio, const std::shared_ptr<const TResource>& res);
  // Forgets every picture, made or being made: the indexes are given out anew.
  void Clear();

  size_t Bytes() const { return cache_.Bytes(); }
  size_t Count() const { return cache_.Count(); }
  // Pictures being made on the worker.
  size_t Waiting() const { return waiting_.size(); }

 signals:
  void PictureMade();

 private:
  struct Key {
    int32_t index;
    int side;
    int deviceSide;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<int64_t>()(int64_t{key.index} << 24 ^ int64_t{key.side} << 12 ^ key.deviceSide);
    }
  };

  QPixmap Store(const Key& key, const QImage& picture, qreal ratio);
  void HoldWorkerUntilIdle();
  void Made(const Key& key, uint64_t generation, const QImage& picture, qreal ratio);
  QPixmap Empty(int deviceSide, qreal ratio);

  ByteLruCache<Key, QPixmap, KeyHash> cache_;
  std::unordered_set<Key, KeyHash> waiting_;  // being made on the worker
  std::map<std::pair<int, qreal>, QPixmap> empty_;
  uint64_t generation_ = 0;  // counts Clear, so that a picture made before it is dropped
  bool holding_ = false;     // the worker waits for the paint that asked for pictures to end
  NewestFirstWorker worker_{kMaxWaiting};  // last: stopped before the rest goes
};

class TImageList {
 public:
  TImageList(int size, TPictureCache& pictures) : size_(size), pictures_(pictures) {}

  int Size() const { return size_; }
  int Count() const { return count_; }
  // Gives out the next index.
  int Add() { return count_++; }
  // The picture of `res` at `index`, or a null pixmap for an index the list has not given out.
  QPixmap Picture(int index, const std::shared_ptr<const TResource>& res, qreal ratio = 1) const;
  void Clear();

 private:
  int size_;
  int count_ = 0;
  TPictureCache& pictures_;
};

// A rendered icon as a Qt image (an empty one for an empty rendering).
QImage ToImage(const RgbaImage& rendering);

// The record's picture `side` pixels a side: its rendering fitted to the square, shape kept,
// centred on transparent pixels; a record that cannot be drawn gives a transparent square.
QImage MakePicture(const TResource& res, int side);

}  // namespace pictrove
