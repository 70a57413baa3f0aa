#include "containers/nsis_script.h"

#include <array>
#include <string_view>

#include "platform/utf8_append.h"
#include "platform/windows1252.h"

namespace pictrove::containers {

namespace {

// The header block starts with its flags and eight tables, each {offset, count}, in this order.
enum Table { kPages, kSections, kEntries, kStrings, kLangTables, kCtlColors, kBgFont, kData, kTableCount };
constexpr size_t kTablesAt = 4;
// An entry: its opcode and six parameters, 32 bits each.
constexpr size_t kEntrySize = 28;
// The opcodes read here (NSIS 2 and 3 number them alike up to these).
constexpr int32_t kCreateDir = 11;         // path, update $OUTDIR
constexpr int32_t kExtractFile = 20;       // overwrite, name, data, time low, time high, allow ignore
constexpr int32_t kWriteUninstaller = 62;  // name, icon data, icon data size, full name
// The longest string read, in characters: a path is far shorter.
constexpr size_t kMaxStringLength = 1 << 15;

// The built-in variables, by number; user variables follow them as $_0_, $_1_, …
constexpr std::array<std::string_view, 32> kVariables = {
    "0",        "1",    "2",          "3",       "4",       "5",          "6",      "7",
    "8",        "9",    "R0",         "R1",      "R2",      "R3",         "R4",     "R5",
    "R6",       "R7",   "R8",         "R9",      "CMDLINE", "INSTDIR",    "OUTDIR", "EXEDIR",
    "LANGUAGE", "TEMP", "PLUGINSDIR", "EXEPATH", "EXEFILE", "HWNDPARENT", "_CLICK", "_OUTDIR"};
constexpr uint32_t kInstDir = 21;
constexpr uint32_t kExeDir = 23;
constexpr uint32_t kTemp = 25;
constexpr uint32_t kPluginsDir = 26;

// Shell folders by their CSIDL (the current user's, the low byte of the code).
std::string_view ShellFolder(unsigned csidl) {
  switch (csidl) {
    case 0x00:
    case 0x10:
    case 0x19:
      return "DESKTOP";
    case 0x02:
    case 0x17:
      return "SMPROGRAMS";
    case 0x05:
    case 0x2E:
      return "DOCUMENTS";
    case 0x06:
    case 0x1F:
      return "FAVORITES";
    case 0x07:
    case 0x18:
      return "SMSTARTUP";
    case 0x08:
      return "RECENT";
    case 0x09:
      return "SENDTO";
    case 0x0B:
    case 0x16:
      return "STARTMENU";
    case 0x0D:
    case 0x35:
      return "MUSIC";
    case 0x0E:
    case 0x37:
      return "VIDEOS";
    case 0x13:
      return "NETHOOD";
    case 0x14:
      return "FONTS";
    case 0x15:
    case 0x2D:
      return "TEMPLATES";
    case 0x1A:
    case 0x23:
      return "APPDATA";
    case 0x1B:
      return "PRINTHOOD";
    case 0x1C:
      return "LOCALAPPDATA";
    case 0x20:
      return "INTERNET_CACHE";
    case 0x21:
      return "COOKIES";
    case 0x22:
      return "HISTORY";
    case 0x24:
      return "WINDIR";
    case 0x25:
      return "SYSDIR";
    case 0x26:
      return "PROGRAMFILES";
    case 0x27:
    case 0x36:
      return "PICTURES";
    case 0x28:
      return "PROFILE";
    case 0x2B:
      return "COMMONFILES";
    case 0x2F:
    case 0x30:
      return "ADMINTOOLS";
    case 0x38:
      return "RESOURCES";
    case 0x39:
      return "RESOURCES_LOCALIZED";
    case 0x3B:
      return "CDBURN_AREA";
    default:
      return {};
  }
}

class HeaderBytes {
 public:
  explicit HeaderBytes(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  size_t Size() const { return bytes_.size(); }
  bool U32(uint64_t at, uint32_t& value) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return false;
    value = bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    return true;
  }
  const unsigned char* At(size_t at) const { return bytes_.data() + at; }

 private:
  const std::vector<unsigned char>& bytes_;
};

// A decoded string, with whether it names a place of its own (a root folder, a drive) or lies under
// the output folder.
struct Text {
  std::string value;
  bool absolute = false;
};

// The strings table: ANSI (bytes; NSIS 2 and 3 code their variables differently) or UTF-16, where
// offsets count characters.
class Strings {
 public:
  Strings(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {
    unicode_ = size >= 2 && bytes[0] == 0 && bytes[1] == 0;
    if (!unicode_) nsis2_ = CountVariableCodes(253) > CountVariableCodes(3);
  }

  std::optional<Text> Get(uint32_t offset) const {
    Text text;
    size_t at = unicode_ ? size_t{offset} * 2 : offset;
    for (size_t length = 0; length < kMaxStringLength; ++length) {
      uint32_t c = 0;
      if (!Char(at, c)) return std::nullopt;
      if (c == 0) return text;
      const Code code = CodeOf(c);
      if (code == Code::None) {
        AppendChar(text.value, c, at);
        continue;
      }
      uint32_t low = 0;
      uint32_t high = 0;
      if (!Parameter(at, low, high)) return std::nullopt;
      const uint32_t number = (low & 0x7F) | (high & 0x7F) << 7;
      const bool first = text.value.empty();
      switch (code) {
        case Code::Skip:
          AppendChar(text.value, low, at);
          break;
        case Code::Variable:
          text.value += '$';
          if (number < kVariables.size()) {
            text.value += kVariables[number];
          } else {
            text.value += "_" + std::to_string(number - kVariables.size()) + "_";
          }
          if (first)
            text.absolute = number == kInstDir || number == kExeDir || number == kTemp || number == kPluginsDir;
          break;
        case Code::Language:
          text.value += "$(LSTR_" + std::to_string(number) + ")";
          break;
        case Code::Shell:
          text.value += '$';
          text.value += ShellName(low, high);
          if (first) text.absolute = true;
          break;
        case Code::None:
          break;
      }
    }
    return std::nullopt;
  }

 private:
  enum class Code { None, Language, Shell, Variable, Skip };

  Code CodeOf(uint32_t c) const {
    const uint32_t base = !unicode_ && nsis2_ ? 256 - 4 : 1;  // NSIS 2: 252 skip … 255 language
    if (c < base || c > base + 3) return Code::None;
    static constexpr Code kNsis3[] = {Code::Language, Code::Shell, Code::Variable, Code::Skip};
    static constexpr Code kNsis2[] = {Code::Skip, Code::Variable, Code::Shell, Code::Language};
    return base == 1 ? kNsis3[c - base] : kNsis2[c - base];
  }

  bool Char(size_t& at, uint32_t& c) const {
    if (unicode_) {
      if (at > size_ || size_ - at < 2) return false;
      c = bytes_[at] | bytes_[at + 1] << 8;
      at += 2;
    } else {
      if (at >= size_) return false;
      c = bytes_[at++];
    }
    return true;
  }

  // A code's parameter: two bytes (ANSI) or one character's two bytes (UTF-16).
  bool Parameter(size_t& at, uint32_t& low, uint32_t& high) const {
    if (at > size_ || size_ - at < 2) return false;
    low = bytes_[at];
    high = bytes_[at + 1];
    at += 2;
    return true;
  }

  void AppendChar(std::string& out, uint32_t c, size_t& at) const {
    if (!unicode_) {
      AppendUtf8(out, FromWindows1252(static_cast<uint8_t>(c)));
      return;
    }
    if (c >= 0xD800 && c < 0xDC00 && at + 2 <= size_) {
      const uint32_t next = bytes_[at] | bytes_[at + 1] << 8;
      if (next >= 0xDC00 && next < 0xE000) {
        at += 2;
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
        return;
      }
    }
    AppendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }

  // $PROGRAMFILES and $COMMONFILES are read from the registry: the low byte's flag 0x80, with the
  // value's name in the strings table; 0x40 asks for the 64-bit view.
  std::string ShellName(uint32_t low, uint32_t high) const {
    if ((low & 0x80) != 0) {
      const std::optional<Text> value = Get(low & 0x3F);
      const std::string suffix = (low & 0x40) != 0 ? "64" : "";
      if (value && value->value == "ProgramFilesDir") return "PROGRAMFILES" + suffix;
      if (value && value->value == "CommonFilesDir") return "COMMONFILES" + suffix;
      return "SHELL_" + std::to_string(low) + "_" + std::to_string(high);
    }
    const std::string_view name = ShellFolder(low);
    return name.empty() ? "SHELL_" + std::to_string(low) + "_" + std::to_string(high) : std::string(name);
  }

  // How often `code` is followed by two bytes with their high bits set, as a variable's number is
  // coded: NSIS 3 codes variables as 3, NSIS 2 as 253.
  size_t CountVariableCodes(unsigned char code) const {
    size_t count = 0;
    for (size_t i = 0; i + 2 < size_; ++i) {
      if (bytes_[i] == code && (bytes_[i + 1] & 0x80) != 0 && (bytes_[i + 2] & 0x80) != 0) ++count;
    }
    return count;
  }

  const unsigned char* bytes_;
  size_t size_;
  bool unicode_ = false;
  bool nsis2_ = false;
};

// The name 7-Zip gives: under the output folder unless it names its own root, '/' between folders,
// and the install folder dropped.
std::string MemberName(const Text& name, const std::string& outDir) {
  std::string path = name.value;
  const bool drive = path.size() >= 2 && path[1] == ':';
  const bool network = path.rfind("\\\\", 0) == 0;
  if (!name.absolute && !drive && !network && !outDir.empty()) path = outDir + "\\" + path;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  constexpr std::string_view kInstDirPrefix = "$INSTDIR/";
  if (path.rfind(kInstDirPrefix, 0) == 0) path.erase(0, kInstDirPrefix.size());
  return path;
}

}  // namespace

std::optional<NsisScript> ReadNsisScript(const std::vector<unsigned char>& header, std::string& error) {
  const HeaderBytes bytes(header);
  std::array<uint32_t, kTableCount> offsets{};
  std::array<uint32_t, kTableCount> counts{};
  for (size_t i = 0; i < kTableCount; ++i) {
    if (!bytes.U32(kTablesAt + 8 * i, offsets[i]) || !bytes.U32(kTablesAt + 8 * i + 4, counts[i])) {
      error = "the installer's header is too short";
      return std::nullopt;
    }
  }
  // The strings run up to the next table that follows them.
  uint64_t stringsEnd = bytes.Size();
  for (size_t i = 0; i < kTableCount; ++i) {
    if (offsets[i] > offsets[kStrings] && offsets[i] < stringsEnd) stringsEnd = offsets[i];
  }
  const uint64_t entriesEnd = uint64_t{offsets[kEntries]} + uint64_t{counts[kEntries]} * kEntrySize;
  if (entriesEnd > bytes.Size() || offsets[kStrings] > stringsEnd) {
    error = "the installer's script lies outside its header";
    return std::nullopt;
  }
  const Strings strings(bytes.At(offsets[kStrings]), static_cast<size_t>(stringsEnd - offsets[kStrings]));

  NsisScript script;
  std::string outDir;
  for (uint32_t i = 0; i < counts[kEntries]; ++i) {
    const uint64_t at = offsets[kEntries] + uint64_t{i} * kEntrySize;
    std::array<uint32_t, 7> entry{};
    for (size_t k = 0; k < entry.size(); ++k) bytes.U32(at + 4 * k, entry[k]);
    const auto opcode = static_cast<int32_t>(entry[0]);
    if (opcode == kCreateDir && entry[2] != 0) {
      if (std::optional<Text> path = strings.Get(entry[1])) outDir = path->value;
    } else if (opcode == kExtractFile) {
      const std::optional<Text> name = strings.Get(entry[2]);
      if (!name) {
        error = "a file name of the installer's script cannot be read";
        return std::nullopt;
      }
      script.files.push_back({MemberName(*name, outDir), entry[3]});
    } else if (opcode == kWriteUninstaller) {
      const std::optional<Text> name = strings.Get(entry[1]);
      if (!name) {
        error = "the uninstaller's name cannot be read";
        return std::nullopt;
      }
      // The uninstaller is written under $INSTDIR whatever the output folder.
      script.files.push_back({MemberName(*name, ""), entry[2], true, entry[3]});
    }
  }
  return script;
}

}  // namespace pictrove::containers
