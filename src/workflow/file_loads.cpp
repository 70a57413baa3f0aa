#include "workflow/file_loads.h"

#include <atomic>
#include <new>

#include "platform/file_reader.h"
#include "platform/random_source.h"
#include "resource/ani_file.h"
#include "resource/ani_rows.h"
#include "resource/container_bounds.h"
#include "resource/member_source.h"
#include "resource/dll_image.h"
#include "resource/file_names.h"
#include "resource/res_image.h"
#include "workflow/member_pipeline.h"

namespace pictrove {

namespace {

void TakeRecords(const TResImage& reader, LoadedFile& file) {
  file.modernWouldRead = reader.FModernWouldRead;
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
  TakeRecords(reader, file);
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

// `opened`, when given, is the file already open (and not read from yet).
void ReadAnyFile(const std::string& path, const LoadSettings& settings, const std::function<bool()>& cancelled,
                 LoadedFile& file, TFileReader* opened = nullptr) {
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
    std::optional<TFileReader> input;
    if (opened == nullptr) opened = &input.emplace(path);
    reader.LoadFromReader(*opened);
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

// A member's groups, read from its bytes; the bytes are kept once the search is done.
MemberGroups ReadMemberGroups(const MemberBytes& bytes) {
  MemberGroups read;
  try {
    MemorySource source{bytes.View()};
    read.read = ReadFileGroups(source);
  } catch (const std::bad_alloc&) {
    read.error = std::make_exception_ptr(EOutOfMemory());
  } catch (...) {
    read.error = std::current_exception();
  }
  return read;
}

// A member's bytes, read by the reader its name chooses. The image finder searches them where
// they are; the icon-file reader takes them (a copy when `keep`).
LoadedFile LoadMember(ContainerItem& member, ReaderKind kind, const LoadSettings& settings,
                      const std::function<bool()>& cancelled, bool keep) {
  return Keep([&](LoadedFile& file) {
    if (!settings.memberRows) return;
    if (kind == ReaderKind::IconFile) {
      TResImage reader;
      reader.FModernImages = settings.modern;
      reader.LoadFromBytes(keep ? member.bytes.Share().Take() : member.bytes.Take(), ExtractFileExt(member.name));
      return TakeRecords(reader, file);
    }
    MemorySource source{member.bytes.View()};
    if (ReadAnimatedCursor(source, settings, file)) return;
    TDLLImage reader;
    SetMethod(reader, settings);
    reader.FCancelled = cancelled;
    reader.LoadFromView(member.bytes.View());
    TakeRecords(reader, file);
  });
}

// A member too large to hold, read front to back: the header search alone.
LoadedMember LoadLargeMember(ContainerItem& member, const LoadSettings& settings,
                             const std::function<bool()>& cancelled) {
  LoadedMember loaded;
  loaded.source = member.source;
  loaded.name = member.name;
  loaded.kind = MemberReaderKind(member.name);
  if (settings.memberGroups) loaded.groups.emplace().passedOver = container_bounds::TooLargeText();
  if (!settings.memberRows) return loaded;
  if (loaded.kind == ReaderKind::IconFile) {
    loaded.warning = container_bounds::TooLargeIconFileText();
  } else if (!settings.headerSearch && settings.structAnalysis) {
    loaded.warning = container_bounds::TooLargeToAnalyseText();
  } else {
    loaded.file = Keep([&](LoadedFile& read) {
      TDLLImage reader;
      SetMethod(reader, settings);
      reader.FCancelled = cancelled;
      reader.LoadFromScan(*member.stream);
      TakeRecords(reader, read);
    });
  }
  return loaded;
}

// With archives read, a file some container reader recognises gives its members through a
// pipeline; an executable followed by an archive is read as a file first. Null for any other
// file.
template <typename Open, typename ReadAsFile>
std::optional<LoadedFile> LoadContainer(Open open, ReadAsFile readAsFile, const std::string& display,
                                        const LoadSettings& settings) {
  LoadedFile file;
  auto members = std::make_unique<MemberSource>();
  try {
    if (!open(*members)) return std::nullopt;
  } catch (...) {
    file.container = true;  // the module cannot be loaded: an error of this file
    file.error = std::current_exception();
    return file;
  }
  if (members->SelfExtracting()) {
    LoadSettings plain = settings;
    plain.archives = false;
    file = readAsFile(plain);
    file.readAsFile = true;
  }
  file.container = true;
  if (IsCancel(file.error)) return file;
  file.members = std::make_shared<MemberPipeline>(std::move(members), display, settings);
  return file;
}

// LoadContainer for bytes in memory (named `name`), which the walk then holds; read as a file
// by `load`. When they are no container, `bytes` are left as they were.
template <typename Load>
std::optional<LoadedFile> LoadContainerBytes(std::vector<uint8_t>& bytes, const std::string& name,
                                             const LoadSettings& settings, Load load) {
  auto held = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  std::optional<LoadedFile> container = LoadContainer(
      [&](MemberSource& members) { return members.OpenBytes(MemberBytes(ByteView(*held), held), name); },
      [&](const LoadSettings& plain) { return load(*held, plain, name); }, name, settings);
  if (!container) bytes = std::move(*held);
  return container;
}

}  // namespace

LoadedMember LoadContainerItem(ContainerItem& item, const LoadSettings& settings,
                               const std::function<bool()>& cancelled) {
  if (item.kind == ContainerItem::Kind::LargeMember) return LoadLargeMember(item, settings, cancelled);
  LoadedMember loaded;
  loaded.source = item.source;
  loaded.name = item.name;
  if (item.kind == ContainerItem::Kind::Warning) {
    loaded.warning = item.reason;
  } else {
    loaded.kind = MemberReaderKind(item.name);
    if (settings.memberGroups) loaded.groups = ReadMemberGroups(item.bytes);
    const bool keep = loaded.groups && !loaded.groups->read.groups.empty();
    loaded.file = LoadMember(item, loaded.kind, settings, cancelled, keep);
    if (keep) {
      try {
        loaded.groups->bytes = item.bytes.Take();
      } catch (const std::bad_alloc&) {
        loaded.groups->error = std::make_exception_ptr(EOutOfMemory());
      }
    }
  }
  return loaded;
}

ReaderKind MemberReaderKind(const std::string& name) {
  const std::string extension = ExtractFileExt(name);
  const bool iconFile = ExtensionStartsWith(extension, ".ICO") || ExtensionStartsWith(extension, ".CUR");
  return iconFile ? ReaderKind::IconFile : ReaderKind::AnyFile;
}

LoadedFile LoadFile(const std::string& path, ReaderKind kind, const LoadSettings& settings,
                    const std::function<bool()>& cancelled) {
  if (settings.archives) {
    // Most files are plainly no container: a look at their first and last bytes tells, and the
    // file opened for it is read on as the file it is.
    std::optional<TFileReader> opened;
    bool candidate = true;
    try {
      opened.emplace(path);
      candidate = MayHoldContainer(*opened);
    } catch (const EFOpenError&) {
      opened.reset();  // reading it as a file says why
    }
    if (opened && !candidate && kind == ReaderKind::AnyFile) {
      return Keep([&](LoadedFile& file) { ReadAnyFile(path, settings, cancelled, file, &*opened); });
    }
    opened.reset();
    std::optional<LoadedFile> container;
    if (candidate) {
      container = LoadContainer([&](MemberSource& members) { return members.OpenFile(path, path); },
                                [&](const LoadSettings& plain) { return LoadFile(path, kind, plain, cancelled); }, path,
                                settings);
    }
    if (container) return std::move(*container);
  }
  return Keep([&](LoadedFile& file) {
    if (kind == ReaderKind::IconFile) return ReadIconFile(path, settings, file);
    ReadAnyFile(path, settings, cancelled, file);
  });
}

LoadedFile LoadAnyFileBytes(std::vector<uint8_t> bytes, const LoadSettings& settings, const std::string& name) {
  if (settings.archives) {
    std::optional<LoadedFile> container = LoadContainerBytes(bytes, name, settings, LoadAnyFileBytes);
    if (container) return std::move(*container);
  }
  return Keep([&](LoadedFile& file) {
    MemorySource source{ByteView(bytes)};
    if (ReadAnimatedCursor(source, settings, file)) return;
    TDLLImage reader;
    SetMethod(reader, settings);
    reader.LoadFromBytes(std::move(bytes));
    TakeRecords(reader, file);
  });
}

LoadedFile LoadIconFileBytes(std::vector<uint8_t> bytes, const std::string& name, const LoadSettings& settings) {
  if (settings.archives) {
    std::optional<LoadedFile> container = LoadContainerBytes(
        bytes, name, settings, [](std::vector<uint8_t> file, const LoadSettings& plain, const std::string& named) {
          return LoadIconFileBytes(std::move(file), named, plain);
        });
    if (container) return std::move(*container);
  }
  return Keep([&](LoadedFile& file) {
    TResImage reader;
    reader.FModernImages = settings.modern;
    reader.LoadFromBytes(std::move(bytes), ExtractFileExt(name));
    TakeRecords(reader, file);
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
