/* The interface between the core and the container reader module (pictrove-containers.so),
   which the core opens with dlopen on first use, so that no program links the archive
   libraries. Plain C: the module and the core may be built apart.

   Two tables cross it. The module exports one function, PICTROVE_CONTAINERS_ENTRY, returning
   its table of calls; the core hands each container it opens a source, an object that starts
   with the core's table of I/O calls, which is all the readers ever read through. Each table
   starts with its size and major version: a side accepts a table of its own major version and
   reads only the calls that the table's size covers. Calls added in a later minor version go
   at the end and may be NULL; the caller checks. */
#ifndef PICTROVE_CONTAINER_API_H
#define PICTROVE_CONTAINER_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PICTROVE_CONTAINERS_ENTRY "pictrove_containers"
#define PICTROVE_CONTAINERS_MAJOR 2u
#define PICTROVE_SOURCE_MAJOR 1u

/* How many bytes the quick look (may_contain) takes from the start of a file (an ISO 9660
   volume descriptor lies at 32768) and from its end (a zip's end of central directory, with
   its comment). */
#define PICTROVE_LOOK_HEAD (32768u + 8u)
#define PICTROVE_LOOK_TAIL (65535u + 22u)

/* ---- The source: bytes a reader reads, given by the core ---- */

typedef struct pictrove_source pictrove_source;

/* What read_at returns besides a count of bytes (> 0) or 0 at the end. */
enum {
  PICTROVE_SOURCE_FAILED = -1,   /* the bytes cannot be read (an I/O error) */
  PICTROVE_SOURCE_CANCELLED = -2 /* the reading was cancelled: the reader stops as for a failure */
};

typedef struct pictrove_source_api {
  uint32_t size;  /* sizeof the table as its maker knew it */
  uint32_t major; /* PICTROVE_SOURCE_MAJOR */
  /* Up to `count` bytes at `offset` into `buffer`, fewer only at the end of the source. */
  int64_t (*read_at)(pictrove_source* source, uint64_t offset, void* buffer, size_t count);
  /* The length of the source in bytes, when it was opened. */
  uint64_t (*length)(pictrove_source* source);
  /* All the bytes when they are in memory (valid while the source is open), else NULL. */
  const void* (*base)(pictrove_source* source);
  /* The path of the whole file the source is, for a library that reads only by path; NULL
     when the source is in memory or a part of a file. */
  const char* (*file_path)(pictrove_source* source);
  /* The bytes [offset, offset + size) of the source as a source of their own (an archive
     inside a program), clipped to the source; NULL when out of memory. Closed by its taker. */
  pictrove_source* (*sub_range)(pictrove_source* source, uint64_t offset, uint64_t size);
  /* A file named `name` in the same folder as the source (the next cabinet of a set, the
     slices of an installer): beside it on disk, or, for a member, in the same folder of the
     container holding it; NULL when there is none, or the name is not a plain file name.
     Closed by its taker. */
  pictrove_source* (*open_sibling)(pictrove_source* source, const char* name);
  /* Non-zero once the reading has been cancelled; read_at then fails. */
  int (*cancelled)(pictrove_source* source);
  /* Closes a source that sub_range or open_sibling gave; the core closes those it gave. */
  void (*close)(pictrove_source* source);
  /* Optional, added later (check the table's size): the source's own file name, without its
     folder (a member's name in its container: the slices of an installer are named after it);
     NULL when it has none. */
  const char* (*own_name)(pictrove_source* source);
} pictrove_source_api;

/* Every source starts with its table. */
struct pictrove_source {
  const pictrove_source_api* api;
};

/* ---- The module: readers of containers ---- */

typedef struct pictrove_container pictrove_container;

/* What an open or a member step found. */
enum {
  PICTROVE_CONTAINER_OK = 0,
  PICTROVE_CONTAINER_END = 1,           /* no more members */
  PICTROVE_CONTAINER_NOT_CONTAINER = 2, /* open: no reader recognised the bytes */
  PICTROVE_CONTAINER_DAMAGED = -1,      /* reading cannot go on; see error() */
  PICTROVE_CONTAINER_NO_MEMORY = -2     /* out of memory: an error, never "no container" */
};

/* The kinds of member. */
enum {
  PICTROVE_MEMBER_FILE = 0,
  PICTROVE_MEMBER_OTHER = 1 /* a folder, link, device or FIFO: nothing to read */
};

/* What read() returns besides a count of bytes (> 0) or 0 at the member's end. */
enum {
  PICTROVE_READ_UNDECODABLE = -1, /* this member cannot be decoded; the next may be */
  PICTROVE_READ_DAMAGED = -2,     /* the container cannot be read further */
  PICTROVE_READ_NO_MEMORY = -3    /* out of memory */
};

typedef struct pictrove_member {
  const char* name; /* as stored, '/' separated; valid until the next call */
  size_t name_size; /* bytes of name (it may hold NUL) */
  int64_t size;     /* -1 when the container does not say */
  int kind;
  int encrypted; /* non-zero: the member's data or name is encrypted */
} pictrove_member;

typedef struct pictrove_containers_api {
  uint32_t size;  /* sizeof the table as its maker knew it */
  uint32_t major; /* PICTROVE_CONTAINERS_MAJOR */
  uint32_t minor; /* raised with each call added at the end */
  /* Non-zero when some reader might take a file that begins with `head` and ends with `tail`
     (the first kSniffHead and last kSniffTail bytes, or all of a shorter file) and is `size`
     bytes long: the union of the readers' bids, a quick look that errs towards yes. */
  int (*may_contain)(const void* head, size_t head_size, const void* tail, size_t tail_size, uint64_t size);
  /* Opens `source`, which must outlive the container, with the reader that bids highest (the
     next bidder when it finds no container there). A container with no member at all is no
     container. On OK, *out is set; on DAMAGED too (then error() says why and next() reports
     DAMAGED). */
  int (*open)(pictrove_source* source, pictrove_container** out);
  /* The next member's header: OK, END, DAMAGED or NO_MEMORY. */
  int (*next)(pictrove_container* container, pictrove_member* member);
  /* Reads the current member's data. */
  int64_t (*read)(pictrove_container* container, void* buffer, size_t size);
  /* The raw bytes the reader has consumed so far, for the expansion bound. */
  uint64_t (*consumed)(pictrove_container* container);
  /* For a single file under a compression filter (x.exe.gz): the filter's usual suffix
     (".gz"); "" for an archive with members of their own. */
  const char* (*single_suffix)(pictrove_container* container);
  /* Why the last call failed, in English. */
  const char* (*error)(pictrove_container* container);
  void (*close)(pictrove_container* container);
  /* Optional: non-zero when the current member, not read yet, is one stored, contiguous range
     of the source, set in *offset and *size, so that its bytes may be read where they lie. */
  int (*data_extent)(pictrove_container* container, uint64_t* offset, uint64_t* size);
  /* Optional, minor 1: what the reader noticed and read past (a damaged index it did without),
     in English, once each; NULL when there is nothing more. Asked after open and after each
     next(); the text is valid until the next call. */
  const char* (*warning)(pictrove_container* container);
  /* Optional, minor 1: after data_extent answered, non-zero when the container states the
     CRC-32 of the member's range (a zip member stored as it is), set in *crc: libarchive does
     not check what it does not read, so the caller checks the bytes it reads. */
  int (*extent_crc)(pictrove_container* container, uint32_t* crc);
  /* Optional, minor 2: for a single file whose own name ends in single_suffix, what takes the
     suffix's place in its member's name (an MS-compressed file's stored last letter:
     NOTEPAD.EX_ holds NOTEPAD.EXE); "" drops the suffix. */
  const char* (*single_replacement)(pictrove_container* container);
} pictrove_containers_api;

typedef const pictrove_containers_api* (*pictrove_containers_entry)(void);

#ifdef __cplusplus
}
#endif

#endif
