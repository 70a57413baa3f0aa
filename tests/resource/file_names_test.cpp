/*
 * Tests the path and name helpers through their expected results. They cover base names and
 * extensions taken from the last path component, trailing slashes, absolute paths built against a
 * given working folder, and file stems made safe from UTF-16 or UTF-8 names.
 */
#include "resource/file_names.h"

#include <gtest/gtest.h>

namespace pictrove {
namespace {

// The base name ends at the first dot of the last component, so a name that begins with a dot
// gives an empty string.
TEST(FileNames, ExtractBaseName) {
  EXPECT_EQ(ExtractBaseName("/dir/app.exe"), "app");
  EXPECT_EQ(ExtractBaseName("a.b.dll"), "a");
  EXPECT_EQ(ExtractBaseName("/my.dir/README"), "README");
  EXPECT_EQ(ExtractBaseName("/dir/.hidden"), "");
}

// The cut starts at the first dot of the last component, so "lib.x.ico" loses ".x.ico" whole.
TEST(FileNames, RemoveExtensionKeepsDottedFolders) {
  EXPECT_EQ(RemoveExtension("/my.icons/lib.ico"), "/my.icons/lib");
  EXPECT_EQ(RemoveExtension("/out/lib.x.ico"), "/out/lib");
  EXPECT_EQ(RemoveExtension("/my.icons/lib"), "/my.icons/lib");
}

// ExtractFileExt keeps the case it finds. ExtensionStartsWith ignores case and needs the whole
// second argument as a prefix, so ".bm" fails against ".BMP".
TEST(FileNames, ExtensionFromTheLastDot) {
  EXPECT_EQ(ExtractFileExt("/d.x/a.b.Ico"), ".Ico");
  EXPECT_EQ(ExtractFileExt("/d.x/README"), "");
  EXPECT_TRUE(ExtensionStartsWith(".bmpx", ".BMP"));
  EXPECT_TRUE(ExtensionStartsWith(".cUr", ".CUR"));
  EXPECT_FALSE(ExtensionStartsWith(".bm", ".BMP"));
  EXPECT_FALSE(ExtensionStartsWith(".png", ".ICO"));
}

// An empty path still gains a slash, and RightChars returns the whole string when it is shorter
// than the count.
TEST(FileNames, SlashesAndRightChars) {
  EXPECT_EQ(AddTrailingSlash("/out/"), "/out/");
  EXPECT_EQ(AddTrailingSlash("/out"), "/out/");
  EXPECT_EQ(AddTrailingSlash("/"), "/");
  EXPECT_EQ(AddTrailingSlash(""), "/");
  EXPECT_EQ(ExtractFilePath("/a/b.ico"), "/a/");
  EXPECT_EQ(RightChars("abcdef", 3), "def");
  EXPECT_EQ(RightChars("ab", 3), "ab");
}

// Non-ASCII bytes pass through unchanged, while "." segments and doubled slashes are dropped.
TEST(FileNames, AbsolutePathKeepsTheBytesAndTidiesOnlyDotsAndSlashes) {
  const std::string sjis = "\x83\x41\x83\x43\x83\x52\x83\x93.exe";  // アイコン.exe in Shift-JIS
  const std::string work = "/home/\x83\x41";
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {sjis, work + "/" + sjis},
      {"./sub//" + sjis, work + "/sub/" + sjis},
      {"/abs/./x.ico", "/abs/x.ico"},
      {"../up/x.ico", work + "/../up/x.ico"},  // a link may lie before "..": it stays
      {".", work + "/"},
      {"dir/", work + "/dir/"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.path, work), c.want) << c.path;
}

// Each pair of dots and each slash becomes "_", so "../../" gives four underscores and "..." gives
// "_.". Control characters, DEL and U+0085 become "_", and lone surrogates become U+FFFD.
TEST(FileNames, SafeFileStem) {
  const struct {
    std::u16string name;
    std::string stem;
  } cases[] = {
      {u"APP", "APP"},
      {u"../../etc/passwd", "____etc_passwd"},
      {u"a..b...c", "a_b_.c"},
      {std::u16string(u"a\0b\tc\x7f\x85" u"d", 8), "a_b_c__d"},
      {u"x\xD800y\xDC00", "x\uFFFDy\uFFFD"},
      {u"\xD83D\xDE00日本", "\U0001F600日本"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileStem(c.name), c.stem);
  // UTF-8 text: bytes that are not UTF-8 become U+FFFD, one each.
  EXPECT_EQ(SafeFileStem(std::string_view("caf\xC3\xA9/\xFF\xC0\xAF.")), "caf\u00E9_\uFFFD\uFFFD\uFFFD.");
  EXPECT_EQ(SafeFileStem(std::string_view("\xED\xA0\x80")), "\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  // Only the newline is replaced here; the slash and dots stay.
  EXPECT_EQ(PrintableText(u"a/b\n.."), "a/b_..");
}

}  // namespace
}  // namespace pictrove
