#include "workflow/save_commands.h"

#include <numeric>

#include "resource/dll_image.h"
#include "resource/file_names.h"
#include "resource/res_image.h"

namespace pictrove {

std::vector<size_t> RowsOrAll(const TLVItemList& items, const std::vector<size_t>& selected) {
  if (!selected.empty()) return selected;
  std::vector<size_t> all(items.Count());
  std::iota(all.begin(), all.end(), size_t{0});
  return all;
}

std::string RowBasePath(const std::string& folder, const TLVItem& item) {
  return AddTrailingSlash(folder) + item.FName;
}

void SaveResAsIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                   const std::string& folder) {
  for (size_t index : selected) {
    const TLVItem& item = items.Items(index);
    SaveResAsIconFile(*item.FResource, RowBasePath(folder, item));
  }
}

void SaveResAsPackedIcon(const TLVItemList& items, const std::vector<size_t>& selected,
                         const std::string& fileName) {
  TResImage icons;
  TResImage cursors;
  for (size_t index : RowsOrAll(items, selected)) {
    const TResource& res = *items.Items(index).FResource;
    const uint16_t type = GetResType(res);
    if (type == kResIcon) icons.Add(res);
    if (type == kResCursor) cursors.Add(res);
  }
  if (icons.Count() > 0) icons.SaveToFile(fileName);
  if (cursors.Count() > 0) cursors.SaveToFile(fileName);
}

void SaveResAsDLL(const TLVItemList& items, const std::vector<size_t>& selected,
                  const std::string& fileName) {
  if (items.Count() == 0) return;
  TDLLImage writer;
  for (size_t index : RowsOrAll(items, selected)) writer.Add(*items.Items(index).FResource);
  writer.SaveToFile(fileName);
}

}  // namespace pictrove
