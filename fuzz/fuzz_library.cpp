// The C interface of libpictrove over arbitrary bytes, as a program using the library meets
// them. The first byte chooses the name the bytes are opened under (none: standard input, or
// an extension that chooses the reader), the second the options (method, modern, archives);
// the rest is the file. Every function is called on what it gives, and everything handed out
// is freed. A call succeeds exactly when it leaves no error text, and an index past the end
// is refused as an argument.
#include <pictrove/pictrove.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kNames[] = {nullptr, "f.ico", "f.cur", "f.exe", "f.ani", "f.zip", "f.bmp", "f.png"};
constexpr size_t kMostRows = 64;    // enough to reach every kind of row, few enough to stay quick
constexpr size_t kMostGroups = 32;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// The status, checked against the error text the handle keeps.
pictrove_status Checked(pictrove_file* file, pictrove_status status) {
  const char* text = pictrove_error_text(file);
  Check(text != nullptr);
  Check((status == PICTROVE_OK) == (std::strlen(text) == 0));
  return status;
}

// Reads the first and the last byte, so that memory handed out short is seen.
void Touch(const uint8_t* data, size_t size) {
  if (size == 0) return;
  volatile uint8_t first = data[0];
  volatile uint8_t last = data[size - 1];
  (void)first;
  (void)last;
}

void Bytes(pictrove_file* file, pictrove_status status, uint8_t* data, size_t size) {
  if (Checked(file, status) == PICTROVE_OK) {
    Check(data != nullptr);
    Touch(data, size);
  } else {
    Check(data == nullptr && size == 0);
  }
  pictrove_free(data);
}

void Picture(pictrove_file* file, pictrove_status status, uint32_t width, uint32_t height, uint8_t* rgba) {
  if (Checked(file, status) == PICTROVE_OK) {
    Check(rgba != nullptr && width != 0 && height != 0);
    Touch(rgba, size_t{width} * height * 4);
  } else {
    Check(rgba == nullptr);
  }
  pictrove_free(rgba);
}

void ReadRows(pictrove_file* file) {
  size_t rows = 0;
  Checked(file, pictrove_row_count(file, &rows));  // rows found before an error are kept
  for (size_t i = 0; i < rows && i < kMostRows; ++i) {
    pictrove_row row{};
    Check(Checked(file, pictrove_row_info(file, i, &row)) == PICTROVE_OK);
    Check(row.name != nullptr && row.source != nullptr && std::strlen(row.name) != 0);
    uint8_t* data = nullptr;
    size_t size = 0;
    const pictrove_status record = pictrove_row_record(file, i, &data, &size);
    Check(record == PICTROVE_OK && size >= 6);  // a directory header at least (copied as read)
    Bytes(file, record, data, size);
    uint32_t width = 0, height = 0;
    uint8_t* rgba = nullptr;
    const pictrove_status drawn = pictrove_row_rgba(file, i, &width, &height, &rgba);
    Picture(file, drawn, width, height, rgba);
  }
  pictrove_row row{};
  Check(Checked(file, pictrove_row_info(file, rows, &row)) == PICTROVE_ERROR_ARGUMENT);
}

void ReadGroups(pictrove_file* file) {
  size_t groups = 0;
  if (Checked(file, pictrove_group_count(file, &groups)) != PICTROVE_OK) return Check(groups == 0);
  for (size_t g = 0; g < groups && g < kMostGroups; ++g) {
    pictrove_group group{};
    Check(Checked(file, pictrove_group_info(file, g, &group)) == PICTROVE_OK);
    Check(group.name_text != nullptr && group.stem != nullptr && group.source != nullptr);
    for (size_t i = 0; i <= group.image_count; ++i) {
      pictrove_group_image image{};
      const pictrove_status status = Checked(file, pictrove_group_image_info(file, g, i, &image));
      Check((status == PICTROVE_OK) == (i < group.image_count));
    }
    uint8_t* data = nullptr;
    size_t size = 0;
    Bytes(file, pictrove_group_file(file, g, &data, &size), data, size);
    uint32_t width = 0, height = 0;
    uint8_t* rgba = nullptr;
    Picture(file, pictrove_group_best_rgba(file, g, 32, &width, &height, &rgba), width, height, rgba);
    Bytes(file, pictrove_group_best_png(file, g, 16, &data, &size), data, size);
  }
  pictrove_group group{};
  Check(Checked(file, pictrove_group_info(file, groups, &group)) == PICTROVE_ERROR_ARGUMENT);
}

void ReadTheRest(pictrove_file* file) {
  uint32_t width = 0, height = 0;
  uint8_t* rgba = nullptr;
  Picture(file, pictrove_thumbnail_rgba(file, 24, &width, &height, &rgba), width, height, rgba);
  uint8_t* data = nullptr;
  size_t size = 0;
  Bytes(file, pictrove_thumbnail_png(file, 48, &data, &size), data, size);
  int program = 0;
  Checked(file, pictrove_is_program(file, &program));
  size_t names = 0;
  Checked(file, pictrove_icon_name_count(file, &names));
  for (size_t i = 0; i < names; ++i) {
    pictrove_icon_name name{};
    Check(Checked(file, pictrove_icon_name_info(file, i, &name)) == PICTROVE_OK);
    size_t groups = 0;
    if (name.readable && pictrove_group_count(file, &groups) == PICTROVE_OK) Check(name.group < groups);
  }
  size_t warnings = 0;
  Check(Checked(file, pictrove_warning_count(file, &warnings)) == PICTROVE_OK);
  for (size_t i = 0; i <= warnings; ++i) {
    const char* text = nullptr;
    const pictrove_status status = Checked(file, pictrove_warning_text(file, i, &text));
    Check((status == PICTROVE_OK) == (i < warnings));
    if (status == PICTROVE_OK) Check(text != nullptr && std::strlen(text) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("PICTROVE_CONTAINER_MODULE", PICTROVE_CONTAINER_MODULE_FILE, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const unsigned options = (data[1] & 3u) % 3u | ((data[1] & 4u) != 0 ? PICTROVE_MODERN : 0u) |
                           ((data[1] & 8u) != 0 ? PICTROVE_ARCHIVES : 0u);
  pictrove_file* file = nullptr;
  Check(pictrove_open_memory(data + 2, size - 2, name, options, &file) == PICTROVE_OK && file != nullptr);
  // The groups first now and then: each read stands on its own.
  if ((data[1] & 16u) != 0) ReadGroups(file);
  ReadRows(file);
  ReadGroups(file);
  ReadTheRest(file);
  pictrove_close(file);
  return 0;
}
