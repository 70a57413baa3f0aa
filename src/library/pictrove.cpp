// The C interface: each function runs its work inside Guard, which turns every exception into
// a status and the handle's error text, so nothing is thrown across the interface.
#include "pictrove/pictrove.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "platform/errors.h"
#include "resource/file_names.h"
#include "resource/transparent_export.h"
#include "workflow/error_text.h"

using pictrove::library::LibraryFile;

// Owns what the C interface lends out: the LibraryFile, the error text that pictrove_error_text
// points into (Guard clears it at the start of each guarded call), and the UTF-8 group names whose
// c_str pointers pictrove_group_info hands out.
struct pictrove_file {
  explicit pictrove_file(LibraryFile f) : file(std::move(f)) {}
  LibraryFile file;
  std::string error;
  std::vector<std::string> groupNames;  // UTF-8, by group, made once the groups are read
};

namespace {

// The order of checks matters: ENoPicture derives from pictrove::Error, so it is tested before
// Error, or it would come back as DATA. Both allocation failures give MEMORY. Anything that is not
// a pictrove Error, such as a plain std::runtime_error, gives OTHER.
pictrove_status StatusOf(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return PICTROVE_ERROR_MEMORY;
  if (dynamic_cast<const pictrove::EOutOfMemory*>(&error) != nullptr) return PICTROVE_ERROR_MEMORY;
  if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) return PICTROVE_ERROR_ARGUMENT;
  if (dynamic_cast<const pictrove::library::ENoPicture*>(&error) != nullptr) return PICTROVE_ERROR_NO_PICTURE;
  if (dynamic_cast<const pictrove::EFOpenError*>(&error) != nullptr) return PICTROVE_ERROR_OPEN;
  if (dynamic_cast<const pictrove::Error*>(&error) != nullptr) return PICTROVE_ERROR_DATA;
  return PICTROVE_ERROR_OTHER;
}

// Runs `work` for the handle, keeping the text of its error.
template <typename Work>
pictrove_status Guard(pictrove_file* file, Work work) {
  // A null handle has nowhere to keep a text, so it gets only the status.
  if (file == nullptr) return PICTROVE_ERROR_ARGUMENT;
  try {
    // Cleared first so that a successful call leaves an empty text rather than the text of an
    // earlier failure.
    file->error.clear();
    work();
    return PICTROVE_OK;
  } catch (const std::out_of_range& error) {
    file->error = std::string(error.what()) + " index out of range";
    return PICTROVE_ERROR_ARGUMENT;
  } catch (const std::exception& error) {
    // Building the text can itself throw; the inner catch keeps that from crossing the C boundary,
    // leaves the text empty, and still returns the status of the original error.
    try {
      file->error = pictrove::ErrorText(error);
    } catch (...) {
      file->error.clear();
    }
    return StatusOf(error);
  } catch (...) {
    // Exceptions not derived from std::exception have no what() text to keep.
    file->error = "unknown error";
    return PICTROVE_ERROR_OTHER;
  }
}

// A copy of `bytes` in memory from malloc, for pictrove_free.
uint8_t* HandOut(const void* bytes, size_t size) {
  // malloc(0) may return null, which would look like a failure, so an empty copy asks for one
  // byte; pictrove_free can still release it. The memcpy is skipped because an empty vector's
  // data() may be null.
  auto* out = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (out == nullptr) throw std::bad_alloc();
  if (size != 0) std::memcpy(out, bytes, size);
  return out;
}

// The pixels are allocated first, so if that throws, width and height keep the zeroes the caller's
// entry point set.
void HandOutPicture(const pictrove::RgbaImage& picture, uint32_t* width, uint32_t* height, uint8_t** rgba) {
  *rgba = HandOut(picture.rgba.data(), picture.rgba.size());
  *width = static_cast<uint32_t>(picture.width);
  *height = static_cast<uint32_t>(picture.height);
}

void HandOutBytes(const std::vector<uint8_t>& bytes, uint8_t** data, size_t* size) {
  *data = HandOut(bytes.data(), bytes.size());
  *size = bytes.size();
}

// Sets *file to null before any check, so every failure leaves the caller with no handle. No
// handle exists yet to hold an error text, so any exception from make or new comes back as MEMORY,
// whatever its type.
pictrove_status Open(pictrove_file** file, unsigned options, const std::function<LibraryFile(const pictrove::LoadSettings&)>& make) {
  if (file == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *file = nullptr;
  // The low byte of options is the read method; the only other bits accepted are PICTROVE_MODERN
  // and PICTROVE_ARCHIVES. Any other bit, or a method above PICTROVE_METHOD_NONE, is rejected.
  const unsigned method = options & 0xFFu;
  if ((options & ~(0xFFu | PICTROVE_MODERN | PICTROVE_ARCHIVES)) != 0 || method > PICTROVE_METHOD_NONE) {
    return PICTROVE_ERROR_ARGUMENT;
  }
  // The first two settings are true only for the header method and the PE method, so any other
  // method in range leaves both false.
  const pictrove::LoadSettings settings{method == PICTROVE_METHOD_HEADER, method == PICTROVE_METHOD_PE,
                                        (options & PICTROVE_MODERN) != 0, (options & PICTROVE_ARCHIVES) != 0};
  try {
    *file = new pictrove_file(make(settings));
    return PICTROVE_OK;
  } catch (...) {
    return PICTROVE_ERROR_MEMORY;
  }
}

// The sizes a picture is asked for at: 1 to 1024 pixels.
bool PictureSize(uint32_t size) { return size >= 1 && size <= 1024; }

}  // namespace

extern "C" {

// Needs no handle and is not guarded; the text is a constant.
const char* pictrove_version(void) { return PICTROVE_VERSION; }

pictrove_status pictrove_open(const char* path, unsigned options, pictrove_file** file) {
  if (path == nullptr) return PICTROVE_ERROR_ARGUMENT;
  // An empty path is refused here rather than handed to LibraryFile. A null out-pointer takes
  // precedence and gives ARGUMENT.
  if (path[0] == '\0') {  // no file has no name
    if (file != nullptr) *file = nullptr;
    return file == nullptr ? PICTROVE_ERROR_ARGUMENT : PICTROVE_ERROR_OPEN;
  }
  // path is captured by reference, which is sound because Open calls the lambda before it returns.
  return Open(file, options, [&](const pictrove::LoadSettings& settings) { return LibraryFile(path, settings); });
}

pictrove_status pictrove_open_memory(const void* data, size_t size, const char* name, unsigned options,
                                     pictrove_file** file) {
  // Null data is accepted only with size 0. The bytes are copied inside the factory, so the
  // caller's buffer need only live for this call. A null name means the bytes are read as standard
  // input.
  if (data == nullptr && size != 0) return PICTROVE_ERROR_ARGUMENT;
  return Open(file, options, [&](const pictrove::LoadSettings& settings) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + size);
    return LibraryFile(std::move(copy), name ? std::optional<std::string>(name) : std::nullopt, settings);
  });
}

// Deleting null does nothing. Every text pointer handed out for this handle (error, names,
// sources, warnings) dies with it.
void pictrove_close(pictrove_file* file) { delete file; }

// A null handle gets an empty literal rather than null, so callers can print the result unchecked.
const char* pictrove_error_text(const pictrove_file* file) { return file == nullptr ? "" : file->error.c_str(); }

void pictrove_free(void* memory) { std::free(memory); }

// When the search ends with an error, the count is still the rows found before it, and the rethrow
// lets Guard record the error and its status. A caller can therefore read those rows even though
// the status is not OK.
pictrove_status pictrove_row_count(pictrove_file* file, size_t* count) {
  if (count == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *count = 0;
  return Guard(file, [&] {
    try {
      *count = file->file.Rows().size();
    } catch (...) {
      *count = file->file.RowsSoFar().size();
      throw;
    }
  });
}

pictrove_status pictrove_row_info(pictrove_file* file, size_t row, pictrove_row* info) {
  if (info == nullptr) return PICTROVE_ERROR_ARGUMENT;
  return Guard(file, [&] {
    size_t count = 0;
    // The nested call is guarded on its own, so its status is ignored and its exception does not
    // reach this lambda. Only the count matters here, and the error text it left is cleared
    // because that error is not this call's failure. RowsSoFar is used because Rows() would raise
    // that error again.
    pictrove_row_count(file, &count);
    file->error.clear();
    if (row >= count) throw std::out_of_range("row");
    const pictrove::library::LibraryRow& item = file->file.RowsSoFar()[row];
    // name and source below point into the handle's own row, not into copies.
    const pictrove::TResource& res = *item.record;
    const uint16_t type = pictrove::GetResType(res);
    *info = pictrove_row{};
    info->name = item.name.c_str();
    info->source = item.source.c_str();
    info->width = pictrove::GetResImageWidth(res);
    info->height = pictrove::GetResImageHeight(res);
    info->colors = pictrove::GetResColors(res);
    info->type = type == pictrove::kResIcon ? PICTROVE_TYPE_ICON : type == pictrove::kResCursor ? PICTROVE_TYPE_CURSOR : PICTROVE_TYPE_UNKNOWN;
    if (type == pictrove::kResCursor) {
      // A cursor's hotspot is two 16-bit values at kResHotSpotOffset: x at byte 0 and y at byte 2
      // of that 4-byte view.
      const pictrove::ByteView spot = res.View().Sub(pictrove::kResHotSpotOffset, 4);
      info->has_hotspot = 1;
      info->hotspot_x = spot.U16(0);
      info->hotspot_y = spot.U16(2);
    }
    info->png = res.FPngImage ? 1 : 0;
  });
}

pictrove_status pictrove_row_record(pictrove_file* file, size_t row, uint8_t** data, size_t* size) {
  if (data == nullptr || size == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *data = nullptr;
  *size = 0;
  return Guard(file, [&] {
    size_t count = 0;
    pictrove_row_count(file, &count);
    file->error.clear();
    if (row >= count) throw std::out_of_range("row");
    // The record's bytes go to malloc memory that the caller frees with pictrove_free.
    HandOutBytes(file->file.RowsSoFar()[row].record->Bytes(), data, size);
  });
}

pictrove_status pictrove_row_rgba(pictrove_file* file, size_t row, uint32_t* width, uint32_t* height, uint8_t** rgba) {
  if (width == nullptr || height == nullptr || rgba == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *rgba = nullptr;
  *width = *height = 0;
  // Outputs are zeroed before the guard, so any failure leaves a null buffer and a 0×0 size.
  return Guard(file, [&] { HandOutPicture(file->file.RowPicture(row), width, height, rgba); });
}

pictrove_status pictrove_group_count(pictrove_file* file, size_t* count) {
  if (count == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *count = 0;
  // Unlike pictrove_row_count, a failed read reports a count of 0.
  return Guard(file, [&] { *count = file->file.Groups().size(); });
}

pictrove_status pictrove_group_info(pictrove_file* file, size_t group, pictrove_group* info) {
  if (info == nullptr) return PICTROVE_ERROR_ARGUMENT;
  return Guard(file, [&] {
    const std::vector<pictrove::IconGroup>& groups = file->file.Groups();
    if (group >= groups.size()) throw std::out_of_range("group");
    // The names are rebuilt only when their count differs from the group count, so c_str pointers
    // from earlier calls keep pointing at the same strings.
    if (file->groupNames.size() != groups.size()) {
      file->groupNames.clear();
      for (const pictrove::IconGroup& g : groups) file->groupNames.push_back(pictrove::Utf8Text(g.name.text));
    }
    const pictrove::IconGroup& g = groups[group];
    *info = pictrove_group{};
    // Any type other than cursor is reported as ICON, whereas rows report UNKNOWN for such types.
    info->type = g.type == pictrove::kResCursor ? PICTROVE_TYPE_CURSOR : PICTROVE_TYPE_ICON;
    // has_name is 0 exactly when the group is a file group.
    info->has_name = g.IsFileGroup() ? 0 : 1;
    info->name_is_string = g.name.isString ? 1 : 0;
    info->name_id = g.name.id;
    info->name_text = file->groupNames[group].c_str();
    info->has_language = g.language ? 1 : 0;
    // A missing language reads as 0, so has_language is what tells it apart from a real language
    // 0.
    info->language = g.language.value_or(0);
    info->image_count = g.images.size();
    // stem and source point into the origin that LibraryFile keeps.
    const pictrove::library::GroupOrigin& origin = file->file.OriginOf(group);
    info->stem = origin.stem.c_str();
    info->source = origin.source.c_str();
  });
}

pictrove_status pictrove_group_image_info(pictrove_file* file, size_t group, size_t image, pictrove_group_image* info) {
  if (info == nullptr) return PICTROVE_ERROR_ARGUMENT;
  return Guard(file, [&] {
    const std::vector<pictrove::IconGroup>& groups = file->file.Groups();
    if (group >= groups.size()) throw std::out_of_range("group");
    // The group is checked first, so the message names whichever index failed first: "group" or
    // "image".
    if (image >= groups[group].images.size()) throw std::out_of_range("image");
    const pictrove::GroupImage& i = groups[group].images[image];
    *info = pictrove_group_image{};
    info->width = i.width;
    info->height = i.height;
    info->bits = i.bitCount;
    info->colors = i.colorCount;
    info->png = i.png ? 1 : 0;
    info->hotspot_x = i.hotSpotX;
    info->hotspot_y = i.hotSpotY;
    info->size = i.size;
  });
}

pictrove_status pictrove_group_file(pictrove_file* file, size_t group, uint8_t** data, size_t* size) {
  if (data == nullptr || size == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *data = nullptr;
  *size = 0;
  return Guard(file, [&] { HandOutBytes(file->file.GroupFile(group), data, size); });
}

pictrove_status pictrove_group_best_rgba(pictrove_file* file, size_t group, uint32_t size, uint32_t* width,
                                         uint32_t* height, uint8_t** rgba) {
  if (width == nullptr || height == nullptr || rgba == nullptr) return PICTROVE_ERROR_ARGUMENT;
  // The size is checked before the outputs are reset, so an out-of-range size returns ARGUMENT
  // with the caller's outputs untouched.
  if (!PictureSize(size)) return PICTROVE_ERROR_ARGUMENT;
  *rgba = nullptr;
  *width = *height = 0;
  return Guard(file, [&] { HandOutPicture(file->file.GroupPicture(group, size), width, height, rgba); });
}

pictrove_status pictrove_group_best_png(pictrove_file* file, size_t group, uint32_t size, uint8_t** data,
                                        size_t* length) {
  if (data == nullptr || length == nullptr) return PICTROVE_ERROR_ARGUMENT;
  if (!PictureSize(size)) return PICTROVE_ERROR_ARGUMENT;
  *data = nullptr;
  *length = 0;
  // The same rendering as the RGBA call, encoded as PNG bytes before being copied out.
  return Guard(file, [&] { HandOutBytes(pictrove::EncodeRgbaPng(file->file.GroupPicture(group, size)), data, length); });
}

pictrove_status pictrove_thumbnail_rgba(pictrove_file* file, uint32_t size, uint32_t* width, uint32_t* height,
                                        uint8_t** rgba) {
  if (width == nullptr || height == nullptr || rgba == nullptr) return PICTROVE_ERROR_ARGUMENT;
  if (!PictureSize(size)) return PICTROVE_ERROR_ARGUMENT;
  *rgba = nullptr;
  *width = *height = 0;
  // Which file's thumbnail is used, when archives are read, is decided by LibraryFile::Thumbnail.
  return Guard(file, [&] { HandOutPicture(file->file.Thumbnail(size), width, height, rgba); });
}

pictrove_status pictrove_thumbnail_png(pictrove_file* file, uint32_t size, uint8_t** data, size_t* length) {
  if (data == nullptr || length == nullptr) return PICTROVE_ERROR_ARGUMENT;
  if (!PictureSize(size)) return PICTROVE_ERROR_ARGUMENT;
  *data = nullptr;
  *length = 0;
  return Guard(file, [&] { HandOutBytes(pictrove::EncodeRgbaPng(file->file.Thumbnail(size)), data, length); });
}

pictrove_status pictrove_warning_count(pictrove_file* file, size_t* count) {
  if (count == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *count = 0;
  return Guard(file, [&] { *count = file->file.Warnings().size(); });
}

pictrove_status pictrove_warning_text(pictrove_file* file, size_t index, const char** text) {
  if (text == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *text = nullptr;
  return Guard(file, [&] {
    // The texts live in a deque that only grows, so pointers handed out earlier stay valid as
    // later reads add warnings.
    if (index >= file->file.Warnings().size()) throw std::out_of_range("warning");
    *text = file->file.Warnings()[index].c_str();
  });
}

pictrove_status pictrove_is_program(pictrove_file* file, int* is_program) {
  if (is_program == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *is_program = 0;
  // Asked through LibraryFile, which decides how much of the file to read.
  return Guard(file, [&] { *is_program = file->file.IsProgram() ? 1 : 0; });
}

pictrove_status pictrove_icon_name_count(pictrove_file* file, size_t* count) {
  if (count == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *count = 0;
  return Guard(file, [&] { *count = file->file.IconNames().size(); });
}

pictrove_status pictrove_icon_name_info(pictrove_file* file, size_t index, pictrove_icon_name* info) {
  if (info == nullptr) return PICTROVE_ERROR_ARGUMENT;
  return Guard(file, [&] {
    const std::vector<pictrove::library::IconName>& names = file->file.IconNames();
    if (index >= names.size()) throw std::out_of_range("icon name");
    *info = pictrove_icon_name{};
    info->name_field = names[index].nameField;
    info->offset_field = names[index].offsetField;
    // An unreadable name reports group 0, which is also a valid index, so callers must test
    // readable first.
    info->readable = names[index].group ? 1 : 0;
    info->group = names[index].group.value_or(0);
  });
}

// Takes no handle, so it is not guarded: exceptions are mapped with StatusOf, and no error text is
// kept.
pictrove_status pictrove_png_from_rgba(uint32_t width, uint32_t height, const uint8_t* rgba, uint8_t** data,
                                       size_t* length) {
  if (data == nullptr || length == nullptr || rgba == nullptr) return PICTROVE_ERROR_ARGUMENT;
  *data = nullptr;
  *length = 0;
  // Dividing instead of multiplying keeps the limit test free of overflow. For positive values,
  // width > limit / height holds exactly when width * height > limit; with a limit of 10 and a
  // height of 3, a width of 4 is refused (12) and a width of 3 is accepted (9).
  if (width == 0 || height == 0 || width > pictrove::kMaxIconPixels / height) return PICTROVE_ERROR_ARGUMENT;
  try {
    pictrove::RgbaImage picture;
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    // The caller's buffer must hold width * height * 4 bytes of RGBA, one row after another.
    picture.rgba.assign(rgba, rgba + size_t{width} * height * 4);
    HandOutBytes(pictrove::EncodeRgbaPng(picture), data, length);
    return PICTROVE_OK;
  } catch (const std::exception& error) {
    return StatusOf(error);
  } catch (...) {
    return PICTROVE_ERROR_OTHER;
  }
}

}  // extern "C"
