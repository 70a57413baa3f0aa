/* The interface between the core and the container reader module (pictrove-containers.so),
   which the core opens with dlopen on first use, so that no program links the archive
   libraries. Plain C: the module and the core may be built apart. The module exports one
   function, PICTROVE_CONTAINERS_ENTRY, returning a table of the calls below. */
#ifndef PICTROVE_CONTAINER_API_H
#define PICTROVE_CONTAINER_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PICTROVE_CONTAINERS_ENTRY "pictrove_containers_v1"
#define PICTROVE_CONTAINERS_VERSION 1u

typedef struct pictrove_container pictrove_container;

/* What an open or a member step found. */
enum {
  PICTROVE_CONTAINER_OK = 0,
  PICTROVE_CONTAINER_END = 1,           /* no more members */
  PICTROVE_CONTAINER_NOT_CONTAINER = 2, /* open: no reader recognised the bytes */
  PICTROVE_CONTAINER_DAMAGED = -1       /* reading cannot go on; see error() */
};

/* The kinds of member. */
enum {
  PICTROVE_MEMBER_FILE = 0,
  PICTROVE_MEMBER_OTHER = 1 /* a folder, link, device or FIFO: nothing to read */
};

/* What read() returns besides a count of bytes (> 0) or 0 at the member's end. */
enum {
  PICTROVE_READ_UNDECODABLE = -1, /* this member cannot be decoded; the next may be */
  PICTROVE_READ_DAMAGED = -2      /* the container cannot be read further */
};

typedef struct pictrove_member {
  const char* name; /* as stored, '/' separated; valid until the next call */
  size_t name_size; /* bytes of name (it may hold NUL) */
  int64_t size;     /* -1 when the container does not say */
  int kind;
  int encrypted; /* non-zero: the member's data or name is encrypted */
} pictrove_member;

typedef struct pictrove_container_api {
  uint32_t version;
  /* Opens a file or bytes in memory (which must outlive the container). A container with no
     member at all is reported as no container. On PICTROVE_CONTAINER_OK, *out is set; on
     DAMAGED too (then error() says why and next() reports DAMAGED). */
  int (*open_file)(const char* path, pictrove_container** out);
  int (*open_memory)(const void* data, size_t size, pictrove_container** out);
  /* The next member's header: OK, END or DAMAGED. */
  int (*next)(pictrove_container* container, pictrove_member* member);
  /* Reads the current member's data. */
  long (*read)(pictrove_container* container, void* buffer, size_t size);
  /* The raw bytes the reader has consumed so far, for the expansion bound. */
  uint64_t (*consumed)(pictrove_container* container);
  /* For a single file under a compression filter (x.exe.gz): the filter's usual suffix
     (".gz"); "" for an archive with members of their own. */
  const char* (*single_suffix)(pictrove_container* container);
  /* Why the last call failed, in English. */
  const char* (*error)(pictrove_container* container);
  void (*close)(pictrove_container* container);
} pictrove_container_api;

typedef const pictrove_container_api* (*pictrove_containers_entry)(void);

#ifdef __cplusplus
}
#endif

#endif
