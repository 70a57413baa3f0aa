// A cache bounded in bytes that gives up its least recently used entries first: the row
// pictures are made when a view shows them and kept here, so that memory grows with what is
// shown, not with the rows.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace pictrove {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class ByteLruCache {
 public:
  explicit ByteLruCache(size_t capacityBytes) : capacity_(capacityBytes) {}

  // The value of `key`, now the most recently used; null when the cache does not hold it.
  const Value* Find(const Key& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->value;
  }

  // Holds `value` for `key` (replacing what it held), counted as `bytes`, then gives up the
  // least recently used entries until the whole fits the capacity. A value larger than the
  // capacity is not kept.
  void Insert(const Key& key, Value value, size_t bytes) {
    Erase(key);
    if (bytes > capacity_) return;
    entries_.push_front(Entry{key, std::move(value), bytes});
    index_.emplace(key, entries_.begin());
    bytes_ += bytes;
    while (bytes_ > capacity_) {
      const Entry& last = entries_.back();
      bytes_ -= last.bytes;
      index_.erase(last.key);
      entries_.pop_back();
    }
  }

  void Erase(const Key& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->bytes;
    entries_.erase(it->second);
    index_.erase(it);
  }

  void Clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
  }

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return index_.size(); }
  size_t Capacity() const { return capacity_; }

 private:
  struct Entry {
    Key key;
    Value value;
    size_t bytes;
  };

  size_t capacity_;
  size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace pictrove
