#include "containers/inno_headers.h"

#include <cstring>
#include <span>
#include <string_view>

#include "platform/utf8_append.h"
#include "platform/windows1252.h"

namespace pictrove::containers {

namespace {

constexpr uint32_t Version(uint32_t a, uint32_t b, uint32_t c, uint32_t d = 0) {
  return a * 1000000 + b * 10000 + c * 100 + d;
}

constexpr uint32_t kFirstRead = Version(5, 5, 0);
constexpr uint32_t kPastLastRead = Version(6, 2, 0);
constexpr uint32_t kNever = UINT32_MAX;
constexpr uint32_t kNoLocation = UINT32_MAX;

// Why the headers cannot be read; thrown inside this file only.
struct Damaged {
  const char* why;
};

// The bytes of a block, read front to back; nothing is read past their end.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  size_t Left() const { return size_ - at_; }

  const uint8_t* Take(uint64_t count) {
    if (count > Left()) throw Damaged{"the headers end early"};
    const uint8_t* bytes = data_ + at_;
    at_ += static_cast<size_t>(count);
    return bytes;
  }

  // A little-endian number of `size` bytes (at most 8).
  uint64_t Number(size_t size) {
    const uint8_t* bytes = Take(size);
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | bytes[i];
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// How a field is stored. Text: `count` strings, each a 32-bit byte length and the bytes (a Unicode build's
// String is UTF-16LE, its AnsiString single bytes; both are skipped alike). Number: one little-endian number of
// `count` bytes. Choice: an enumeration's byte, below `count`. Bytes: `count` bytes. Flags: `count` flags of the
// record's set; the Flags fields in a row are one set, stored in whole bytes, a set of 3 bytes in 4 (Delphi).
enum class Stored : uint8_t { Text, Number, Choice, Bytes, Flags };

// Which of the values read are kept.
enum class Keep : uint8_t {
  None,
  BaseName,
  Compression,
  SlicesPerDisk,
  LanguageCount,
  MessageCount,
  PermissionCount,
  TypeCount,
  ComponentCount,
  TaskCount,
  DirectoryCount,
  FileCount,
  DataCount,
  Destination,
  Location,
  FileType,
  FirstSlice,
  LastSlice,
  ChunkOffset,
  ChunkSubOffset,
  OriginalSize,
  ChunkSize,
  Checksum,
  CallFilter,
  ChunkEncrypted,
  ChunkCompressed,
  Count
};

enum class Build : uint8_t { Any, Ansi, Unicode };

// One field of a record, in the versions [since, until) of the builds `build`.
struct Field {
  Stored stored;
  uint16_t count = 1;
  Keep keep = Keep::None;
  uint32_t since = 0;
  uint32_t until = kNever;
  Build build = Build::Any;

  constexpr Field Since(uint32_t version) const {
    Field field = *this;
    field.since = version;
    return field;
  }
  constexpr Field Until(uint32_t version) const {
    Field field = *this;
    field.until = version;
    return field;
  }
  // Only in the one version `version` (a variant of the versions' formats with its own fields).
  constexpr Field In(uint32_t version) const { return Since(version).Until(version + 1); }
  constexpr Field Only(Build only) const {
    Field field = *this;
    field.build = only;
    return field;
  }
  bool Applies(const InnoVersion& version) const {
    if (version.number < since || version.number >= until) return false;
    return build == Build::Any || (build == Build::Unicode) == version.unicode;
  }
};

constexpr Field Texts(uint16_t count) { return {Stored::Text, count}; }
constexpr Field Text(Keep keep) { return {Stored::Text, 1, keep}; }
constexpr Field U16() { return {Stored::Number, 2}; }
constexpr Field U32(Keep keep = Keep::None) { return {Stored::Number, 4, keep}; }
constexpr Field U64(Keep keep = Keep::None) { return {Stored::Number, 8, keep}; }
constexpr Field Choice(uint16_t choices, Keep keep = Keep::None) { return {Stored::Choice, choices, keep}; }
constexpr Field Bytes(uint16_t count, Keep keep = Keep::None) { return {Stored::Bytes, count, keep}; }
constexpr Field Flags(uint16_t count) { return {Stored::Flags, count}; }
constexpr Field Flag(Keep keep) { return {Stored::Flags, 1, keep}; }
// The Windows versions an entry is for: from (Windows, NT, NT service pack) and only below (the same); each
// Windows version a 16-bit build and a minor and a major byte, the service pack a minor and a major byte.
constexpr Field WindowsVersions() { return Bytes(20); }
constexpr Field Bool() { return Choice(2); }

// The setup header. Versions before 5.5.0 are not read, so fields older than that are simply there.
constexpr Field kSetupHeader[] = {
    Texts(12),  // AppName … AppVersion, DefaultDirName, DefaultGroupName
    Text(Keep::BaseName),
    Texts(14),  // UninstallFilesDir … CloseApplicationsFilter
    Texts(1).Since(Version(5, 5, 6)),  // SetupMutex
    Texts(2).Since(Version(5, 6, 1)),  // ChangesEnvironment, ChangesAssociations
    Texts(4),                          // license, info before and after (AnsiString), compiled code
    Bytes(32).Only(Build::Ansi),       // lead bytes: a set of 256 characters
    U32(Keep::LanguageCount),
    U32(Keep::MessageCount),
    U32(Keep::PermissionCount),
    U32(Keep::TypeCount),
    U32(Keep::ComponentCount),
    U32(Keep::TaskCount),
    U32(Keep::DirectoryCount),
    U32(Keep::FileCount),
    U32(Keep::DataCount),
    Bytes(7 * 4),  // the counts of icons, ini, registry, delete, uninstall delete, run, uninstall run entries
    WindowsVersions(),
    Bytes(8),                          // BackColor, BackColor2
    U32().Until(Version(5, 5, 7)),     // WizardImageBackColor
    Choice(2).Since(Version(6, 0, 0)),  // WizardStyle
    Bytes(8).Since(Version(6, 0, 0)),   // WizardResizePercentX, Y
    Choice(3).Since(Version(5, 5, 7)),  // WizardImageAlphaFormat
    Bytes(20 + 8),                      // the password's SHA-1 and salt
    U64(),                              // ExtraDiskSpaceRequired
    U32(Keep::SlicesPerDisk),
    Choice(3),  // UninstallLogMode
    Choice(3),  // DirExistsWarning
    Choice(4),  // PrivilegesRequired
    Bytes(1).Since(Version(5, 7, 0)),  // PrivilegesRequiredOverridesAllowed: a set of two
    Choice(3),                         // ShowLanguageDialog
    Choice(3),                         // LanguageDetectionMethod
    Choice(5, Keep::Compression),
    Bytes(2),   // ArchitecturesAllowed, ArchitecturesInstallIn64BitMode: sets of up to five
    Choice(3),  // DisableDirPage
    Choice(3),  // DisableProgramGroupPage
    U64(),      // UninstallDisplaySize
    Bytes(1).In(Version(5, 5, 0, 1)),  // a modified 5.5.0's byte of its own
    Flags(13),                         // DisableStartupPrompt … DisableFinishedPage
    Flags(1).Until(Version(5, 6, 1)),  // ChangesAssociations, a text since
    Flags(24),                         // UsePreviousAppDir … EncryptionUsed
    Flags(1).Until(Version(5, 6, 1)),  // ChangesEnvironment, a text since
    Flags(1).Only(Build::Ansi),        // ShowUndisplayableLanguages
    Flags(7),                          // SetupLogging … AllowNetworkDrive
    Flags(1).Since(Version(5, 5, 7)),  // ForceCloseApplications
    Flags(3).Since(Version(6, 0, 0)),  // AppNameHasConsts, UsePreviousPrivileges, WizardResizable
};

constexpr Field kLanguage[] = {
    Texts(2),                         // Name, LanguageName
    Texts(1).In(Version(5, 5, 7, 1)),  // a modified 5.5.7's text of its own
    Texts(8),  // dialog, title, welcome and copyright fonts, Data, license, info before and after
    U32(),     // LanguageID
    U32().Only(Build::Ansi),          // LanguageCodePage
    Bytes(4 * 4),                     // the fonts' sizes
    U32().In(Version(5, 5, 7, 1)),
    Bool(),  // RightToLeft
};

constexpr Field kMessage[] = {Texts(2), U32()};  // Name, Value (AnsiString), LangIndex
constexpr Field kPermission[] = {Texts(1)};
constexpr Field kType[] = {Texts(4), WindowsVersions(), Flags(1), Choice(4), U64()};
constexpr Field kComponent[] = {Texts(5), U64(), U32(), Bool(), WindowsVersions(), Flags(5), U64()};
constexpr Field kTask[] = {Texts(6), U32(), Bool(), WindowsVersions(), Flags(5)};
constexpr Field kDirectory[] = {Texts(7), U32(), WindowsVersions(), U16(), Flags(5)};

constexpr Field kFile[] = {
    Texts(1),  // SourceFilename
    Text(Keep::Destination),
    Texts(2),  // InstallFontName, StrongAssemblyName
    Texts(6),  // Components, Tasks, Languages, Check, AfterInstall, BeforeInstall
    WindowsVersions(),
    U32(Keep::Location),
    U32(),      // Attribs
    U64(),      // ExternalSize
    U16(),      // PermissionsEntry
    Flags(32),  // ConfirmOverwrite … GacInstall
    Choice(2, Keep::FileType),  // a user's file or the uninstaller
};

constexpr Field kData[] = {
    U32(Keep::FirstSlice),
    U32(Keep::LastSlice),
    U32(Keep::ChunkOffset),
    U64(Keep::ChunkSubOffset),
    U64(Keep::OriginalSize),
    U64(Keep::ChunkSize),
    Bytes(20, Keep::Checksum),  // SHA-1
    Bytes(8 + 8),               // the file's time and version
    Flags(4),                   // VersionInfoValid, VersionInfoNotValid, TimeStampInUTC, IsUninstallerExe
    Flag(Keep::CallFilter),
    Flags(1),  // Touch
    Flag(Keep::ChunkEncrypted),
    Flag(Keep::ChunkCompressed),
    Flags(1),                          // SolidBreak
    Flags(2).Since(Version(5, 5, 7)),  // Sign, SignOnce
};

// The values kept of one record.
struct Kept {
  std::array<uint64_t, static_cast<size_t>(Keep::Count)> numbers{};
  std::string text;
  const uint8_t* checksum = nullptr;

  uint64_t operator[](Keep keep) const { return numbers[static_cast<size_t>(keep)]; }
};

std::string Decode(const uint8_t* bytes, size_t size, bool unicode) {
  std::string text;
  if (!unicode) {
    for (size_t i = 0; i < size; ++i) AppendUtf8(text, FromWindows1252(bytes[i]));
    return text;
  }
  if (size % 2 != 0) throw Damaged{"a name has an odd number of bytes"};
  for (size_t i = 0; i < size; i += 2) {
    char32_t c = bytes[i] | bytes[i + 1] << 8;
    if (c >= 0xD800 && c < 0xDC00 && i + 4 <= size) {
      const char32_t low = bytes[i + 2] | bytes[i + 3] << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // a lone half of a pair
    AppendUtf8(text, c);
  }
  return text;
}

// The bytes of the flag set that starts at `fields[first]`.
size_t FlagBytes(std::span<const Field> fields, size_t first, const InnoVersion& version) {
  size_t count = 0;
  for (size_t i = first; i < fields.size() && fields[i].stored == Stored::Flags; ++i) {
    if (fields[i].Applies(version)) count += fields[i].count;
  }
  const size_t bytes = (count + 7) / 8;
  return bytes == 3 ? 4 : bytes;
}

// The fewest bytes a record takes: what a count of them is checked against before it is believed.
uint64_t SmallestRecord(std::span<const Field> fields, const InnoVersion& version) {
  uint64_t size = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.stored == Stored::Flags) {
      if (i == 0 || fields[i - 1].stored != Stored::Flags) size += FlagBytes(fields, i, version);
      continue;
    }
    if (!field.Applies(version)) continue;
    size += field.stored == Stored::Text ? 4 * field.count : field.stored == Stored::Choice ? 1 : field.count;
  }
  return size;
}

Kept ReadRecord(Cursor& cursor, std::span<const Field> fields, const InnoVersion& version) {
  Kept kept;
  const uint8_t* flags = nullptr;
  size_t flag = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.stored == Stored::Flags && (i == 0 || fields[i - 1].stored != Stored::Flags)) {
      flags = cursor.Take(FlagBytes(fields, i, version));
      flag = 0;
    }
    if (!field.Applies(version)) continue;
    uint64_t value = 0;
    switch (field.stored) {
      case Stored::Text:
        for (uint16_t n = 0; n < field.count; ++n) {
          const auto size = static_cast<uint32_t>(cursor.Number(4));
          const uint8_t* bytes = cursor.Take(size);
          if (field.keep != Keep::None) kept.text = Decode(bytes, size, version.unicode);
        }
        break;
      case Stored::Number:
        value = cursor.Number(field.count);
        break;
      case Stored::Choice:
        value = cursor.Number(1);
        if (value >= field.count) throw Damaged{"a setting has a value it cannot have"};
        break;
      case Stored::Bytes:
        if (field.keep == Keep::Checksum) {
          kept.checksum = cursor.Take(field.count);
        } else {
          cursor.Take(field.count);
        }
        break;
      case Stored::Flags:
        value = flags[flag / 8] >> flag % 8 & 1;
        flag += field.count;
        break;
    }
    kept.numbers[static_cast<size_t>(field.keep)] = value;
  }
  return kept;
}

// Reads or skips `count` records, checking first that so many can be there at all.
template <typename Use>
void ReadRecords(Cursor& cursor, std::span<const Field> fields, const InnoVersion& version, uint64_t count,
                 Use&& use) {
  if (count > cursor.Left() / SmallestRecord(fields, version)) throw Damaged{"a count needs more bytes than remain"};
  for (uint64_t i = 0; i < count; ++i) use(ReadRecord(cursor, fields, version));
}

void Skip(Cursor& cursor, std::span<const Field> fields, const InnoVersion& version, uint64_t count) {
  ReadRecords(cursor, fields, version, count, [](const Kept&) {});
}

InnoHeaders Read(const InnoVersion& version, const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
  Cursor cursor(first);
  const Kept header = ReadRecord(cursor, kSetupHeader, version);
  InnoHeaders headers;
  headers.compression = static_cast<InnoCompression>(header[Keep::Compression]);
  headers.slicesPerDisk = static_cast<uint32_t>(header[Keep::SlicesPerDisk]);
  headers.baseName = header.text;
  if (headers.slicesPerDisk == 0) throw Damaged{"no slices per disk"};

  Skip(cursor, kLanguage, version, header[Keep::LanguageCount]);
  Skip(cursor, kMessage, version, header[Keep::MessageCount]);
  Skip(cursor, kPermission, version, header[Keep::PermissionCount]);
  Skip(cursor, kType, version, header[Keep::TypeCount]);
  Skip(cursor, kComponent, version, header[Keep::ComponentCount]);
  Skip(cursor, kTask, version, header[Keep::TaskCount]);
  Skip(cursor, kDirectory, version, header[Keep::DirectoryCount]);

  const uint64_t dataCount = header[Keep::DataCount];
  ReadRecords(cursor, kFile, version, header[Keep::FileCount], [&](const Kept& file) {
    const auto location = static_cast<uint32_t>(file[Keep::Location]);
    if (location != kNoLocation && location >= dataCount) throw Damaged{"a file's data entry is not there"};
    // A user's file without data is taken from beside the installer or from the system; the uninstaller's
    // entry has none either, being the setup program itself.
    const bool userFile = file[Keep::FileType] == 0;
    headers.files.push_back({file.text, location, location == kNoLocation && userFile});
  });

  Cursor data(second);
  ReadRecords(data, kData, version, dataCount, [&](const Kept& entry) {
    InnoData& out = headers.data.emplace_back();
    out.firstSlice = static_cast<uint32_t>(entry[Keep::FirstSlice]);
    out.lastSlice = static_cast<uint32_t>(entry[Keep::LastSlice]);
    if (out.lastSlice < out.firstSlice) throw Damaged{"a file ends in a slice before its first"};
    out.chunkOffset = static_cast<uint32_t>(entry[Keep::ChunkOffset]);
    out.chunkSubOffset = entry[Keep::ChunkSubOffset];
    out.originalSize = entry[Keep::OriginalSize];
    out.chunkSize = entry[Keep::ChunkSize];
    out.checksumType = InnoData::Checksum::Sha1;
    std::memcpy(out.checksum.data(), entry.checksum, out.checksum.size());
    out.callFilter = entry[Keep::CallFilter] != 0;
    out.chunkEncrypted = entry[Keep::ChunkEncrypted] != 0;
    out.chunkCompressed = entry[Keep::ChunkCompressed] != 0;
  });
  if (data.Left() != 0) throw Damaged{"bytes follow the data entries"};
  return headers;
}

bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// A number of one or two digits, as the parts of a version are.
bool Part(std::string_view& text, uint32_t& part) {
  size_t digits = 0;
  part = 0;
  while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
    part = part * 10 + static_cast<uint32_t>(text[digits++] - '0');
  }
  text.remove_prefix(digits);
  return digits > 0 && digits <= 2;
}

}  // namespace

std::optional<InnoVersion> ParseInnoVersion(const unsigned char* id, size_t size, bool& known) {
  known = false;
  std::string_view text(reinterpret_cast<const char*>(id), size);
  text = text.substr(0, text.find('\0'));
  if (!Consume(text, "Inno Setup Setup Data (") && !Consume(text, "My Inno Setup Extensions Setup Data (")) {
    return std::nullopt;
  }
  uint32_t a = 0, b = 0, c = 0;
  if (!Part(text, a) || !Consume(text, ".") || !Part(text, b) || !Consume(text, ".") || !Part(text, c)) {
    return std::nullopt;
  }
  const bool lettered = !text.empty() && text[0] >= 'a' && text[0] <= 'z';  // "2.0.6a": old, never read
  if (lettered) text.remove_prefix(1);
  if (!Consume(text, ")")) return std::nullopt;
  InnoVersion version{Version(a, b, c), false};
  if (text == " (u)" || text == " (U)") {
    version.unicode = true;
  } else if (!text.empty()) {
    return version;  // "… with ISX (…)": an old extension's, never read
  }
  // An unofficial 5.5.8 kept 5.5.7's format and said so in its id only.
  if (version.number == Version(5, 5, 8) && version.unicode) version.number = Version(5, 5, 7);
  // There are no ANSI builds of 6.
  known = !lettered && version.number >= kFirstRead && version.number < kPastLastRead &&
          (version.unicode || version.number < Version(6, 0, 0));
  return version;
}

std::optional<InnoHeaders> ReadInnoHeaders(const InnoVersion& version, const std::vector<uint8_t>& first,
                                           const std::vector<uint8_t>& second, std::string& error) {
  if (version.number < kFirstRead || version.number >= kPastLastRead) {
    error = "setup data version not read";
    return std::nullopt;
  }
  // Modified builds kept the ids of 5.5.0 and 5.5.7 over formats of their own: the one that reads is the one.
  std::vector<InnoVersion> tried = {version};
  if (version.number == Version(5, 5, 0) || version.number == Version(5, 5, 7)) {
    tried.push_back({version.number + 1, version.unicode});
  }
  const char* why = nullptr;
  for (const InnoVersion& each : tried) {
    try {
      return Read(each, first, second);
    } catch (const Damaged& damaged) {
      if (why == nullptr) why = damaged.why;  // the plain format's reason is the likelier
    }
  }
  error = why;
  return std::nullopt;
}

}  // namespace pictrove::containers
