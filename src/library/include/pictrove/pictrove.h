/* libpictrove: the icons and cursors stored inside files, for other programs.
 *
 * A file is opened by path, or as bytes in memory with a name whose extension chooses the
 * reader as a path's would. Opening reads nothing: the file's rows (the single images the
 * command line `pictrove-cli list` lists) are searched when first asked for, and its icon and
 * cursor groups (`pictrove-cli list --groups`) read when first asked for.
 *
 * Every function returns a status; where it is not PICTROVE_OK, pictrove_error_text gives the
 * text the command line prints for the same error. Nothing is thrown or ended across this
 * interface. Memory handed out (bytes, pictures) is freed by pictrove_free; texts in the info
 * structures belong to the handle and stay valid until it is closed.
 *
 * A handle is used by one thread at a time; different handles may be used on different
 * threads at once.
 *
 * Plain C99. */
#ifndef PICTROVE_PICTROVE_H
#define PICTROVE_PICTROVE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PICTROVE_VERSION_MAJOR 0
#define PICTROVE_VERSION_MINOR 1

/* The library's version, such as "0.1.0". */
const char* pictrove_version(void);

typedef enum pictrove_status {
  PICTROVE_OK = 0,
  PICTROVE_ERROR_ARGUMENT = 1,   /* a null pointer, an index out of range, unknown options */
  PICTROVE_ERROR_OPEN = 2,       /* the file cannot be opened or read */
  PICTROVE_ERROR_DATA = 3,       /* data that cannot be read as what it says it is */
  PICTROVE_ERROR_NO_PICTURE = 4, /* no image to show: no icon group, or none that decodes */
  PICTROVE_ERROR_MEMORY = 5,     /* out of memory */
  PICTROVE_ERROR_OTHER = 6
} pictrove_status;

/* Options of pictrove_open: one method, and any of PICTROVE_MODERN and PICTROVE_ARCHIVES. */
#define PICTROVE_METHOD_HEADER 0u /* scan any file for icon images (the default) */
#define PICTROVE_METHOD_PE 1u     /* read the icon and cursor resources of 32-bit PE files */
#define PICTROVE_METHOD_NONE 2u   /* read nothing from files other than icon and cursor files */
#define PICTROVE_MODERN 0x100u    /* also read PNG-compressed icons and 64-bit PE files */
/* Also read the members of archives, disk images, compressed files and installers, as
 * `pictrove-cli list --archives` does: a container's rows and groups are its members', each
 * member read as a file of its own name and content and shown from CONTAINER!/MEMBER (an
 * executable followed by an archive gives its own first). The container reader module
 * pictrove-containers.so is loaded on first use: from PICTROVE_CONTAINER_MODULE when that names
 * it, else as installed with this library (beside it, or in its folder's pictrove/). What the
 * container reader warns of is kept: pictrove_warning_count. The bytes of the members that
 * have groups are held until the handle is closed (their group files are made from them). */
#define PICTROVE_ARCHIVES 0x200u

/* Types of rows and groups. */
#define PICTROVE_TYPE_UNKNOWN 0
#define PICTROVE_TYPE_ICON 1
#define PICTROVE_TYPE_CURSOR 2

typedef struct pictrove_file pictrove_file;

/* Opens `path` (nothing is read yet). On success *file is the handle; close it with
 * pictrove_close. Fails only for bad arguments or memory. The options apply to the rows; groups
 * are read from PE files and icon and cursor files whatever they say, as list --groups does. */
pictrove_status pictrove_open(const char* path, unsigned options, pictrove_file** file);

/* Opens a copy of `size` bytes at `data`, read as a file named `name` would be (its extension
 * chooses the reader; rows are named after it). `name` may be NULL: read as any file, named
 * "stdin" as the command line names standard input. */
pictrove_status pictrove_open_memory(const void* data, size_t size, const char* name, unsigned options,
                                     pictrove_file** file);

/* Closes the handle and frees what it holds; NULL does nothing. */
void pictrove_close(pictrove_file* file);

/* The text of the handle's last error, in the command line's words; "" when the last call
 * succeeded. Valid until the next call on the handle. */
const char* pictrove_error_text(const pictrove_file* file);

/* Frees memory the library handed out; NULL does nothing. */
void pictrove_free(void* memory);

/* --- rows: the single images found ---------------------------------------------------- */

typedef struct pictrove_row {
  const char* name;   /* name(N), as the command line lists it (the file system's bytes) */
  const char* source; /* the path, or the name given to pictrove_open_memory; a container's
                         member's rows: CONTAINER!/MEMBER */
  int32_t width;
  int32_t height;
  int32_t colors;     /* the colour count */
  int type;           /* PICTROVE_TYPE_* */
  int has_hotspot;    /* 1 for a cursor row */
  uint16_t hotspot_x;
  uint16_t hotspot_y;
  int png;            /* 1 for a PNG-compressed image */
} pictrove_row;

/* The number of rows; the first call searches the file. When the search ends in an error,
 * *count is still set to the rows found before it, and the error is returned. */
pictrove_status pictrove_row_count(pictrove_file* file, size_t* count);
pictrove_status pictrove_row_info(pictrove_file* file, size_t row, pictrove_row* info);
/* The row's record: the single-image .ICO or .CUR file `save --format=ico` writes. */
pictrove_status pictrove_row_record(pictrove_file* file, size_t row, uint8_t** data, size_t* size);
/* The row's picture at its own size: R, G, B, A per pixel, rows top-down. */
pictrove_status pictrove_row_rgba(pictrove_file* file, size_t row, uint32_t* width, uint32_t* height,
                                  uint8_t** rgba);

/* --- groups: icons and cursors as Windows groups their sizes --------------------------- */

typedef struct pictrove_group {
  int type;               /* PICTROVE_TYPE_ICON or PICTROVE_TYPE_CURSOR */
  int has_name;           /* 0 for an icon or cursor file's own group */
  int name_is_string;
  uint32_t name_id;       /* the number, when the name is one */
  const char* name_text;  /* the string name in UTF-8 (U+FFFD for an unpaired surrogate), else "" */
  int has_language;       /* 0 for an icon or cursor file's own group */
  uint32_t language;
  size_t image_count;
  const char* stem;       /* the file's stem, as list --groups prints it (a member's own) */
  const char* source;     /* the file the group is read from, as list --groups prints it: the
                             path, the name, or CONTAINER!/MEMBER */
} pictrove_group;

typedef struct pictrove_group_image {
  uint32_t width;
  uint32_t height;
  uint16_t bits;          /* bits per pixel */
  uint8_t colors;         /* the colour-count byte */
  int png;
  uint16_t hotspot_x;     /* a cursor's hot spot */
  uint16_t hotspot_y;
  uint32_t size;          /* bytes of image data */
} pictrove_group_image;

/* The number of groups; the first call reads them. A malformed file gives the groups read
 * before the fault, as list --groups does. */
pictrove_status pictrove_group_count(pictrove_file* file, size_t* count);
pictrove_status pictrove_group_info(pictrove_file* file, size_t group, pictrove_group* info);
pictrove_status pictrove_group_image_info(pictrove_file* file, size_t group, size_t image, pictrove_group_image* info);
/* The group's .ico or .cur file, as `save --format=groups` writes it. */
pictrove_status pictrove_group_file(pictrove_file* file, size_t group, uint8_t** data, size_t* size);
/* The group's picture for `size` as the thumbnailer chooses it: the smallest image at least
 * `size` wide, else the largest (the deepest of equal widths; the next when one does not
 * decode), scaled down to fit `size` and never enlarged. As RGBA, or as PNG file bytes. `size`
 * is 1 to 1024, else PICTROVE_ERROR_ARGUMENT. */
pictrove_status pictrove_group_best_rgba(pictrove_file* file, size_t group, uint32_t size, uint32_t* width,
                                         uint32_t* height, uint8_t** rgba);
pictrove_status pictrove_group_best_png(pictrove_file* file, size_t group, uint32_t size, uint8_t** data,
                                        size_t* length);

/* The file's thumbnail for `size`, as pictrove-thumbnailer makes it: the first icon group
 * with an image that decodes. PICTROVE_ERROR_NO_PICTURE when there is none. With
 * PICTROVE_ARCHIVES, a container's: the file's own when it has one, else the first member's
 * in the order of the groups. `size` is 1 to 1024, else PICTROVE_ERROR_ARGUMENT. */
pictrove_status pictrove_thumbnail_rgba(pictrove_file* file, uint32_t size, uint32_t* width, uint32_t* height,
                                        uint8_t** rgba);
pictrove_status pictrove_thumbnail_png(pictrove_file* file, uint32_t size, uint8_t** data, size_t* length);

/* --- warnings of the container reader (with PICTROVE_ARCHIVES) ------------------------ */

/* What the reads so far were warned of: a damaged container, a member passed over (encrypted,
 * undecodable), a bound reached. Each text as the command line prints it after "warning: ":
 * "SOURCE: REASON". The rows and the groups walk the same container: a warning both reads give
 * is listed once. Ask after the rows or the groups were read; a text stays valid until the
 * handle is closed. */
pictrove_status pictrove_warning_count(pictrove_file* file, size_t* count);
pictrove_status pictrove_warning_text(pictrove_file* file, size_t index, const char** text);

/* --- icons as a PE file's resource directory numbers them ------------------------------ */

/* *is_program is 1 for a PE file or a 16-bit NE program or icon library ("MZ", and the PE or
 * NE signature where e_lfanew points), else 0. */
pictrove_status pictrove_is_program(pictrove_file* file, int* is_program);

/* The names of a program's icon groups (RT_GROUP_ICON) in resource directory order, each at
 * its first language: the name entry's two stored fields (an NE file's: rnID and rnOffset),
 * and the group it gives. Always the file's own directory; with PICTROVE_ARCHIVES a group
 * not among the groups listed is not readable. */
typedef struct pictrove_icon_name {
  uint32_t name_field;   /* an ID, or the high bit and the offset of a string name */
  uint32_t offset_field; /* the offset of its language directory, with the high bit */
  int readable;          /* 0 when the group cannot be read (its data or an image is damaged) */
  size_t group;          /* when readable, the group's index for pictrove_group_* */
} pictrove_icon_name;

pictrove_status pictrove_icon_name_count(pictrove_file* file, size_t* count);
pictrove_status pictrove_icon_name_info(pictrove_file* file, size_t index, pictrove_icon_name* info);

/* A picture (RGBA rows top-down, width * height * 4 bytes) as PNG file bytes: 8-bit RGBA. */
pictrove_status pictrove_png_from_rgba(uint32_t width, uint32_t height, const uint8_t* rgba, uint8_t** data,
                                       size_t* length);

#ifdef __cplusplus
}
#endif

#endif /* PICTROVE_PICTROVE_H */
