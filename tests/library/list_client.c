/* A program of another project, built against the installed libpictrove: prints a file's
 * rows as `pictrove-cli list` does and its groups as `pictrove-cli list --groups` does, and
 * writes each group's file as OUT/N.ico or N.cur; then the container reader's warnings. On an
 * error it prints the library's text as the command line prints it and ends with status 1.
 * Usage: list_client PATH OUT [pe|header|none] [modern|-] [archives] */
#include <pictrove/pictrove.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(pictrove_file* file) {
  fprintf(stderr, "pictrove-cli: %s\n", pictrove_error_text(file));
  pictrove_close(file);
  return 1;
}

static const char* type_name(int type) {
  return type == PICTROVE_TYPE_ICON ? "Icon" : type == PICTROVE_TYPE_CURSOR ? "Cursor" : "Unknown";
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  unsigned options = PICTROVE_METHOD_HEADER;
  if (argc > 3 && strcmp(argv[3], "pe") == 0) options = PICTROVE_METHOD_PE;
  if (argc > 3 && strcmp(argv[3], "none") == 0) options = PICTROVE_METHOD_NONE;
  if (argc > 4 && strcmp(argv[4], "modern") == 0) options |= PICTROVE_MODERN;
  if (argc > 5 && strcmp(argv[5], "archives") == 0) options |= PICTROVE_ARCHIVES;
  pictrove_file* file = NULL;
  if (pictrove_open(argv[1], options, &file) != PICTROVE_OK) return 1;

  size_t rows = 0;
  if (pictrove_row_count(file, &rows) != PICTROVE_OK) return fail(file);
  for (size_t i = 0; i < rows; ++i) {
    pictrove_row row;
    if (pictrove_row_info(file, i, &row) != PICTROVE_OK) return fail(file);
    printf("row\t%s\t%d x %d\t%d\t%s\t%s\n", row.name, (int)row.width, (int)row.height, (int)row.colors,
           type_name(row.type), row.source);
  }

  size_t groups = 0;
  if (pictrove_group_count(file, &groups) != PICTROVE_OK) return fail(file);
  for (size_t g = 0; g < groups; ++g) {
    pictrove_group group;
    if (pictrove_group_info(file, g, &group) != PICTROVE_OK) return fail(file);
    printf("group\t%zu\t%s\t", g, group.stem);
    if (!group.has_name) {
      printf("-\t-");
    } else if (group.name_is_string) {
      printf("'%s'\t%u", group.name_text, (unsigned)group.language);
    } else {
      printf("%u\t%u", (unsigned)group.name_id, (unsigned)group.language);
    }
    printf("\t%s\t", type_name(group.type));
    for (size_t i = 0; i < group.image_count; ++i) {
      pictrove_group_image image;
      if (pictrove_group_image_info(file, g, i, &image) != PICTROVE_OK) return fail(file);
      printf("%s%ux%u/%u", i ? " " : "", (unsigned)image.width, (unsigned)image.height, (unsigned)image.bits);
    }
    printf("\t%s\n", group.source);

    uint8_t* data = NULL;
    size_t size = 0;
    if (pictrove_group_file(file, g, &data, &size) != PICTROVE_OK) return fail(file);
    char name[4096];
    snprintf(name, sizeof name, "%s/%zu%s", argv[2], g, group.type == PICTROVE_TYPE_CURSOR ? ".cur" : ".ico");
    FILE* out = fopen(name, "wb");
    if (out == NULL || fwrite(data, 1, size, out) != size || fclose(out) != 0) return 1;
    pictrove_free(data);
  }

  size_t warnings = 0;
  if (pictrove_warning_count(file, &warnings) != PICTROVE_OK) return fail(file);
  for (size_t i = 0; i < warnings; ++i) {
    const char* text = NULL;
    if (pictrove_warning_text(file, i, &text) != PICTROVE_OK) return fail(file);
    printf("warning\t%s\n", text);
  }
  pictrove_close(file);
  return 0;
}
