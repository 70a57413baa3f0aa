#include "workflow/file_loads.h"

#include <new>

#include "platform/file_reader.h"
#include "platform/random_source.h"
#include "resource/ani_file.h"
#include "resource/ani_rows.h"
#include "resource/dll_image.h"
#include "resource/file_names.h"
#include "resource/res_image.h"

namespace pictrove {

namespace {

void TakeIconRecords(const TResImage& reader, LoadedFile& file) {
  for (size_t i = 0; i < reader.Count(); ++i) {
    auto res = std::make_unique<TResource>();
    res->Assign(reader.Items(i).Bytes());
    res->FPngImage = reader.Items(i).FPngImage;
    file.records.push_back(std::move(res));
  }
}

void ReadIconFile(const std::string& path, const LoadSettings& settings, LoadedFile& file) {
  TResImage reader;
  reader.FModernImages = settings.modern;
  reader.LoadFromFile(path);
  TakeIconRecords(reader, file);
}

// The finder's cursors, then its icons.
void TakeRecords(const TDLLImage& reader, LoadedFile& file) {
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

void SetMethod(TDLLImage& reader, const LoadSettings& settings) {
  reader.FHeaderSearch = settings.headerSearch;
  reader.FStructAnalysis = settings.structAnalysis;
  reader.FModernImages = settings.modern;
}

// With --ani, an animated cursor (by content) gives its frames' rows; true when it was one.
bool ReadAnimatedCursor(RandomSource& source, const LoadSettings& settings, LoadedFile& file) {
  if (!settings.readAni || !IsAniFile(source)) return false;
  ReadAniRecords(source, settings.modern, file.records);
  return true;
}

void ReadAnyFile(const std::string& path, const LoadSettings& settings, const std::function<bool()>& cancelled,
                 LoadedFile& file) {
  if (settings.readAni) {
    try {
      FileSource source(path);
      if (ReadAnimatedCursor(source, settings, file)) return;
    } catch (const EFOpenError& error) {
      file.unreadable = error.Cause();
      return;
    }
  }
  TDLLImage reader;
  SetMethod(reader, settings);
  reader.FCancelled = cancelled;
  try {
    TFileReader input(path);
    reader.LoadFromReader(input);
  } catch (const EFOpenError& error) {
    file.unreadable = error.Cause();
    return;
  }
  TakeRecords(reader, file);
}

// Runs `read`, keeping the records it made and the error that ended it.
template <typename Read>
LoadedFile Keep(Read read) {
  LoadedFile file;
  try {
    read(file);
  } catch (const std::bad_alloc&) {
    file.error = std::make_exception_ptr(EOutOfMemory());
  } catch (...) {
    file.error = std::current_exception();
  }
  return file;
}

}  // namespace

LoadedFile LoadFile(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                    const std::function<bool()>& cancelled) {
  return Keep([&](LoadedFile& file) {
    if (kind == ReaderKind::IconFile) return ReadIconFile(path, settings, file);
    ReadAnyFile(path, settings, cancelled, file);
  });
}

LoadedFile LoadAnyFileBytes(std::vector<uint8_t> bytes, const LoadSettings& settings) {
  return Keep([&](LoadedFile& file) {
    MemorySource source{ByteView(bytes)};
    if (ReadAnimatedCursor(source, settings, file)) return;
    TDLLImage reader;
    SetMethod(reader, settings);
    reader.LoadFromBytes(std::move(bytes));
    TakeRecords(reader, file);
  });
}

LoadedFile LoadIconFileBytes(std::vector<uint8_t> bytes, const std::string& extension, const LoadSettings& settings) {
  return Keep([&](LoadedFile& file) {
    TResImage reader;
    reader.FModernImages = settings.modern;
    reader.LoadFromBytes(std::move(bytes), extension);
    TakeIconRecords(reader, file);
  });
}

ReaderKind NamedFileReader(const std::string& path) {
  const std::string extension = ExtractFileExt(path);
  for (const char* icon : {".ICO", ".CUR", ".BMP", ".PNG"}) {
    if (ExtensionStartsWith(extension, icon)) return ReaderKind::IconFile;
  }
  return ReaderKind::AnyFile;
}

}  // namespace pictrove
