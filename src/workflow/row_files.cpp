/*
 * Writes each chosen row's record into a folder as its own icon or cursor file, and returns the
 * written paths in row order. UniqueFileNames gives every row a distinct name, so two rows with
 * the same name do not overwrite each other.
 */
#include "workflow/row_files.h"

#include "resource/file_names.h"
#include "resource/resource.h"
#include "workflow/unique_names.h"

namespace pictrove {

std::vector<std::string> WriteRowIconFiles(const TLVItemList& items, const std::vector<size_t>& rows,
                                           const std::string& folder) {
  UniqueFileNames names;
  std::vector<std::string> written;
  for (size_t row : rows) {
    const TLVItem& item = items.Items(row);
    const TResource& res = *item.FResource;
    const std::string extension = IconExtension(GetResType(res));
    // Claim returns a base path without the extension, which is why the extension is added back
    // when recording the path written.
    const std::string basePath = names.Claim(AddTrailingSlash(folder) + SafeFileStem(item.FName), extension);
    SaveResAsIconFile(res, basePath);
    written.push_back(basePath + extension);
  }
  return written;
}

}  // namespace pictrove
