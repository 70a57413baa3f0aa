// A collection of image records: splits icon and cursor files into one record per image, and
// writes its records as one multi-image ("library") icon or cursor file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resource/resource.h"

namespace pictrove {

// True when `file` looks like an icon or cursor file: type word 1 or 2, and a first entry
// whose width equals its height and is 16, 32, 48, 64 or 128. With `modern`, a first entry
// whose image data is PNG, or whose width equals its height at any size up to 256 (stored as
// 0), is accepted too.
bool IsIconFileImage(ByteView file, bool modern = false);

// The most images one icon or cursor file (a library) holds: its count is 16 bits.
inline constexpr size_t kMaxLibraryImages = 65535;

class TResImage {
 public:
  // Also read PNG-compressed images: an icon-file entry whose data is PNG becomes a PNG record
  // (and is skipped when it does not decode or is larger than kMaxResourcePngSide a side), and
  // the icon-file test accepts such files.
  bool FModernImages = false;
  // After a load without modern images: the file is an icon file that only they read (a
  // 256-pixel first entry), which therefore gave nothing.
  bool FModernWouldRead = false;

  // Empties the collection and reads `fileName` into it; raises EFOpenError.
  void LoadFromFile(const std::string& fileName);
  // Same, for a file already in memory. A file that is not an icon or cursor file goes to the
  // picture import: a bitmap of an icon's shape whatever its name, else by `extension` (dot
  // included; its first four characters, ignoring case) ".BMP" any bitmap and ".PNG" a PNG
  // picture. Anything else yields nothing.
  void LoadFromBytes(std::vector<uint8_t> bytes, const std::string& extension);

  // Appends one record per image of an icon or cursor file. Entries whose image data lies
  // outside the file are skipped.
  void LoadIconFile(ByteView file);

  // The picture import (picture_import.cpp), each step appending at most one icon record:
  // a BMP file image of an icon's shape, converted as it is;
  void LoadIconBitmap(ByteView bmp);
  // a BMP file image of any size, fitted into the standard icon size first;
  void LoadAnyBitmap(ByteView bmp);
  // a PNG file image, decoded and then fitted like any bitmap.
  void LoadPngPicture(ByteView png);

  // Refers to `res`; the collection never releases records given to it here.
  void Add(const TResource& res) { FList.push_back(&res); }
  const TResource& Items(size_t index) const { return *FList.at(index); }
  size_t Count() const { return FList.size(); }

  // Writes the library file RemoveExtension(fileName) + ".ICO"/".CUR" (by the first record's
  // type), as WriteWholeFile does; does nothing for an empty collection.
  void SaveToFile(const std::string& fileName, WriteMode mode = WriteMode::Replace) const;
  // The bytes SaveToFile writes.
  std::vector<uint8_t> BuildLibrary() const;

 private:
  void Clear();
  void Append(std::unique_ptr<TResource> res);

  std::vector<const TResource*> FList;
  std::vector<std::unique_ptr<TResource>> FOwned;
};

}  // namespace pictrove
