// Rows handed to other programs, by the clipboard or by dragging them out of the list: the
// first row's picture as image/png with its alpha, and every row as an .ICO/.CUR file of its
// own (the bytes the per-row ICO/CUR save writes), offered as text/uri-list and as
// x-special/gnome-copied-files, which GNOME Files and Thunar paste from.
//
// The files are written into a private folder of the run (open to the user alone), a new
// subfolder for each copy or drag, so that a paste still under way keeps its files. The
// folder and everything in it go with this object, at the end of the run.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "workflow/lv_item.h"

class QMimeData;
class QTemporaryDir;

namespace pictrove {

inline constexpr char kPngMimeType[] = "image/png";
inline constexpr char kGnomeCopiedFilesMimeType[] = "x-special/gnome-copied-files";

class TRowTransfer {
 public:
  TRowTransfer();
  ~TRowTransfer();
  TRowTransfer(const TRowTransfer&) = delete;
  TRowTransfer& operator=(const TRowTransfer&) = delete;

  // The data for `rows` (ascending, at least one), with its files written. Raises the errors
  // of the writes, and EFCreateError when the private folder cannot be made. A first row
  // without a picture gives no image/png.
  std::unique_ptr<QMimeData> MimeData(const TLVItemList& items, const std::vector<size_t>& rows);

  // The private folder; empty before the first copy or drag.
  QString Folder() const;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  int batches_ = 0;
};

// A record's picture as a PNG file's bytes, alpha kept; empty when the record has none.
QByteArray PictureAsPng(const TResource& res);

}  // namespace pictrove
