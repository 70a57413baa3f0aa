#include "resource/file_names.h"

#include <cstring>
#include <string_view>

namespace pictrove {

namespace {

size_t FileNameStart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string ExtractBaseName(const std::string& path) {
  const std::string name = path.substr(FileNameStart(path));
  return name.substr(0, name.find('.'));
}

std::string RemoveExtension(const std::string& path) {
  const size_t dot = path.find('.', FileNameStart(path));
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string ExtractFileExt(const std::string& path) {
  const size_t start = FileNameStart(path);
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
  const std::string whole = path.front() == '/' ? path : workingFolder + "/" + path;
  std::string out;
  std::string_view last;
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
    if (UpperAscii(extension[i]) != UpperAscii(wanted[i])) return false;
  }
  return true;
}

}  // namespace pictrove
