// A row of the item list and the owning row list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resource/resource.h"

namespace pictrove {

// A path held once and shared by every row taken from its file. It reads as the string.
class SharedPath {
 public:
  SharedPath() = default;
  SharedPath(std::string path) : path_(std::make_shared<const std::string>(std::move(path))) {}
  SharedPath(const char* path) : SharedPath(std::string(path)) {}

  const std::string& str() const { return path_ ? *path_ : Empty(); }
  operator const std::string&() const { return str(); }
  friend bool operator==(const SharedPath& a, const std::string& b) { return a.str() == b; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> path_;
};

struct TLVItem {
  // The image record, owned by the row and shared with a picture being made of it on a worker
  // thread, which may outlive the row. Never changed once the row is in the list.
  std::shared_ptr<TResource> FResource;
  std::string FName;         // list caption and file name when saving
  SharedPath FSource;        // full path of the file the image came from
  int32_t FImageIndex = -1;  // index of the row's picture in the image lists
  bool FSelected = false;    // selection parked here while the list is sorted
};

class TLVItemList {
 public:
  void Add(std::unique_ptr<TLVItem> item) { items_.push_back(std::move(item)); }
  size_t Count() const { return items_.size(); }
  TLVItem& Items(size_t index) { return *items_.at(index); }
  const TLVItem& Items(size_t index) const { return *items_.at(index); }
  // Frees every row, first to last, then empties the list.
  void Clear();
  // Frees the rows first..last (inclusive) and closes the gap once.
  void Delete(size_t first, size_t last) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  }
  // Removes the rows at the given ascending indexes and frees them.
  void Delete(const std::vector<size_t>& ascending);
  // Reorders the rows by `less`, which compares two rows; rows of equal keys may change places.
  template <typename Less>
  void Sort(Less less) {
    std::sort(items_.begin(), items_.end(),
              [&](const std::unique_ptr<TLVItem>& a, const std::unique_ptr<TLVItem>& b) { return less(*a, *b); });
  }

 private:
  std::vector<std::unique_ptr<TLVItem>> items_;
};

}  // namespace pictrove
