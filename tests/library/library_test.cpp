// The C interface itself, linked into this program so that the sanitizer build checks it:
// bad arguments, damaged input at every length, and handles on several threads.
#include <gtest/gtest.h>
#include <pictrove/pictrove.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/streams.h"
#include "support/icon_bytes.h"
#include "support/ne_builder.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace {

// Joins the fixture directory named by the PICTROVE_FIXTURE_DIR macro with a file name, so the
// tests open real files by path.
std::string Fixture(const std::string& name) { return std::string(PICTROVE_FIXTURE_DIR) + "/" + name; }

// Everything a file offers, as one text: statuses, rows, groups, group files, pictures.
std::string ReadAll(pictrove_file* file) {
  // The thread test compares this text as a whole, so every call adds its status and size even
  // when it fails; a failure changes the text instead of stopping the walk.
  std::string out;
  // Starts at 0 so that a failing count leaves the loop empty; the missing-file test shows a
  // failing count also writes 0.
  size_t rows = 0;
  out += std::to_string(pictrove_row_count(file, &rows)) + " " + std::to_string(rows) + ";";
  for (size_t i = 0; i < rows; ++i) {
    pictrove_row row{};
    // The row is zero-initialised, and its name and width are added only when the call succeeds.
    if (pictrove_row_info(file, i, &row) == PICTROVE_OK) out += std::string(row.name) + " " + std::to_string(row.width) + ";";
    uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t width = 0, height = 0;
    // The record buffer is released after each call whatever the status, because pictrove_free
    // takes a null pointer without harm, as the argument test checks.
    out += std::to_string(pictrove_row_record(file, i, &data, &size)) + "/" + std::to_string(size) + ";";
    pictrove_free(data);
    out += std::to_string(pictrove_row_rgba(file, i, &width, &height, &data)) + "/" + std::to_string(width) + ";";
    pictrove_free(data);
  }
  // The group is zero-initialised, so a failing group_info leaves image_count 0 and the image loop
  // does not run.
  size_t groups = 0;
  out += std::to_string(pictrove_group_count(file, &groups)) + " " + std::to_string(groups) + ";";
  for (size_t g = 0; g < groups; ++g) {
    pictrove_group group{};
    if (pictrove_group_info(file, g, &group) == PICTROVE_OK) {
      out += std::string(group.name_text) + " " + group.stem + " " + group.source + ";";
    }
    for (size_t i = 0; i < group.image_count; ++i) {
      pictrove_group_image image{};
      out += std::to_string(pictrove_group_image_info(file, g, i, &image)) + "/" + std::to_string(image.width) + ";";
    }
    uint8_t* data = nullptr;
    size_t size = 0;
    out += std::to_string(pictrove_group_file(file, g, &data, &size)) + "/" + std::to_string(size) + ";";
    pictrove_free(data);
    // A size of 48 lies inside the accepted range of 1 to 1024 pixels, so only the group or file
    // can make this fail.
    out += std::to_string(pictrove_group_best_png(file, g, 48, &data, &size)) + "/" + std::to_string(size) + ";";
    pictrove_free(data);
  }
  uint8_t* png = nullptr;
  size_t size = 0;
  // The thumbnail is asked for at 256 pixels, also inside the accepted range.
  out += std::to_string(pictrove_thumbnail_png(file, 256, &png, &size)) + "/" + std::to_string(size) + ";";
  pictrove_free(png);
  size_t names = 0;
  out += std::to_string(pictrove_icon_name_count(file, &names)) + " " + std::to_string(names) + ";";
  size_t warnings = 0;
  // Only the status of the count goes into the text; each warning then adds its own text.
  out += std::to_string(pictrove_warning_count(file, &warnings)) + ";";
  for (size_t i = 0; i < warnings; ++i) {
    const char* text = nullptr;
    // The warning text is copied and is not handed to pictrove_free.
    if (pictrove_warning_text(file, i, &text) == PICTROVE_OK) out += std::string(text) + ";";
  }
  return out;
}

// Each bad argument must give PICTROVE_ERROR_ARGUMENT, or PICTROVE_ERROR_OPEN for an empty name,
// and must leave the out-pointers cleared rather than crash.
TEST(Library, BadArgumentsAreRefusedWithoutACrash) {
  pictrove_file* file = nullptr;
  EXPECT_EQ(pictrove_open(nullptr, 0, &file), PICTROVE_ERROR_ARGUMENT);
  EXPECT_EQ(pictrove_open("x", 0, nullptr), PICTROVE_ERROR_ARGUMENT);
  EXPECT_EQ(pictrove_open("x", 0x7, &file), PICTROVE_ERROR_ARGUMENT);  // no such method
  EXPECT_EQ(pictrove_open("x", 0x400, &file), PICTROVE_ERROR_ARGUMENT);
  // An empty name is refused when the file is opened. A path that does not exist is accepted here
  // and fails only on first read, as the next test shows.
  EXPECT_EQ(pictrove_open("", 0, &file), PICTROVE_ERROR_OPEN);  // no file has no name
  // No refused open writes a handle.
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(pictrove_open_memory(nullptr, 4, "x.ico", 0, &file), PICTROVE_ERROR_ARGUMENT);
  size_t count = 0;
  EXPECT_EQ(pictrove_row_count(nullptr, &count), PICTROVE_ERROR_ARGUMENT);
  // A null handle gives an empty string, not a null pointer, so the result can always be printed.
  EXPECT_STREQ(pictrove_error_text(nullptr), "");
  // Closing a null handle and freeing a null buffer must both do nothing.
  pictrove_close(nullptr);
  pictrove_free(nullptr);

  ASSERT_EQ(pictrove_open(Fixture("groups.dll").c_str(), PICTROVE_METHOD_PE | PICTROVE_MODERN, &file), PICTROVE_OK);
  pictrove_row row{};
  // The index 1000 lies past the rows of the fixture.
  EXPECT_EQ(pictrove_row_info(file, 1000, &row), PICTROVE_ERROR_ARGUMENT);
  // The failed call leaves its message on the handle until a later call succeeds.
  EXPECT_STRNE(pictrove_error_text(file), "");
  EXPECT_EQ(pictrove_row_count(file, nullptr), PICTROVE_ERROR_ARGUMENT);
  uint8_t* data = nullptr;
  size_t size = 0;
  EXPECT_EQ(pictrove_group_file(file, 1000, &data, &size), PICTROVE_ERROR_ARGUMENT);
  // On failure the output pointer is set to null, so a caller may always free it.
  EXPECT_EQ(data, nullptr);
  // The pointer starts at "x" to show that a failing call overwrites it with null.
  const char* text = "x";
  EXPECT_EQ(pictrove_warning_text(file, 0, &text), PICTROVE_ERROR_ARGUMENT);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(pictrove_warning_count(file, nullptr), PICTROVE_ERROR_ARGUMENT);
  // Pictures are asked for at 1 to 1024 pixels.
  uint32_t width = 0;
  uint32_t height = 0;
  // These values are 0, the one past 1024, and the largest 32-bit value, so they cover both edges
  // of the accepted range and the extreme.
  for (const uint32_t wrong : {0u, 1025u, 0xFFFFFFFFu}) {
    EXPECT_EQ(pictrove_thumbnail_rgba(file, wrong, &width, &height, &data), PICTROVE_ERROR_ARGUMENT) << wrong;
    EXPECT_EQ(pictrove_thumbnail_png(file, wrong, &data, &size), PICTROVE_ERROR_ARGUMENT) << wrong;
    EXPECT_EQ(pictrove_group_best_rgba(file, 0, wrong, &width, &height, &data), PICTROVE_ERROR_ARGUMENT) << wrong;
    EXPECT_EQ(pictrove_group_best_png(file, 0, wrong, &data, &size), PICTROVE_ERROR_ARGUMENT) << wrong;
  }
  EXPECT_EQ(pictrove_row_count(file, &count), PICTROVE_OK);
  EXPECT_STREQ(pictrove_error_text(file), "");  // cleared by a call that succeeds
  pictrove_close(file);
}

TEST(Library, AFileThatIsGoneIsAnErrorWhenFirstRead) {
  pictrove::test::TempDir dir;
  const std::string path = dir.Path() + "/missing.exe";
  pictrove_file* file = nullptr;
  ASSERT_EQ(pictrove_open(path.c_str(), 0, &file), PICTROVE_OK);
  // Starts at 1 to show that the failing call writes 0.
  size_t count = 1;
  EXPECT_EQ(pictrove_row_count(file, &count), PICTROVE_ERROR_OPEN);
  EXPECT_EQ(count, 0u);
  // The message names the path that could not be opened.
  EXPECT_NE(std::string(pictrove_error_text(file)).find(path), std::string::npos);
  // A failed first read is not remembered as success; later calls fail in the same way.
  EXPECT_EQ(pictrove_group_count(file, &count), PICTROVE_ERROR_OPEN);
  pictrove_close(file);
}

// Every cut of real files, read through every function: statuses only, never a fault. A zip
// of them is read as a container too (damaged ones end with a warning).
TEST(Library, DamagedFilesAtEveryLength) {
  pictrove::test::TempDir dir;
  const std::string zip = dir.Path() + "/icons.zip";
  // Needs a zip program on the path; -j stores each entry under its bare file name, and the quotes
  // keep paths with spaces whole.
  ASSERT_EQ(std::system(("zip -q -j '" + zip + "' '" + Fixture("groups.dll") + "' '" + Fixture("three.ico") + "' '" +
                         Fixture("arrow.cur") + "'").c_str()),
            0);
  for (const std::string name : {"groups.dll", "modern64.dll", "three.ico", "png48.cur", "icons.zip"}) {
    const std::vector<uint8_t> bytes = pictrove::ReadWholeFile(name == "icons.zip" ? zip : Fixture(name));
    // Cuts each file at about 98 lengths. A 970-byte file gives step 10 and lengths 0, 10, …, 970.
    // A 975-byte file also gives step 10 but stops at 970, so its full length is not read.
    const size_t step = std::max<size_t>(1, bytes.size() / 97);
    for (size_t length = 0; length <= bytes.size(); length += step) {
      // The same bytes go through the PE reader and through the header reader with archives, which
      // reads the zip as a container.
      for (const unsigned options : {PICTROVE_METHOD_PE | PICTROVE_MODERN, PICTROVE_METHOD_HEADER | PICTROVE_MODERN | PICTROVE_ARCHIVES}) {
        pictrove_file* file = nullptr;
        // Opening from memory must succeed at every length, even 0; damage may show only in the
        // statuses of later calls.
        ASSERT_EQ(pictrove_open_memory(bytes.data(), length, name.c_str(), options, &file), PICTROVE_OK);
        // The text is thrown away. The test passes when no call faults, which the sanitizer build
        // checks.
        ReadAll(file);
        pictrove_close(file);
      }
    }
  }
}

TEST(Library, HandlesOnSeveralThreadsAtOnce) {
  // With 16 reads over these 8 files, each file is read twice, by index modulo the list size.
  const std::vector<std::string> names = {"groups.dll", "groups64.dll", "modern.dll", "three.ico", "arrow.cur",
                                          "quoted_number.dll", "cursors_and_icons.dll", "stored_entries.dll"};
  const auto read = [&](size_t i) {
    pictrove_file* file = nullptr;
    if (pictrove_open(Fixture(names[i % names.size()]).c_str(), PICTROVE_METHOD_PE | PICTROVE_MODERN, &file) != PICTROVE_OK) {
      // A failed open becomes a text, so the sequential and threaded results can still be compared
      // element by element.
      return std::string("open failed");
    }
    std::string all = ReadAll(file);
    pictrove_close(file);
    return all;
  };
  std::vector<std::string> alone;
  // The sequential pass gives the expected text for each index.
  for (size_t i = 0; i < 16; ++i) alone.push_back(read(i));
  // Sized before any thread starts, so each thread writes only its own element and the vector
  // never reallocates.
  std::vector<std::string> together(16);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < 16; ++i) threads.emplace_back([&, i] { together[i] = read(i); });
  for (std::thread& thread : threads) thread.join();
  // Equal results mean that handles open at the same time do not disturb each other.
  EXPECT_EQ(together, alone);
}

TEST(Library, PngFromRgba) {
  // 4 bytes per pixel times 3 × 2 pixels gives 24 bytes of RGBA.
  const std::vector<uint8_t> pixels(4 * 3 * 2, 0x80);
  uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(pictrove_png_from_rgba(3, 2, pixels.data(), &data, &size), PICTROVE_OK);
  // Bytes 1 to 3 of a PNG signature spell PNG; byte 0 is not a letter.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + 1, 3), "PNG");
  pictrove_free(data);
  // A zero width is refused.
  EXPECT_EQ(pictrove_png_from_rgba(0, 2, pixels.data(), &data, &size), PICTROVE_ERROR_ARGUMENT);
  // 2^20 × 2^20 is 2^40 pixels; this size is refused with an argument error.
  EXPECT_EQ(pictrove_png_from_rgba(1u << 20, 1u << 20, pixels.data(), &data, &size), PICTROVE_ERROR_ARGUMENT);
}

// A 16-bit program is a program too: its icon groups are named by their name records' rnID
// and rnOffset, in table order, and its groups give their files.
TEST(Library, NeProgramsGiveTheirIconNames) {
  const std::vector<uint8_t> icon = pictrove::test::ImageData(32, 4, 1);
  // A type-3 entry holds the image with id 1. The two type-14 entries are groups, one named by the
  // string APP and one by the number 7, and each points at image 1.
  const std::vector<uint8_t> ne = pictrove::test::BuildNe({
      {3, uint16_t{1}, icon},
      {14, std::string("APP"), pictrove::test::CompiledGroupData(1, {{32, 32, 16, 1, 4, static_cast<uint32_t>(icon.size()), 1}})},
      {14, uint16_t{7}, pictrove::test::CompiledGroupData(1, {{32, 32, 16, 1, 4, static_cast<uint32_t>(icon.size()), 1}})},
  });
  pictrove_file* file = nullptr;
  // Read with the header method, so the reader is chosen from the bytes.
  ASSERT_EQ(pictrove_open_memory(ne.data(), ne.size(), "old.exe", PICTROVE_METHOD_HEADER, &file), PICTROVE_OK);
  int program = 0;
  ASSERT_EQ(pictrove_is_program(file, &program), PICTROVE_OK);
  EXPECT_EQ(program, 1);
  size_t names = 0;
  ASSERT_EQ(pictrove_icon_name_count(file, &names), PICTROVE_OK);
  ASSERT_EQ(names, 2u);
  pictrove_icon_name first{};
  pictrove_icon_name second{};
  ASSERT_EQ(pictrove_icon_name_info(file, 0, &first), PICTROVE_OK);
  ASSERT_EQ(pictrove_icon_name_info(file, 1, &second), PICTROVE_OK);
  EXPECT_EQ(first.name_field & 0x8000u, 0u);  // a string name: the offset of its text
  // The top bit marks a numeric name, and 7 sits in the low bits.
  EXPECT_EQ(second.name_field, 0x8007u);
  EXPECT_TRUE(first.readable && second.readable);
  uint8_t* data = nullptr;
  size_t size = 0;
  // The name record gives the index of its group, and that index is used to build the group's
  // file.
  ASSERT_EQ(pictrove_group_file(file, second.group, &data, &size), PICTROVE_OK);
  // A 6-byte file header, one 16-byte directory entry, then the image bytes.
  EXPECT_EQ(size, 6 + 16 + icon.size());
  pictrove_free(data);
  pictrove_close(file);

  const std::vector<uint8_t> pe = pictrove::test::BuildPe({{3, 1u, 0, icon}});
  ASSERT_EQ(pictrove_open_memory(pe.data(), pe.size(), "new.dll", PICTROVE_METHOD_HEADER, &file), PICTROVE_OK);
  ASSERT_EQ(pictrove_is_program(file, &program), PICTROVE_OK);
  EXPECT_EQ(program, 1);
  pictrove_close(file);
  // 100 'M' bytes begin like the MZ signature but form no program, so the answer is 0 and not an
  // error.
  const std::vector<uint8_t> plain(100, 'M');
  ASSERT_EQ(pictrove_open_memory(plain.data(), plain.size(), "x.bin", PICTROVE_METHOD_HEADER, &file), PICTROVE_OK);
  ASSERT_EQ(pictrove_is_program(file, &program), PICTROVE_OK);
  EXPECT_EQ(program, 0);
  pictrove_close(file);
}

}  // namespace
