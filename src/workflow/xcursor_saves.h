// The X cursor save of the command line: one X cursor file per cursor source of the files read
// for groups (a cursor file, a program's cursor group, an animated cursor as one animation),
// into a folder, or as a cursor theme whose file names a map gives.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "resource/xcursor_file.h"
#include "workflow/group_reads.h"

namespace pictrove {

struct XcursorSource {
  // The file name written without a theme: the safe stem of the cursor file or animated
  // cursor, or the group file's stem (STEM-NAME) of a program's group; unique in one save.
  std::string name;
  std::string wanted;  // the name before the unique-name rule
  const GroupSourceFile* file = nullptr;
  std::vector<size_t> groups;  // one still cursor group, or an animated cursor's frames
  bool animated = false;
};

// The cursor sources of `files`, in order; icon groups are none.
std::vector<XcursorSource> XcursorSources(const std::vector<GroupSourceFile>& files);

// The images of one source, read again from its file.
std::vector<XcursorImage> XcursorSourceImages(RandomSource& source, const XcursorSource& cursor);

// One line of a theme's map: "XCURSORNAME = SOURCE".
struct ThemeMapLine {
  std::string cursor;
  std::string source;
  size_t line = 0;  // from 1
};

// A map or theme name that cannot be used; the text says where and why.
class ThemeMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lines of a map: blank lines and lines starting with '#' are left out; XCURSORNAME is one
// path component of letters, digits, '_' and '-', given once; SOURCE is the rest of the line,
// blanks around it trimmed.
std::vector<ThemeMapLine> ParseThemeMap(const std::string& text);

// The alias sets of cursor themes: within a set, the names a map leaves out are made links to
// the first name of the set it gives.
extern const std::vector<std::vector<const char*>> kXcursorAliasSets;

struct XcursorSaveEvents {
  // A source written under another name than it wanted (the unique-name rule).
  std::function<void(const std::string& wanted, const std::string& written)> onRenamed;
  // A source a theme's map leaves out.
  std::function<void(const std::string& source)> onSkipped;
};

// Writes FOLDER/NAME for each source.
void SaveXcursors(const std::vector<GroupSourceFile>& files, const std::string& folder, const XcursorSaveEvents& events);

// Writes FOLDER/THEME/index.theme and FOLDER/THEME/cursors/: a file per map line, then the
// aliases as symbolic links. Every name written is removed first (a file or a link; never
// written through). Raises ThemeMapError, before writing anything, for a map line that
// matches no source and for a theme name that is not one path component.
void SaveXcursorTheme(const std::vector<GroupSourceFile>& files, const std::string& folder, const std::string& theme,
                      const std::vector<ThemeMapLine>& map, const XcursorSaveEvents& events);

}  // namespace pictrove
