// A quick look at a file's first and last bytes before any archive reader is set up: false
// only when no reader the module enables could take the file, so that a folder of ordinary
// files costs little more to read with containers on. It errs towards true: whatever it lets
// through, the readers themselves decide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/container_api.h"

inline constexpr size_t kSniffHead = PICTROVE_LOOK_HEAD;
inline constexpr size_t kSniffTail = PICTROVE_LOOK_TAIL;

// `head` holds the file's first bytes (all of them when it is shorter), `tail` its last, and
// `size` is the file's size. An executable counts only when something follows its sections
// (a self-extracting archive is an executable followed by an archive) or it has resources of a
// type that may hold an archive (installers keep their cabinets so); one whose headers cannot
// be read that far counts whatever follows.
bool MayBeContainer(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize,
                    uint64_t size);

// Standard resource types whose data has a form of its own (cursors, bitmaps, icons, menus,
// dialogs, strings, fonts, accelerators, message tables, groups, versions, includes, plug and
// play, VxD, animated cursors and icons, HTML, manifests): no archive is kept in them.
bool FormedResourceType(uint32_t type);

// True when the bytes begin as a compound file (an MSI package is one) does.
bool IsCompoundFile(const unsigned char* head, size_t headSize);
