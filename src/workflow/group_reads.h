// The icon and cursor groups of the files a command names: the files walked as a drop walks
// them (folders as trees first, then the files), each file's groups in resource-directory
// order, whatever the extraction method and the modern-images switch say.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "resource/icon_groups.h"
#include "workflow/file_groups.h"

namespace pictrove {

struct GroupSourceFile {
  std::string path;            // as named or as found in a folder; "-" for standard input
  std::string stem;            // the file-name part before its first '.', "stdin" for standard input
  bool standardInput = false;
  bool inMemory = false;       // standard input or a container's member: its bytes are below
  std::vector<uint8_t> bytes;  // those bytes; other files are read again for their images
  std::vector<IconGroup> groups;
  std::optional<AnimationSequence> sequence;  // an animated cursor's
};

struct GroupReadHooks {
  // Also read the groups of containers' members (ExtractionDriver::FOpenArchives), each member
  // listed as a file of its own from CONTAINER!/MEMBER, read from its bytes in memory.
  bool openArchives = false;
  // A container member passed over or a container that ended early, with the reason.
  std::function<void(const std::string& source, const std::string& reason)> onWarning;
  // Keep members' bytes for OpenGroupSource after the read (a save of chosen groups); else
  // they are dropped once onFileRead has seen them.
  bool keepMemberBytes = false;
  // With a reader set, the path "-" is standard input; a read that fails is an error.
  std::function<std::vector<uint8_t>()> readStandardInput;
  // With a reader set, every other name given is a file its caller holds in memory, whatever
  // the file system holds under that name: its bytes come from the reader, read as a file of
  // that name and content.
  std::function<std::vector<uint8_t>(const std::string& path)> readFileBytes;
  // A file about to be read, with the number of groups read before it.
  std::function<void(const std::string& path, size_t groupsSoFar)> onFile;
  // What is passed over without ending the command: a folder or file that cannot be read, a
  // malformed file (its groups read before the fault stay), a group whose images cannot be
  // resolved or read; with the reason in English.
  std::function<void(const std::string& path, const std::string& reason)> onPassedOver;
  // What --verbose adds about a file read: an animated cursor's sequence, one step a line
  // ("step 0: frame 1, 10 jiffies"), and where its header differs from its chunks.
  std::function<void(const std::string& path, const std::string& note)> onNote;
  // Each file's groups once they are read, while its bytes are still open in `source`.
  std::function<void(const GroupSourceFile& file, RandomSource& source)> onFileRead;
  // Any other error of one file; the command goes on with the next file when it returns
  // true. Without a handler the error ends the command.
  std::function<bool(const std::string& path, const std::exception& error)> onFileError;
};

// Files without groups are left out.
std::vector<GroupSourceFile> ReadDropGroups(const std::vector<std::string>& names, const GroupReadHooks& hooks);

// The bytes of a file read by ReadDropGroups, opened again to read its images; raises
// EFOpenError when the file cannot be opened any more.
std::unique_ptr<RandomSource> OpenGroupSource(const GroupSourceFile& file);

// The images as "WxH/bits", in group order, separated by blanks.
std::string GroupImagesText(const IconGroup& group);

}  // namespace pictrove
