// Small path functions used to name rows and output files. The separator is '/'.
#pragma once

#include <string>
#include <string_view>

namespace pictrove {

// The file-name part of `path` cut before its first '.': "/dir/app.exe" gives "app",
// "a.b.dll" gives "a", ".hidden" gives "".
std::string ExtractBaseName(const std::string& path);

// `path` without everything from the first '.' of its file-name part; the folder part stays
// whole even when it holds dots.
std::string RemoveExtension(const std::string& path);

// The extension of the file-name part: from its last '.', dot included; "" when it has none.
std::string ExtractFileExt(const std::string& path);

// The folder part of `path`, with its trailing '/' ("" for a bare name).
std::string ExtractFilePath(const std::string& path);

// The last `count` characters of `text` (all of it when it is shorter).
std::string RightChars(const std::string& text, size_t count);

// `text` with a '/' appended unless it already ends in one; "" gives "/".
std::string AddTrailingSlash(const std::string& text);

// `path` as seen from the absolute folder `workingFolder`, both as the system's bytes whatever
// their encoding: a relative path is put under the folder; "." segments and repeated '/' are
// left out; ".." stays, as a link may lie before it. An empty path stays empty.
std::string AbsolutePath(const std::string& path, const std::string& workingFolder);

// True when the first four characters of `extension` equal `wanted` (four characters such as
// ".ICO"), ignoring ASCII case.
bool ExtensionStartsWith(const std::string& extension, const char* wanted);

// Names from outside (a resource name stored in a file, a row's name) turned into a file stem
// that stays one file in the folder it is written to: '/', NUL and the other control
// characters (C0, DEL, C1) become '_', each ".." becomes '_', and the result is UTF-8 with
// U+FFFD for an unpaired surrogate (UTF-16) or a byte that is not UTF-8.
std::string SafeFileStem(std::u16string_view name);
std::string SafeFileStem(std::string_view utf8);

// UTF-16 text as UTF-8, an unpaired surrogate as U+FFFD; `lossy` tells whether one was met.
std::string Utf8Text(std::u16string_view text, bool* lossy = nullptr);

// UTF-16 text as UTF-8 for showing on one line: unpaired surrogates become U+FFFD and control
// characters '_'.
std::string PrintableText(std::u16string_view text);

}  // namespace pictrove
