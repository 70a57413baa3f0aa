/*
 * Implements the path and text helpers. The path functions split at the last '/' found by
 * FileNameStart, so a dot in a folder name never counts as part of an extension. Text from outside
 * is first turned into code points by one of the two CodePoints decoders, each of which replaces a
 * malformed unit or byte with U+FFFD. AppendUtf8 then writes it back out, and SafeStemOf and
 * PrintableText also map control characters (and, for stems, '/') to '_'. No function keeps state
 * between calls.
 */
#include "resource/file_names.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/utf8_append.h"

namespace pictrove {

namespace {

// Index just after the last '/', or 0 when there is none: "/dir/a.b" gives 5 and "a.b" gives 0.
size_t FileNameStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char32_t kReplacement = 0xFFFD;

// C0 controls below U+0020, then DEL and the C1 range U+0080 to U+009F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The code points of UTF-16 text; an unpaired surrogate is U+FFFD.
std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate followed by a low one forms one code point, and the low unit is skipped:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// The code points of UTF-8 text; each byte that does not begin a well-formed sequence (an
// overlong form, a surrogate, a value above U+10FFFF, a cut sequence) is U+FFFD.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Sequence length from the lead byte. Continuation bytes, the overlong two-byte leads 0xC0 and
    // 0xC1, and 0xF5 and above all get 0, so they are replaced at once.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool ok = length != 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    // Smallest value each length may carry: a three-byte form below 0x800 or a four-byte form
    // below 0x10000 is overlong. Two-byte overlongs were already excluded by the 0xC2 lead limit.
    const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
    if (ok && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    out.push_back(ok ? c : kReplacement);
    // On failure only the lead byte is consumed, so the next byte is tried as a fresh start: the
    // bytes E2 41 give U+FFFD, then 'A'.
    i += ok ? length : 1;
  }
  return out;
}

std::string SafeStemOf(const std::vector<char32_t>& codePoints) {
  std::string out;
  for (size_t i = 0; i < codePoints.size(); ++i) {
    const char32_t c = codePoints[i];
    // Both dots of a ".." pair are consumed into one '_', so "..." gives "_." and no two dots stay
    // side by side.
    if (c == '.' && i + 1 < codePoints.size() && codePoints[i + 1] == '.') {
      out += '_';
      ++i;
    } else {
      AppendUtf8(out, c == '/' || IsControl(c) ? U'_' : c);
    }
  }
  return out;
}

}  // namespace

// Cut at the first '.' of the name part; with no dot, find returns npos and substr keeps the whole
// name.
std::string ExtractBaseName(const std::string& path) {
  const std::string name = path.substr(FileNameStart(path));
  return name.substr(0, name.find('.'));
}

std::string RemoveExtension(const std::string& path) {
  // The search starts at the name part, so "/a.d/file" comes back whole.
  const size_t dot = path.find('.', FileNameStart(path));
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string ExtractFileExt(const std::string& path) {
  const size_t start = FileNameStart(path);
  // The last '.' may lie in a folder; a dot before the name start means no extension, so
  // "/a.d/file" gives "".
  const size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}

std::string ExtractFilePath(const std::string& path) { return path.substr(0, FileNameStart(path)); }

std::string RightChars(const std::string& text, size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

std::string AddTrailingSlash(const std::string& text) {
  return !text.empty() && text.back() == '/' ? text : text + '/';
}

std::string AbsolutePath(const std::string& path, const std::string& workingFolder) {
  if (path.empty()) return path;
  // A path not starting with '/' is joined under workingFolder, which is taken to be absolute
  // already.
  const std::string whole = path.front() == '/' ? path : workingFolder + "/" + path;
  std::string out;
  std::string_view last;
  // Walks the segments between slashes, dropping empty and "." ones. At the end, find gives npos
  // and substr clamps, so the last segment runs to the end and start then passes whole.size():
  // "/a//./b" gives "/a/b".
  for (size_t start = 0; start <= whole.size(); start += last.size() + 1) {
    last = std::string_view(whole).substr(start, whole.find('/', start) - start);
    if (!last.empty() && last != ".") {
      out += '/';
      out += last;
    }
  }
  // A folder named with a closing '/' (or "/.") keeps one.
  if (out.empty() || last.empty() || last == ".") out += '/';
  return out;
}

bool ExtensionStartsWith(const std::string& extension, const char* wanted) {
  const size_t length = std::strlen(wanted);
  if (extension.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    // Only the first strlen(wanted) characters are compared, folding ASCII letters alone, so a
    // longer extension such as ".ICON" still matches ".ICO".
    if (UpperAscii(extension[i]) != UpperAscii(wanted[i])) return false;
  }
  return true;
}

std::string SafeFileStem(std::u16string_view name) { return SafeStemOf(CodePoints(name)); }

std::string SafeFileStem(std::string_view utf8) { return SafeStemOf(CodePoints(utf8)); }

std::string Utf8Text(std::u16string_view text, bool* lossy) {
  std::string out;
  for (const char32_t c : CodePoints(text)) AppendUtf8(out, c);
  if (lossy != nullptr) {
    // An unpaired surrogate: a high one not followed by a low one, or a low one alone.
    *lossy = false;
    // The surrogate rule is checked again over the raw units, because the decoded code points
    // cannot tell a replaced surrogate from a U+FFFD already present in the text.
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        *lossy = true;
      }
    }
  }
  return out;
}

std::string PrintableText(std::u16string_view text) {
  std::string out;
  // Unlike SafeFileStem, '/' and ".." are kept here; only control characters become '_'.
  for (const char32_t c : CodePoints(text)) AppendUtf8(out, IsControl(c) ? U'_' : c);
  return out;
}

}  // namespace pictrove
