#include "workflow/file_loads.h"

#include <new>

#include "resource/dll_image.h"
#include "resource/res_image.h"

namespace pictrove {

namespace {

void ReadIconFile(const std::string& path, LoadedFile& file) {
  TResImage reader;
  reader.LoadFromFile(path);
  for (size_t i = 0; i < reader.Count(); ++i) {
    auto res = std::make_unique<TResource>();
    res->Assign(reader.Items(i).Bytes());
    file.records.push_back(std::move(res));
  }
}

void ReadAnyFile(const std::string& path, const LoadSettings& settings, const std::function<bool()>& cancelled,
                 LoadedFile& file) {
  TDLLImage reader;
  reader.FHeaderSearch = settings.headerSearch;
  reader.FStructAnalysis = settings.structAnalysis;
  reader.FCancelled = cancelled;
  reader.LoadFromFile(path);
  for (int32_t i = 0; i < reader.CursorCount(); ++i) {
    auto res = std::make_unique<TResource>();
    reader.GetCursor(i, *res);
    file.records.push_back(std::move(res));
  }
  for (int32_t i = 0; i < reader.IconCount(); ++i) {
    auto res = std::make_unique<TResource>();
    reader.GetIcon(i, *res);
    file.records.push_back(std::move(res));
  }
}

}  // namespace

LoadedFile LoadFile(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                    const std::function<bool()>& cancelled) {
  LoadedFile file;
  try {
    if (kind == ReaderKind::IconFile) {
      ReadIconFile(path, file);
    } else {
      ReadAnyFile(path, settings, cancelled, file);
    }
  } catch (const std::bad_alloc&) {
    file.error = std::make_exception_ptr(EOutOfMemory());
  } catch (...) {
    file.error = std::current_exception();
  }
  return file;
}

}  // namespace pictrove
