/*
 * Tests reading and writing the program's settings through callbacks. ReadSettingsValues asks a
 * lookup function for each section and name and falls back to a default where the text is missing
 * or unusable. WriteSettingsValues hands every value to a writer as text. The helpers here feed
 * the reader from a map and record the writer's calls in order, so the tests can check defaults,
 * the written order, the parsing of numbers and booleans, which values are refused, and a round
 * trip.
 */
#include "workflow/settings_values.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace pictrove {
namespace {

using Stored = std::map<std::pair<std::string, std::string>, std::string>;

// The working folder used for the defaults; each remembered folder defaults to it with a '/'
// added.
TSettingsValues Read(const Stored& stored, const std::string& workingDir = "/home/user/work") {
  return ReadSettingsValues(
      [&stored](const char* section, const char* name) -> std::optional<std::string> {
        const auto found = stored.find({section, name});
        // A key missing from the map reads as unset, so the reader uses the default.
        if (found == stored.end()) return std::nullopt;
        return found->second;
      },
      workingDir);
}

using Written = std::vector<std::tuple<std::string, std::string, std::string>>;

Written Write(const TSettingsValues& values) {
  Written written;
  // Each call is recorded in call order, so the test sees both the texts and the order in which
  // they came.
  WriteSettingsValues(values, [&written](const char* section, const char* name, const std::string& text) {
    written.emplace_back(section, name, text);
  });
  return written;
}

TEST(SettingsValuesTest, FirstStartGivesEveryDefault) {
  const TSettingsValues values = Read({});
  EXPECT_EQ(values.FLeft, 134);
  EXPECT_EQ(values.FTop, 111);
  EXPECT_EQ(values.FWidth, 640);
  EXPECT_EQ(values.FHeight, 477);
  EXPECT_EQ(std::vector<int32_t>(values.FColumnWidths, values.FColumnWidths + 4),
            (std::vector<int32_t>{100, 70, 70, 70}));
  for (const std::string* folder : {&values.FOpenDir, &values.FDirOpenDir, &values.FIconSaveDir, &values.FBmpSaveDir,
                                    &values.FGifSaveDir, &values.FPngSaveDir, &values.FDllSaveDir}) {
    // Every remembered folder starts as the working folder with '/' appended.
    EXPECT_EQ(*folder, "/home/user/work/");
  }
  EXPECT_EQ(values.FViewMode, 0);
  EXPECT_FALSE(values.FOptions.FDeleteConfirm);
  EXPECT_FALSE(values.FOptions.FOverWriteConfirm);
  // Of the options, only BmpHdrSearch starts on; the others start off and the background index
  // starts at 0.
  EXPECT_TRUE(values.FOptions.FBmpHdrSearch);
  EXPECT_FALSE(values.FOptions.FDLL32Analize);
  EXPECT_EQ(values.FOptions.FBackColorIndex, 0);
  EXPECT_FALSE(values.FOptions.FModernImages);
  EXPECT_FALSE(values.FOptions.FTransparentExport);
  EXPECT_FALSE(values.FOptions.FOpenArchives);
  EXPECT_FALSE(values.FOptions.FReadAni);
  // a working folder that ends in '/' (the root) gets no second one
  EXPECT_EQ(Read({}, "/").FIconSaveDir, "/");
}

TEST(SettingsValuesTest, WritesEveryValueAsTextInTheStoredOrder) {
  // Starts from the defaults for "/w" and changes fields in each section, so the written texts
  // differ from what the defaults would give.
  TSettingsValues values = DefaultSettingsValues("/w");
  values.FLeft = -20;
  values.FColumnWidths[3] = 0;
  // A folder holding a comma and quotes is written as it is, with no quoting or escaping added.
  values.FDllSaveDir = "/out, \"dlls\"/";
  values.FViewMode = 3;
  values.FOptions.FOverWriteConfirm = true;
  values.FOptions.FBackColorIndex = 15;
  values.FOptions.FModernImages = true;
  values.FOptions.FTransparentExport = true;
  values.FOptions.FOpenArchives = true;
  values.FOptions.FReadAni = true;
  const Written expected = {
      {"Window", "Left", "-20"},          {"Window", "Top", "111"},
      {"Window", "Width", "640"},         {"Window", "Height", "477"},
      {"Window", "NameClmWidth", "100"},  {"Window", "SizeClmWidth", "70"},
      {"Window", "ColClmWidth", "70"},    {"Window", "TypeClmWidth", "0"},
      {"Directory", "Open", "/w/"},       {"Directory", "DirOpen", "/w/"},
      {"Directory", "IconSave", "/w/"},   {"Directory", "BmpSave", "/w/"},
      {"Directory", "GifSave", "/w/"},    {"Directory", "PngSave", "/w/"},
      {"Directory", "DllSave", "/out, \"dlls\"/"},
      {"View", "ViewMode", "3"},
      {"Option", "DeleteConfirm", "0"},   {"Option", "OverWriteConfirm", "1"},
      {"Option", "BmpHdrSearch", "1"},    {"Option", "DLL32Analize", "0"},
      {"Option", "BmpBackColor", "15"},   {"Option", "ModernImages", "1"},
      {"Option", "TransparentExport", "1"},  {"Option", "OpenArchives", "1"},
      {"Option", "ReadAni", "1"},
  };
  // The expected order is window bounds, column widths, folders, view mode, then options; this is
  // the exact order in which the writer is called.
  EXPECT_EQ(Write(values), expected);

  // and reading what was written gives the values back
  Stored stored;
  for (const auto& [section, name, text] : expected) stored[{section, name}] = text;
  // Reading the written texts and writing again gives the same list, so every value survives the
  // round trip.
  EXPECT_EQ(Write(Read(stored)), expected);
}

TEST(SettingsValuesTest, NumbersAreDecimalTextElseTheDefault) {
  struct Case {
    std::string text;
    int32_t top;  // "Top" read from `text`; the default is 111
  };
  const Case cases[] = {
      {"0", 0},           {"250", 250},       {"-7", -7},         {"+7", 7},
      {"007", 7},         {"2147483647", 2147483647},             {"-2147483648", -2147483647 - 1},
      {"2147483648", 111}, {"", 111},          {"abc", 111},       {"12px", 111},
      {" 12", 111},       {"12 ", 111},       {"0x1F", 111},      {"1.5", 111},
      {"-", 111},         {"+", 111},         {"+-3", 111},       {"--3", 111},
  };
  for (const Case& c : cases) {
    // Only a whole decimal number within int32 range parses, with an optional sign and leading
    // zeros. Spaces, units, hex, fractions, a lone or doubled sign, or an overflow such as
    // 2147483648 give the default 111.
    EXPECT_EQ(Read({{{"Window", "Top"}, c.text}}).FTop, c.top) << '"' << c.text << '"';
  }
}

TEST(SettingsValuesTest, BooleansAreNonZeroNumbers) {
  struct Case {
    std::string text;
    bool deleteConfirm;  // default false
    bool bmpHdrSearch;   // default true
  };
  const Case cases[] = {
      {"0", false, false}, {"1", true, true}, {"2", true, true}, {"-1", true, true},
      {"yes", false, true}, {"true", false, true}, {"", false, true},
  };
  for (const Case& c : cases) {
    // Both keys get the same text. A number reads as true unless it is zero, and text that is not
    // a number leaves each key at its own default, false and true.
    const TSettingsValues values = Read({{{"Option", "DeleteConfirm"}, c.text}, {{"Option", "BmpHdrSearch"}, c.text}});
    EXPECT_EQ(values.FOptions.FDeleteConfirm, c.deleteConfirm) << '"' << c.text << '"';
    EXPECT_EQ(values.FOptions.FBmpHdrSearch, c.bmpHdrSearch) << '"' << c.text << '"';
  }
  // both methods on (hand-edited) and both off are kept as they are: the driver decides
  const TSettingsValues both = Read({{{"Option", "BmpHdrSearch"}, "1"}, {{"Option", "DLL32Analize"}, "1"}});
  EXPECT_TRUE(both.FOptions.FBmpHdrSearch && both.FOptions.FDLL32Analize);
  const TSettingsValues neither = Read({{{"Option", "BmpHdrSearch"}, "0"}, {{"Option", "DLL32Analize"}, "0"}});
  EXPECT_FALSE(neither.FOptions.FBmpHdrSearch || neither.FOptions.FDLL32Analize);
}

TEST(SettingsValuesTest, ValuesTheProgramCannotUseFallBack) {
  struct Case {
    const char* section;
    const char* name;
    std::string text;
    int32_t TSettingsValues::*field;
    int32_t want;
  };
  const Case cases[] = {
      {"View", "ViewMode", "3", &TSettingsValues::FViewMode, 3},
      {"View", "ViewMode", "4", &TSettingsValues::FViewMode, 0},
      {"View", "ViewMode", "-1", &TSettingsValues::FViewMode, 0},
      // window bounds are taken as they are; the window keeps itself on a screen
      {"Window", "Left", "-3000", &TSettingsValues::FLeft, -3000},
      {"Window", "Width", "0", &TSettingsValues::FWidth, 0},
  };
  for (const Case& c : cases) {
    // A ViewMode outside 0 to 3 falls back to 0, while the window bounds keep any value, even
    // -3000 or a zero width.
    EXPECT_EQ(Read({{{c.section, c.name}, c.text}}).*c.field, c.want) << c.name << " = " << c.text;
  }

  struct ColorCase {
    std::string text;
    int32_t want;
  };
  for (const ColorCase& c : {ColorCase{"15", 15}, {"16", 0}, {"-1", 0}, {"999", 0}, {"red", 0}, {"7", 7}}) {
    // The background index must be 0 to 15, the grid colours; anything else, including text that
    // is not a number, gives 0.
    EXPECT_EQ(Read({{{"Option", "BmpBackColor"}, c.text}}).FOptions.FBackColorIndex, c.want) << c.text;
  }

  // a width the list cannot lay out gives that column's default
  const TSettingsValues widths = Read({{{"Window", "NameClmWidth"}, "-1"},
                                       {{"Window", "SizeClmWidth"}, "0"},
                                       {{"Window", "ColClmWidth"}, "32767"},
                                       {{"Window", "TypeClmWidth"}, "2000000000"}});
  // Widths of -1 and 2000000000 fall back to that column's default of 100 and 70, while 0 and
  // 32767 are kept as stored.
  EXPECT_EQ(std::vector<int32_t>(widths.FColumnWidths, widths.FColumnWidths + 4),
            (std::vector<int32_t>{100, 0, 32767, 70}));
}

TEST(SettingsValuesTest, FoldersAreTakenAsStored) {
  // An empty folder text stays empty instead of taking the default, while folders that are not set
  // still default.
  const TSettingsValues values = Read({{{"Directory", "PngSave"}, "/tmp/画像 out"}, {{"Directory", "Open"}, ""}});
  EXPECT_EQ(values.FPngSaveDir, "/tmp/画像 out");
  EXPECT_EQ(values.FOpenDir, "");
  EXPECT_EQ(values.FBmpSaveDir, "/home/user/work/");
}

// The dialogs take folders as text, so a folder stored as other bytes cannot be offered.
TEST(SettingsValuesTest, AFolderThatIsNotUtf8GivesTheDefault) {
  for (const std::string text : {"/tmp/\x83\x41\x83\x43/", "/tmp/\xEF\xBF\xBD/", "/tmp/\xC0\xAF", "/tmp/\xED\xA0\x80",
                                 "/tmp/\xE3\x81", "/tmp/\xF4\x90\x80\x80"}) {
    // Each of these byte strings is refused whole, not trimmed or repaired, and the working folder
    // takes its place.
    EXPECT_EQ(Read({{{"Directory", "DirOpen"}, text}}).FDirOpenDir, "/home/user/work/") << text;
  }
  const std::string kept = "/tmp/\xE3\x81\x82\xF0\x9F\x98\x80/";  // あ and an emoji
  // Well-formed multi-byte text is kept byte for byte.
  EXPECT_EQ(Read({{{"Directory", "DirOpen"}, kept}}).FDirOpenDir, kept);
}

}  // namespace
}  // namespace pictrove
