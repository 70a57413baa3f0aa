// A quick look at a file's first and last bytes before any archive reader is set up: false
// only when no reader the module enables could take the file, so that a folder of ordinary
// files costs little more to read with containers on. It errs towards true: whatever it lets
// through, the readers themselves decide.
#pragma once

#include <cstddef>
#include <cstdint>

// How many bytes the look needs from the start of the file (an ISO 9660 volume descriptor
// lies at 32768) and from its end (a zip's end of central directory, with its comment).
inline constexpr size_t kSniffHead = 32768 + 8;
inline constexpr size_t kSniffTail = 65535 + 22;

// `head` holds the file's first bytes (all of them when it is shorter), `tail` its last, and
// `size` is the file's size. An executable counts only when something follows its sections
// (a self-extracting archive is an executable followed by an archive); one whose headers
// cannot be read that far counts whatever follows.
bool MayBeContainer(const unsigned char* head, size_t headSize, const unsigned char* tail, size_t tailSize,
                    uint64_t size);
