/*
 * Turns the cursor groups of files read for groups into X cursor sources and writes them either
 * flat into one folder or as a cursor theme. XcursorSources walks the files once and gives every
 * source a name that is unique within the call. Both saves build the source list the same way, so
 * a given set of files always yields the same names. Each write reopens the source's file and
 * rebuilds the X cursor bytes from it. The theme save first checks the theme name and every map
 * line, and only then creates folders, writes index.theme and the mapped files, and finally links
 * the alias names.
 */
#include "workflow/xcursor_saves.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/save_file.h"
#include "platform/streams.h"
#include "resource/file_names.h"
#include "workflow/group_saves.h"
#include "workflow/unique_names.h"

namespace pictrove {

namespace {

// Only ASCII letters, digits, '_' and '-', and never empty, so a name can hold no '/' and cannot
// be "." or "..", and stays one file directly under cursors/.
bool IsCursorName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

// Strips spaces, tabs and '\r' at both ends, so CRLF map lines read like LF ones; an all-blank
// line gives the empty string, which the parser skips.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Writes `bytes` as a new file under `path`, whatever had the name before.
void WriteNew(const std::string& path, const std::vector<uint8_t>& bytes) {
  RemoveExistingName(path);
  WriteWholeFile(path, ByteView(bytes));
}

// Nothing is cached: each call reopens the file and rebuilds the images, so a source that several
// map lines name is read once per line.
std::vector<uint8_t> XcursorBytes(const XcursorSource& cursor) {
  const std::unique_ptr<RandomSource> source = OpenGroupSource(*cursor.file);
  return BuildXcursorFile(XcursorSourceImages(*source, cursor));
}

}  // namespace

// Names in one set stand for the same cursor; the theme save links the missing ones to whichever
// name of the set the map wrote.
const std::vector<std::vector<const char*>> kXcursorAliasSets = {
    {"left_ptr", "default", "arrow", "top_left_arrow"},
    {"xterm", "text"},
    {"hand2", "pointer", "hand1"},
    {"watch", "wait"},
    {"left_ptr_watch", "progress"},
    {"not-allowed", "circle"},
    {"fleur", "move"},
    {"sb_h_double_arrow", "ew-resize"},
    {"sb_v_double_arrow", "ns-resize"},
    {"size_fdiag", "nwse-resize"},
    {"size_bdiag", "nesw-resize"},
};

// One UniqueFileNames with an empty extension covers every file of the call, so names are claimed
// in the order sources are met.
std::vector<XcursorSource> XcursorSources(const std::vector<GroupSourceFile>& files) {
  std::vector<XcursorSource> sources;
  UniqueFileNames names;
  // The name only differs from wanted when an earlier source took the stem: two cursor files whose
  // stem is "arrow" give "arrow" and then "arrow~1".
  const auto add = [&](XcursorSource cursor, const std::string& wanted) {
    cursor.wanted = SafeFileStem(wanted);
    cursor.name = names.Claim(cursor.wanted, "");
    sources.push_back(std::move(cursor));
  };
  for (const GroupSourceFile& file : files) {
    std::vector<std::string> stems;
    XcursorSource animated;
    animated.file = &file;
    animated.animated = true;
    for (size_t i = 0; i < file.groups.size(); ++i) {
      const IconGroup& group = file.groups[i];
      if (group.type != kResCursor) continue;
      // All animated cursor frames of a file become one source, added after the file's still
      // cursors and so claiming its name after theirs.
      if (group.source == GroupSourceKind::AnimatedCursor) {
        animated.groups.push_back(i);
        continue;
      }
      XcursorSource still;
      still.file = &file;
      still.groups = {i};
      if (group.IsFileGroup()) {
        add(std::move(still), file.stem);
      } else {
        // The group file stems are computed at most once per file, and only when a program group
        // needs one; they are indexed by group position.
        if (stems.empty()) stems = GroupFileStems(file);
        add(std::move(still), stems[i]);
      }
    }
    if (!animated.groups.empty()) add(std::move(animated), file.stem);
  }
  return sources;
}

std::vector<XcursorImage> XcursorSourceImages(RandomSource& source, const XcursorSource& cursor) {
  const std::vector<IconGroup>& groups = cursor.file->groups;
  if (!cursor.animated) return StillCursorImages(source, groups.at(cursor.groups.at(0)));
  // Frames by index; a frame passed over has no group, and the steps showing it are left out.
  std::vector<const IconGroup*> frames;
  for (const size_t index : cursor.groups) {
    const IconGroup& group = groups.at(index);
    // Frames are placed by their group's numeric id, and gaps stay null: ids 0 and 2 give three
    // slots, with slot 1 null.
    if (frames.size() <= group.name.id) frames.resize(size_t{group.name.id} + 1, nullptr);
    frames[group.name.id] = &group;
  }
  std::vector<AnimationStep> steps;
  if (cursor.file->sequence) steps = cursor.file->sequence->steps;
  // With no sequence, or an empty one, there is one step per slot in index order, each with 0 as
  // its second value, null slots included.
  if (steps.empty()) {
    for (uint32_t i = 0; i < frames.size(); ++i) steps.push_back({i, 0});
  }
  return AnimatedCursorImages(source, frames, steps);
}

std::vector<ThemeMapLine> ParseThemeMap(const std::string& text) {
  std::vector<ThemeMapLine> lines;
  std::set<std::string> given;
  size_t number = 0;
  size_t at = 0;
  // Line numbers count every text line from 1, blank and '#' lines too, so errors point at the
  // line as written; a final line without '\n' is still read.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t equals = line.find('=');
    if (equals == std::string::npos) throw ThemeMapError(where + "not XCURSORNAME = SOURCE");
    // Only the first '=' splits the line, so a source may itself contain '='.
    ThemeMapLine entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), number};
    if (!IsCursorName(entry.cursor)) {
      throw ThemeMapError(where + "'" + entry.cursor + "' is not a cursor name (letters, digits, _ and -)");
    }
    if (entry.source.empty()) throw ThemeMapError(where + "no SOURCE");
    // A repeated cursor name fails at its second line, the one reported.
    if (!given.insert(entry.cursor).second) throw ThemeMapError(where + "'" + entry.cursor + "' is given twice");
    lines.push_back(std::move(entry));
  }
  return lines;
}

void SaveXcursors(const std::vector<GroupSourceFile>& files, const std::string& folder, const XcursorSaveEvents& events) {
  const std::string base = AddTrailingSlash(folder);
  for (const XcursorSource& cursor : XcursorSources(files)) {
    // A renamed source is reported before its file is written.
    if (cursor.name != cursor.wanted && events.onRenamed) events.onRenamed(base + cursor.wanted, base + cursor.name);
    WriteWholeFile(base + cursor.name, ByteView(XcursorBytes(cursor)));
  }
}

void SaveXcursorTheme(const std::vector<GroupSourceFile>& files, const std::string& folder, const std::string& theme,
                      const std::vector<ThemeMapLine>& map, const XcursorSaveEvents& events) {
  // The theme must be one path component that SafeFileStem leaves unchanged; otherwise it throws
  // before anything is written.
  if (theme.empty() || theme == "." || theme == ".." || theme.find('/') != std::string::npos ||
      SafeFileStem(theme) != theme) {
    throw ThemeMapError("--theme: '" + theme + "' is not one folder name");
  }
  const std::vector<XcursorSource> sources = XcursorSources(files);
  std::map<std::string, const XcursorSource*> byName;
  // A std::map keeps the names sorted, which gives the order of the list in the error message.
  for (const XcursorSource& cursor : sources) byName[cursor.name] = &cursor;
  std::set<std::string> mapped;
  for (const ThemeMapLine& line : map) {
    // Every map line is checked before any folder or file is made, so a bad line leaves the disk
    // untouched.
    if (byName.count(line.source) == 0) {
      std::string names;
      for (const auto& [name, cursor] : byName) names += (names.empty() ? "" : ", ") + name;
      throw ThemeMapError("line " + std::to_string(line.line) + ": no cursor is named '" + line.source + "' (" +
                          (names.empty() ? std::string("the sources hold no cursor") : "the cursors are " + names) +
                          ")");
    }
    mapped.insert(line.source);
  }
  for (const XcursorSource& cursor : sources) {
    if (mapped.count(cursor.name) == 0 && events.onSkipped) events.onSkipped(cursor.name);
  }

  const std::string themeFolder = AddTrailingSlash(folder) + theme + "/";
  const std::string cursors = themeFolder + "cursors/";
  std::error_code ignored;
  // Errors from making the folders are dropped here.
  std::filesystem::create_directories(cursors, ignored);
  const std::string index = "[Icon Theme]\nName=" + theme + "\nComment=" + theme +
                            " cursors, made by Pictrove\nInherits=Adwaita\n";
  WriteNew(themeFolder + "index.theme", std::vector<uint8_t>(index.begin(), index.end()));
  std::set<std::string> written;
  for (const ThemeMapLine& line : map) {
    // at() cannot throw here, since every line's source was found above.
    WriteNew(cursors + line.cursor, XcursorBytes(*byName.at(line.source)));
    written.insert(line.cursor);
  }
  // In each set, the first name in set order that the map wrote becomes the target. Every other
  // name of the set that was not written becomes a link holding just that bare name: writing only
  // "pointer" links "hand2" and "hand1" to it.
  for (const std::vector<const char*>& set : kXcursorAliasSets) {
    const char* target = nullptr;
    for (const char* name : set) {
      if (written.count(name) != 0) {
        target = name;
        break;
      }
    }
    if (target == nullptr) continue;
    for (const char* name : set) {
      if (written.count(name) == 0) WriteSymbolicLink(cursors + name, target);
    }
  }
}

}  // namespace pictrove
