#include "resource/file_names.h"

#include <gtest/gtest.h>

namespace pictrove {
namespace {

TEST(FileNames, ExtractBaseName) {
  EXPECT_EQ(ExtractBaseName("/dir/app.exe"), "app");
  EXPECT_EQ(ExtractBaseName("a.b.dll"), "a");
  EXPECT_EQ(ExtractBaseName("/my.dir/README"), "README");
  EXPECT_EQ(ExtractBaseName("/dir/.hidden"), "");
}

TEST(FileNames, RemoveExtensionKeepsDottedFolders) {
  EXPECT_EQ(RemoveExtension("/my.icons/lib.ico"), "/my.icons/lib");
  EXPECT_EQ(RemoveExtension("/out/lib.x.ico"), "/out/lib");
  EXPECT_EQ(RemoveExtension("/my.icons/lib"), "/my.icons/lib");
}

TEST(FileNames, ExtensionFromTheLastDot) {
  EXPECT_EQ(ExtractFileExt("/d.x/a.b.Ico"), ".Ico");
  EXPECT_EQ(ExtractFileExt("/d.x/README"), "");
  EXPECT_TRUE(ExtensionStartsWith(".bmpx", ".BMP"));
  EXPECT_TRUE(ExtensionStartsWith(".cUr", ".CUR"));
  EXPECT_FALSE(ExtensionStartsWith(".bm", ".BMP"));
  EXPECT_FALSE(ExtensionStartsWith(".png", ".ICO"));
}

TEST(FileNames, SlashesAndRightChars) {
  EXPECT_EQ(AddTrailingSlash("/out/"), "/out/");
  EXPECT_EQ(AddTrailingSlash("/out"), "/out/");
  EXPECT_EQ(AddTrailingSlash("/"), "/");
  EXPECT_EQ(AddTrailingSlash(""), "/");
  EXPECT_EQ(ExtractFilePath("/a/b.ico"), "/a/");
  EXPECT_EQ(RightChars("abcdef", 3), "def");
  EXPECT_EQ(RightChars("ab", 3), "ab");
}

}  // namespace
}  // namespace pictrove
