/*
 * Parses the pictrove-cli command line and builds its help text, both driven by the kOptions
 * table. ParseOptions reads the command word first, then pre-scans for a help request, then
 * applies each option through its row's apply function, and finally checks combinations that only
 * make sense for save. FindOption ties a name to a row only when the row's command mask includes
 * the current command. OptionLines and Wrap lay out the same rows as help text. ParseSelection
 * turns a --select list into sorted, unique indexes once the row or group count is known.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace pictrove::cli {

namespace {

// Bit set of the commands an option belongs to; a kBoth row is accepted and shown under either
// command.
enum CommandMask : unsigned { kList = 1, kSave = 2, kBoth = kList | kSave };

struct OptionRow {
  const char* name;   // without the leading "--"
  const char* value;  // the value's placeholder; nullptr for a switch
  unsigned commands;  // CommandMask
  const char* help;   // one sentence
  // Receives the option's value text, which is empty for a switch. Every row assigns its field, so
  // a repeated option keeps its last value.
  void (*apply)(Options& options, const std::string& value);
};

// Declared ahead because the lambdas in kOptions call NumberOrFail before its definition below.
bool ParseNumber(const std::string& text, long long& value);
long long NumberOrFail(const std::string& text, const char* what);

std::string Lower(std::string text) {
  // Each char is converted through unsigned char, because std::tolower on a negative char value is
  // undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Matches case-insensitively ("PE" works), while the error quotes the value as typed.
Method ParseMethod(const std::string& value) {
  const std::string name = Lower(value);
  if (name == "header") return Method::Header;
  if (name == "pe") return Method::Pe;
  if (name == "none") return Method::None;
  throw UsageError("unknown method '" + value + "' (header, pe or none)");
}

// Like ParseMethod: case-insensitive, with the accepted names listed in the error text.
Format ParseFormat(const std::string& value) {
  const std::string name = Lower(value);
  if (name == "ico") return Format::Ico;
  if (name == "library") return Format::Library;
  if (name == "dll") return Format::Dll;
  if (name == "bmp") return Format::Bmp;
  if (name == "gif") return Format::Gif;
  if (name == "png") return Format::Png;
  if (name == "groups") return Format::Groups;
  if (name == "hicolor") return Format::Hicolor;
  if (name == "xcursor") return Format::Xcursor;
  throw UsageError("unknown format '" + value + "' (ico, bmp, gif, png, library, dll, groups, hicolor or xcursor)");
}

// The options in the order the help shows them.
const OptionRow kOptions[] = {
    {"method", "NAME", kBoth,
     "How files other than icon and cursor files are searched: header (the default) scans any "
     "file for icon images, pe reads the icon and cursor resources of 32-bit PE files, none "
     "reads nothing from them.",
     [](Options& o, const std::string& v) { o.method = ParseMethod(v); }},
    {"modern", nullptr, kBoth, "Also read PNG-compressed icons and 64-bit PE files.",
     [](Options& o, const std::string&) { o.modern = true; }},
    {"archives", nullptr, kBoth,
     "Also look inside archives, disk images, installers and compressed files (zip, 7z, cab and "
     "cabinet sets, rar, iso, lzh, tar, cpio, xar, deb, rpm, msi, NSIS and Inno Setup installers, gz, bz2, xz, "
     "zst, EX_, chm, ...), recognised by their content: each member is read as a file of its "
     "name, its rows shown from CONTAINER!/MEMBER, up to 4 levels deep. Members passed over "
     "(encrypted, undecodable) and containers that end early (damaged, a bound reached) are "
     "warnings that make the exit status 1.",
     [](Options& o, const std::string&) { o.archives = true; }},
    {"ani", nullptr, kBoth,
     "Read animated cursors (.ani, by content) as a cursor file of their frames' images, named "
     "STEM(n) in frame order, instead of searching them for headers.",
     [](Options& o, const std::string&) { o.ani = true; }},
    {"number", nullptr, kList, "Print each row's index first: the index that save --select takes.",
     [](Options& o, const std::string&) { o.number = true; }},
    {"groups", nullptr, kList,
     "List icon and cursor groups, as Windows groups an icon's sizes, instead of single images: "
     "index (what save --select takes for groups), file stem, name (a number, or 'a string'), "
     "language ('-' where the file has none), type, the images as WxH/bits, source path. Groups "
     "are read from PE and 16-bit NE programs and icon libraries, icon and cursor files, and "
     "animated cursors (a cursor group per frame, named by its index; --verbose adds the "
     "sequence) whatever --method and --modern say.",
     [](Options& o, const std::string&) { o.groups = true; }},
    {"json", nullptr, kList,
     "Print JSON Lines instead: one object per row or group, with the fields the manual page "
     "lists.",
     [](Options& o, const std::string&) { o.json = true; }},
    {"format", "FORMAT", kSave,
     "What to write: ico, bmp, gif or png (one file per row in the folder OUT), library (an icon "
     "and a cursor library named after OUT), dll (the resource DLL OUT), groups (one .ico or "
     ".cur file per icon or cursor group in the folder OUT, the groups of list --groups, read "
     "whatever --method and --modern say), hicolor (each file's first icon group, or the "
     "groups --select names, as one PNG per size of the hicolor icon theme in "
     "OUT/hicolor/NxN/apps/STEM.png) or xcursor (one X cursor file per cursor file, cursor "
     "group and animated cursor in the folder OUT, or a cursor theme with --theme).",
     [](Options& o, const std::string& v) { o.format = ParseFormat(v); }},
    {"output", "OUT", kSave,
     "The folder for one file per row (created when missing), or the file of a library or DLL.",
     [](Options& o, const std::string& v) {
       // Rejects an explicit empty value such as --output= or --output "", which would otherwise
       // pass the later check that --output was given only by accident of being empty.
       if (v.empty()) throw UsageError("--output needs a path");
       o.output = v;
     }},
    {"theme", "NAME", kSave,
     "With --format=xcursor: write the cursor theme OUT/NAME (index.theme, cursors/) whose files "
     "--map names, with the usual alias names as links.",
     [](Options& o, const std::string& v) {
       // An empty theme name is rejected here, since an empty theme means "no theme" in the checks
       // after parsing.
       if (v.empty()) throw UsageError("--theme needs a name");
       o.theme = v;
     }},
    {"map", "FILE", kSave,
     "The theme's map: lines XCURSORNAME = SOURCE, SOURCE being the name --format=xcursor gives "
     "a cursor without --theme; sources it leaves out are skipped.",
     [](Options& o, const std::string& v) {
       // An empty map is rejected for the same reason: the checks after parsing treat an empty map
       // as "not given".
       if (v.empty()) throw UsageError("--map needs a file");
       o.map = v;
     }},
    {"background", "INDEX", kSave,
     "The colour drawn behind transparent pixels of bmp, gif and png pictures: an index of the "
     "16-colour grid, 0 (black, the default) to 15 (white).",
     [](Options& o, const std::string& v) {
       // NumberOrFail already rejects negatives and non-numbers, so only the upper bound is left
       // to check; the accepted range is 0 to 15.
       const long long index = NumberOrFail(v, "--background takes a colour index from 0 to 15");
       if (index > 15) throw UsageError("--background takes a colour index from 0 to 15");
       o.background = static_cast<int>(index);
       // Records that the option was given, so an explicit --background=0 can still be rejected
       // for groups, hicolor and xcursor, where the default 0 is not.
       o.backgroundSet = true;
     }},
    {"transparent", nullptr, kSave,
     "Keep the icon's transparency in png (RGBA with its own alpha) and gif (a transparent "
     "palette entry) pictures instead of drawing the background.",
     [](Options& o, const std::string&) { o.transparent = true; }},
    {"select", "LIST", kSave,
     "Save only these rows, by the index list prints with --number (0,3,5-9), or these groups, "
     "by the index list --groups prints; the default is every row or group.",
     [](Options& o, const std::string& v) { o.select = v; }},
    {"no-clobber", nullptr, kSave,
     "Leave files that existed before the run as they are, and skip their rows; a library or "
     "DLL is written whole or not at all.",
     [](Options& o, const std::string&) { o.noClobber = true; }},
    {"keep-going", nullptr, kBoth,
     "Report a file that fails and go on with the next, instead of ending the run.",
     [](Options& o, const std::string&) { o.keepGoing = true; }},
    {"verbose", nullptr, kBoth,
     "Also report what a folder walk passes over: links to folders, files that cannot be read, "
     "malformed data, and groups whose images cannot be read.",
     [](Options& o, const std::string&) { o.verbose = true; }},
    {"jobs", "N", kBoth,
     "Read N files at once (the default is one per core); rows, names, output and errors stay "
     "those of reading one file after another.",
     [](Options& o, const std::string& v) {
       const long long jobs = NumberOrFail(v, "--jobs takes a number of files to read at once, from 1 to 1024");
       // Values below 1 are refused, so the default of 0 (one per core) can only come from leaving
       // --jobs out.
       if (jobs < 1 || jobs > 1024) throw UsageError("--jobs takes a number of files to read at once, from 1 to 1024");
       o.jobs = static_cast<unsigned>(jobs);
     }},
};

// Accepts only whole non-negative numbers: "-3" parses but fails the sign check, and "3x" fails
// ParseNumber; both raise UsageError with `what` as its text.
long long NumberOrFail(const std::string& text, const char* what) {
  long long value = 0;
  if (!ParseNumber(text, value) || value < 0) throw UsageError(what);
  return value;
}

bool ParseNumber(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  // std::from_chars skips no whitespace and takes no '+', and an out-of-range value returns an
  // error code, so " 5", "+5" and "99999999999999999999" all fail.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole string must be consumed, so "12a" is rejected even though its prefix parses.
  return ec == std::errc() && ptr == end && !text.empty();
}

// Matches the name exactly and requires the row's mask to include the command. A save-only option
// given to list is therefore unknown and ends in a usage error.
const OptionRow* FindOption(const std::string& name, unsigned command) {
  for (const OptionRow& row : kOptions) {
    if (name == row.name && (row.commands & command) != 0) return &row;
  }
  return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// --- help text ------------------------------------------------------------------------------

constexpr size_t kHelpWidth = 79;
// The column where every option's help sentence starts.
constexpr size_t kHelpColumn = 24;

// `text` wrapped to the help width, starting at `firstColumn`; every further line is
// indented by `indent`.
std::string Wrap(const std::string& text, size_t firstColumn, size_t indent) {
  std::string out;
  size_t column = firstColumn;
  bool lineStart = true;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!lineStart && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
    // Stepping past the space also ends the loop after the last word, where end equals the text
    // size.
    at = end + 1;
  }
  return out;
}

// With `exactly`, only rows whose mask equals `commands` are shown, which splits the whole-program
// help into list-and-save, list-only and save-only sections. Without it, any shared bit counts, so
// a command's own help also shows the options of both.
std::string OptionLines(unsigned commands, bool exactly) {
  std::string out;
  for (const OptionRow& row : kOptions) {
    if (exactly ? row.commands != commands : (row.commands & commands) == 0) continue;
    std::string head = std::string("      --") + row.name;
    if (row.value) head += std::string("=") + row.value;
    // The help column needs at least two spaces after the head. For example, "
    // --background=INDEX" is 24 characters, so its sentence starts on the next line at column 24,
    // while "      --method=NAME" (19) is padded to 24.
    if (head.size() + 2 > kHelpColumn) {
      out += head + "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += head + std::string(kHelpColumn - head.size(), ' ');
    }
    out += Wrap(row.help, kHelpColumn, kHelpColumn) + "\n";
  }
  return out;
}

const char* const kListUsage = "pictrove-cli list [OPTION]... PATH...";
const char* const kSaveUsage = "pictrove-cli save --format=FORMAT --output=OUT [OPTION]... PATH...";

const char* const kPaths =
    "PATH is a file, a folder (read as a whole tree, quietly passing over the folders and files "
    "it cannot read, except an icon or cursor file, which ends the run as a named file does) "
    "or - for standard input. Folders are read first, in the order given, then the files "
    "together. A PATH that cannot be read is reported and makes the exit status 1.";

const char* const kNames =
    "Files are named after their rows: name(N) plus .ICO or .CUR, .bmp, .gif or .png. When two "
    "rows of one save would write the same file, the later one is written as name(N)~1, "
    "name(N)~2, ... with a warning. Group files are named STEM-NAME.ico or .cur, "
    "STEM-NAME-LANG where a name has several languages, STEM.ico for an icon file's own group, "
    "STEM-0.cur, STEM-1.cur, ... for an animated cursor's frames; a name's slashes, \"..\" and "
    "control characters become _. X cursor files are named STEM or STEM-NAME, without "
    "extension.";

const char* const kExitStatus =
    "0 done; 1 an error ended the run, a file failed under --keep-going, a PATH could not be "
    "read, or --archives warned of a member or container; 2 a usage error.";

std::string Paragraph(const char* text) { return Wrap(text, 0, 0) + "\n"; }
// A paragraph inside a titled section, indented so that help2man keeps it in the section.
std::string Indented(const char* text) { return "  " + Wrap(text, 2, 2) + "\n"; }

// Chooses the list examples, the save examples, or both, by the mask bits.
std::string Examples(unsigned commands) {
  std::string out = "\nExamples:\n";
  if (commands & kList) {
    out += "  pictrove-cli list --number --method=pe app.exe\n";
    out += "  cat app.exe | pictrove-cli list -\n";
    out += "  pictrove-cli list --groups app.exe\n";
    out += "  pictrove-cli list --json --groups app.exe\n";
    out += "  pictrove-cli list --archives setup.zip games.iso\n";
  }
  if (commands & kSave) {
    out += "  pictrove-cli save --format=png --transparent --output=icons app.exe\n";
    out += "  pictrove-cli save --format=ico --output=out --select=0,3-5 --no-clobber a.exe\n";
    out += "  pictrove-cli save --format=library --output=all.ico folder\n";
    out += "  pictrove-cli save --format=groups --output=icons --select=0 app.exe\n";
    out += "  pictrove-cli save --format=hicolor --output=$HOME/.local/share/icons app.exe\n";
    out += "  pictrove-cli save --format=xcursor --output=icons --theme=Win --map=m.txt c\n";
  }
  return out;
}

}  // namespace

std::string UsageText() {
  return std::string("Usage: ") + kListUsage + "\n  or:  " + kSaveUsage +
         "\n  or:  pictrove-cli COMMAND --help\n  or:  pictrove-cli --help | --version\n";
}

// Only List and Save get a command-specific help; any other topic, Help included, gives the
// whole-program help.
std::string HelpText(Command topic) {
  std::string out;
  if (topic == Command::List) {
    out += std::string("Usage: ") + kListUsage + "\n\n";
    out += Paragraph(
        "Print one tab-separated line per icon or cursor found: name, W x H, colour count, type "
        "(Icon, Cursor), source path; with --groups, one line per icon or cursor group.");
    out += "\n" + Paragraph(kPaths) + "\nOptions:\n" + OptionLines(kList, false);
    out += "  -h, --help            Show this help and exit.\n";
    return out + Examples(kList);
  }
  if (topic == Command::Save) {
    out += std::string("Usage: ") + kSaveUsage + "\n\n";
    out += Paragraph("Save the icons and cursors found as icon files, pictures, libraries or a resource DLL.");
    out += "\n" + Paragraph(kPaths) + "\n" + Paragraph(kNames) + "\nOptions:\n" + OptionLines(kSave, false);
    out += "  -h, --help            Show this help and exit.\n";
    return out + Examples(kSave);
  }
  out += UsageText() + "\n";
  out += Paragraph(
      "Find the icons and cursors stored in files (executables, DLLs, icon and cursor files, "
      "any file at all), list them, and save them as icon files, pictures, libraries or a "
      "resource DLL.");
  out += "\nCommands:\n";
  out += "  list                  Print one line per icon or cursor found.\n";
  out += "  save                  Write the icons and cursors found, or the rows chosen.\n";
  out += "\n" + Paragraph(kPaths);
  out += "\nOptions of list and save:\n" + OptionLines(kBoth, true);
  out += "\nOptions of list:\n" + OptionLines(kList, true);
  out += "\nOptions of save:\n" + OptionLines(kSave, true);
  out += "\nOther options:\n";
  out += "  -h, --help            Show this help and exit.\n";
  out += "      --version         Show the version and exit.\n";
  out += "\nFile names:\n" + Indented(kNames);
  out += "\nExit status:\n" + Indented(kExitStatus);
  return out + Examples(kBoth);
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  // An empty command line is a usage error, not a request for help.
  if (args.empty()) throw UsageError("no command given");
  const std::string& command = args[0];
  // The help topic comes only from the second argument; "help foo" or "help" alone gives the whole
  // help, and further arguments are ignored.
  if (IsHelp(command) || command == "help") {
    options.command = Command::Help;
    if (args.size() > 1 && args[1] == "list") options.helpTopic = Command::List;
    if (args.size() > 1 && args[1] == "save") options.helpTopic = Command::Save;
    return options;
  }
  if (command == "--version") {
    options.command = Command::Version;
    return options;
  }
  // Chooses the option rows this command accepts: FindOption only matches rows whose mask shares
  // this bit.
  unsigned mask = 0;
  if (command == "list") {
    options.command = Command::List;
    mask = kList;
  } else if (command == "save") {
    options.command = Command::Save;
    mask = kSave;
  } else {
    throw UsageError("unknown command '" + command + "'");
  }
  // A help request wins over anything else on the line; the value after an option that takes
  // one (--output -h) is not a request.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (IsHelp(arg)) {
      options.helpTopic = options.command;
      options.command = Command::Help;
      return options;
    }
    if (arg.rfind("--", 0) == 0 && arg.find('=') == std::string::npos) {
      const OptionRow* row = FindOption(arg.substr(2), mask);
      // Skips the value of an option written without '=', so in "save --output -h" the -h is the
      // output path. Unknown names and switches skip nothing.
      if (row != nullptr && row->value != nullptr) ++i;
    }
  }

  bool onlyPaths = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-", an empty argument and anything not starting with '-' are paths, as is every argument
    // after "--".
    if (onlyPaths || arg == "-" || arg.empty() || arg[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPaths = true;
      continue;
    }
    // Single-dash arguments other than "-" are unknown here; "-h" never reaches this line, because
    // the pre-scan returns for it or it is consumed as an option's value.
    if (arg.rfind("--", 0) != 0) throw UsageError("unknown option '" + arg + "'");
    const size_t equals = arg.find('=');
    // Takes the name before any '=', so "--format=png" gives "format" and the value "png".
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionRow* row = FindOption(name, mask);
    if (row == nullptr) throw UsageError("unknown option '--" + name + "' for " + command);
    std::string value;
    if (row->value == nullptr) {
      if (equals != std::string::npos) throw UsageError("--" + name + " takes no value");
    } else if (equals != std::string::npos) {
      // A value after '=' may be empty ("--select="); only the row's own apply function decides
      // whether that is allowed.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken verbatim as the value, even when it starts with "--".
      value = args[++i];
    } else {
      throw UsageError("--" + name + " needs a value");
    }
    row->apply(options, value);
  }
  if (options.paths.empty()) throw UsageError("no PATH given");
  // These checks run after every argument is read because options may come in any order, for
  // example --transparent before --format.
  if (options.command == Command::Save) {
    if (!options.format) throw UsageError("save needs --format");
    if (options.output.empty()) throw UsageError("save needs --output");
    if (*options.format == Format::Groups && (options.backgroundSet || options.transparent)) {
      throw UsageError("--background and --transparent do not apply to --format=groups");
    }
    if (*options.format == Format::Hicolor && (options.backgroundSet || options.transparent)) {
      throw UsageError("--background and --transparent do not apply to --format=hicolor");
    }
    if (*options.format == Format::Xcursor &&
        (options.backgroundSet || options.transparent || options.select || options.noClobber)) {
      throw UsageError("--background, --transparent, --select and --no-clobber do not apply to --format=xcursor");
    }
    // Checked before the pairing rule below, so "--theme=X" with --format=png reports this
    // message, not the pairing one.
    if (*options.format != Format::Xcursor && (!options.theme.empty() || !options.map.empty())) {
      throw UsageError("--theme and --map apply to --format=xcursor only");
    }
    // --theme and --map must be given both or neither.
    if (options.theme.empty() != options.map.empty()) throw UsageError("--theme and --map go together");
  }
  return options;
}

// Walks the comma-separated parts while start <= size, so an empty list or a trailing comma yields
// an empty part, which fails as a bad item. Example: "0,3,5-9" gives 0, 3, 5, 6, 7, 8, 9.
std::vector<size_t> ParseSelection(const std::string& list, size_t rowCount, const std::string& what) {
  std::vector<size_t> rows;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string part = list.substr(start, comma - start);
    // The first dash splits a range; "-1" therefore has an empty left side and is rejected rather
    // than read as negative.
    const size_t dash = part.find('-');
    long long first = 0;
    long long last = 0;
    // For a single number, the comma expression copies it into last so the same range loop handles
    // both forms.
    const bool ok = dash == std::string::npos
                        ? ParseNumber(part, first) && (last = first, true)
                        : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!ok || first < 0 || last < first) throw UsageError("--select: bad item '" + part + "'");
    // Only the upper end needs checking, since first <= last. With a rowCount of 0, every index is
    // out of range.
    if (static_cast<unsigned long long>(last) >= rowCount) {
      throw UsageError("--select: " + what + " " + std::to_string(last) + " does not exist (" +
                       std::to_string(rowCount) + " " + what + "s)");
    }
    for (long long row = first; row <= last; ++row) rows.push_back(static_cast<size_t>(row));
    start = comma + 1;
  }
  // Sorting and removing repeats turns overlapping parts such as "3,1-3" into 1, 2, 3.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace pictrove::cli
