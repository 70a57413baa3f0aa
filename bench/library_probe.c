/* What a file manager or launcher asks of libpictrove for one program: its groups and the
 * picture the thumbnailer would show, as PNG bytes. Run whole by bench_groups for its time
 * and peak memory. Usage: pictrove-library-probe FILE SIZE */
#include <pictrove/pictrove.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  pictrove_file* file = NULL;
  size_t groups = 0;
  uint8_t* png = NULL;
  size_t size = 0;
  if (pictrove_open(argv[1], PICTROVE_METHOD_HEADER, &file) != PICTROVE_OK) return 1;
  if (pictrove_group_count(file, &groups) != PICTROVE_OK || groups == 0 ||
      pictrove_thumbnail_png(file, (uint32_t)strtoul(argv[2], NULL, 10), &png, &size) != PICTROVE_OK) {
    fprintf(stderr, "%s\n", pictrove_error_text(file));
    pictrove_close(file);
    return 1;
  }
  pictrove_free(png);
  pictrove_close(file);
  return 0;
}
