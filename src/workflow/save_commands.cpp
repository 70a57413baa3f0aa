/*
 * Implements the file side of the save commands. The per-row saves loop over the selection and
 * write each row to folder + row name, and the writer adds the extension. The combined saves
 * (library and DLL) gather the selection, or every row when none is chosen, into one writer and
 * save it once. SavePictures and SaveTransparentPictures share the loop of the picture formats:
 * the first passes a background colour and always replaces files, while the second passes none. An
 * error leaves its loop at the failing row, and files written before it stay.
 */
#include "workflow/save_commands.h"

#include <unistd.h>

#include <numeric>
#include <functional>

#include "resource/bitmap_export.h"
#include "resource/dll_image.h"
#include "resource/file_names.h"
#include "resource/res_image.h"
#include "resource/transparent_export.h"

namespace pictrove {

std::vector<size_t> RowsOrAll(const TLVItemList& items, const std::vector<size_t>& selected) {
  // A non-empty selection comes back as given, unchecked against Count. With three rows and
  // nothing selected, the result is {0, 1, 2}.
  if (!selected.empty()) return selected;
  std::vector<size_t> all(items.Count());
  std::iota(all.begin(), all.end(), size_t{0});
  return all;
}

std::string RowBasePath(const std::string& folder, const TLVItem& item) {
  // The row name is used as it stands. For example, folder "/x" and name "a" give the base "/x/a",
  // and the writer then adds ".png" or similar.
  return AddTrailingSlash(folder) + item.FName;
}

void SaveResAsIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                   const std::string& folder) {
  for (size_t index : selected) {
    const TLVItem& item = items.Items(index);
    // No WriteMode is passed here, unlike the command line's Write, which passes NoReplace when
    // asked.
    SaveResAsIconFile(*item.FResource, RowBasePath(folder, item));
  }
}

namespace {

using PictureWriter = void (*)(const TResource&, const std::string&, TColor, WriteMode);

void SavePictures(const TLVItemList& items, const std::vector<size_t>& selected, const std::string& folder,
                  TColor backColor, PictureWriter write) {
  for (size_t index : selected) {
    const TLVItem& item = items.Items(index);
    // The window's picture saves always replace an existing file; only the library and DLL saves
    // take a mode.
    write(*item.FResource, RowBasePath(folder, item), backColor, WriteMode::Replace);
  }
}

// Pictures that keep the icon's transparency: no background colour.
void SaveTransparentPictures(const TLVItemList& items, const std::vector<size_t>& selected, const std::string& folder,
                             const std::function<void(const TResource&, const std::string&)>& write) {
  for (size_t index : selected) {
    const TLVItem& item = items.Items(index);
    write(*item.FResource, RowBasePath(folder, item));
  }
}

}  // namespace

void SaveResAsBmp(const TLVItemList& items, const std::vector<size_t>& selected, const std::string& folder,
                  TColor backColor) {
  SavePictures(items, selected, folder, backColor, SaveResAsBmpFile);
}

void SaveResAsGif(const TLVItemList& items, const std::vector<size_t>& selected, const std::string& folder,
                  TColor backColor, bool transparent) {
  if (transparent) {
    // The lambda fits the transparent writer, which takes no colour, into the shared per-row loop.
    return SaveTransparentPictures(items, selected, folder, [](const TResource& res, const std::string& basePath) {
      SaveResAsTransparentGifFile(res, basePath);
    });
  }
  // Two-colour rows are not filtered out here. The writer leaves them out itself, and
  // RowsWithoutGif lists them beforehand.
  SavePictures(items, selected, folder, backColor, SaveResAsGifFile);
}

std::vector<size_t> RowsWithoutGif(const TLVItemList& items, const std::vector<size_t>& selected, bool transparent) {
  std::vector<size_t> rows;
  // With transparency every row gets a GIF, so no row is listed.
  if (transparent) return rows;
  for (size_t index : selected) {
    if (!GifSaveWrites(*items.Items(index).FResource)) rows.push_back(index);
  }
  return rows;
}

void SaveResAsPng(const TLVItemList& items, const std::vector<size_t>& selected, const std::string& folder,
                  TColor backColor, bool transparent) {
  if (transparent) {
    return SaveTransparentPictures(items, selected, folder, [](const TResource& res, const std::string& basePath) {
      SaveResAsTransparentPngFile(res, basePath);
    });
  }
  SavePictures(items, selected, folder, backColor, SaveResAsPngFile);
}

void SaveResAsPackedIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                         const std::string& fileName, WriteMode mode) {
  TResImage icons;
  TResImage cursors;
  for (size_t index : RowsOrAll(items, selected)) {
    const TResource& res = *items.Items(index).FResource;
    const uint16_t type = GetResType(res);
    // A row that is neither an icon nor a cursor joins neither image and is left out without a
    // word.
    if (type == kResIcon) icons.Add(res);
    if (type == kResCursor) cursors.Add(res);
  }
  // The .ICO is written before the .CUR. With NoReplace, a taken .CUR name therefore throws after
  // the .ICO already exists, which is what the catch below undoes.
  if (icons.Count() > 0) icons.SaveToFile(fileName, mode);
  try {
    if (cursors.Count() > 0) cursors.SaveToFile(fileName, mode);
  } catch (const EFileExists&) {
    // The icon file was made by this save a moment ago, so nothing of anyone's is lost.
    if (icons.Count() > 0) ::unlink((RemoveExtension(fileName) + IconExtension(kResIcon)).c_str());
    // Rethrown so the caller still learns which name was taken, with neither file left behind.
    throw;
  }
}

std::vector<std::string> PackedIconFileNames(const TLVItemList& items, const std::vector<size_t>& selected,
                                             const std::string& fileName) {
  bool icons = false;
  bool cursors = false;
  for (size_t index : RowsOrAll(items, selected)) {
    const uint16_t type = GetResType(*items.Items(index).FResource);
    // Only whether each type occurs matters. The names come back .ICO first, in the order
    // SaveResAsPackedIcon writes them.
    icons = icons || type == kResIcon;
    cursors = cursors || type == kResCursor;
  }
  std::vector<std::string> names;
  if (icons) names.push_back(RemoveExtension(fileName) + IconExtension(kResIcon));
  if (cursors) names.push_back(RemoveExtension(fileName) + IconExtension(kResCursor));
  return names;
}

void SaveResAsDLL(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& fileName, WriteMode mode) {
  // An empty list writes no file. A list with rows but no selection puts every row into the DLL.
  if (items.Count() == 0) return;
  TDLLImage writer;
  for (size_t index : RowsOrAll(items, selected)) writer.Add(*items.Items(index).FResource);
  writer.SaveToFile(fileName, mode);
}

}  // namespace pictrove
