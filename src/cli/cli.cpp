/*
 * Runs the command-line tool. RunCli parses the options, answers help and version at once, and
 * otherwise hands them to a Runner. The Runner either extracts image rows from the named paths
 * through ExtractionDriver and then lists or saves them, or reads icon and cursor groups with
 * ReadDropGroups and lists them or saves them as group files, a hicolor theme or X cursors. Every
 * warning and error goes to err after the progress view is cleared, so messages never share a line
 * with the progress text. The status is 0 on success, 1 when a run failed or warned about a lost
 * input, and 2 on a usage error.
 */
#include "cli/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <thread>

#include "cli/json_lines.h"
#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "platform/errors.h"
#include "platform/file_reader.h"
#include "platform/streams.h"
#include "workflow/error_text.h"
#include "workflow/extraction_driver.h"
#include "workflow/grid_colors.h"
#include "workflow/group_reads.h"
#include "workflow/group_saves.h"
#include "workflow/hicolor_saves.h"
#include "workflow/parallel_loads.h"
#include "workflow/path_walk.h"
#include "workflow/overwrite_check.h"
#include "workflow/row_saves.h"
#include "workflow/save_commands.h"
#include "workflow/xcursor_saves.h"

namespace pictrove::cli {

namespace {

// The prefix of every line written to err.
constexpr const char* kProgram = "pictrove-cli: ";

// The text shown for an error, as libpictrove gives it too.
std::string Message(const std::exception& error) { return ErrorText(error); }

// The word printed in the type column; any type other than icon or cursor prints Unknown.
const char* TypeName(uint16_t type) {
  if (type == kResIcon) return "Icon";
  if (type == kResCursor) return "Cursor";
  return "Unknown";
}

// Writes one tab-separated line per row: the row index when `number` is set (starting at 0), then
// the name, width x height, colours, type and source.
void PrintRows(std::ostream& out, const TLVItemList& items, bool number) {
  for (size_t i = 0; i < items.Count(); ++i) {
    const TLVItem& item = items.Items(i);
    const TResource& res = *item.FResource;
    if (number) out << i << '\t';
    out << item.FName << '\t' << GetResImageWidth(res) << " x " << GetResImageHeight(res)
        << '\t' << GetResColors(res) << '\t' << TypeName(GetResType(res)) << '\t' << item.FSource.str() << '\n';
  }
}

// Why a PATH named on the command line cannot be read, or "" when it can. Folders must be
// listable, files regular and readable; "-" is standard input.
std::string UnreadableReason(const std::string& path) {
  // The standard-input marker is never passed to stat; its data comes later through
  // ReadStandardInput.
  if (path == ExtractionDriver::kStandardInputPath) return "";
  // Checked before stat, so this reason is reported in place of any system error for the same
  // path.
  if (std::string reason = SilentlyPassedOverReason(path); !reason.empty()) return reason;
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder; a failing stat reports
  // the text of errno.
  if (::stat(path.c_str(), &st) != 0) return SystemReason(errno);
  if (S_ISDIR(st.st_mode)) return "";
  // A named pipe is refused with a hint, because file reads open regular files only; data from a
  // pipe must come through "-".
  if (S_ISFIFO(st.st_mode)) return std::string(kNotRegularFile) + " (- reads standard input)";
  try {
    // The reader is made only to see whether opening succeeds; the cause of its open error becomes
    // the reason.
    TFileReader probe(path);  // opens regular files only, as every read does
  } catch (const EFOpenError& error) {
    return error.Cause();
  }
  return "";
}

// Holds one command's state: the extracted rows, the progress view drawn on err, and the failed
// flag that turns a finished run's status into 1.
class Runner {
 public:
  Runner(const Options& options, std::ostream& out, std::ostream& err, bool terminal)
      : options_(options), out_(out), err_(err), view_(err, terminal) {}

  int Run(const InputReader& readInput);

 private:
  // Clears the progress line first, so the warning starts on a line of its own; a warning by
  // itself does not set failed_.
  void Warn(const std::string& text) {
    view_.Clear();
    err_ << kProgram << "warning: " << text << '\n';
  }
  // A container member passed over or a container ended early: the run's status is 1.
  void ContainerWarning(const std::string& source, const std::string& reason) {
    Warn(source + ": " + reason);
    failed_ = true;
  }
  std::vector<std::string> ReadablePaths();
  int RunGroups(const InputReader& readInput);
  void PrintGroups(const std::vector<GroupSourceFile>& files);
  void SaveXcursorFiles(const std::vector<GroupSourceFile>& files, const std::vector<ThemeMapLine>& map);
  GroupSaver PrepareGroupSave(std::vector<size_t> selected);
  HicolorSaver PrepareHicolorSave(std::optional<std::vector<size_t>> selected);
  // --json prints the rows as JSON lines instead of the tab-separated table.
  void ListRows() {
    if (options_.json) return PrintRowsJson(out_, items_);
    PrintRows(out_, items_, options_.number);
  }
  void Save();
  void SaveOneFile(Format format, const std::vector<size_t>& selected);
  void SavePerRow(Format format, const std::vector<size_t>& selected);
  std::string RowName(size_t row) const { return items_.Items(row).FName; }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  TerminalProgress view_;
  TLVItemList items_;
  // Set by each kept-going file error, unreadable path or container warning; Run and RunGroups
  // return 1 when it is set.
  bool failed_ = false;
};

// A PATH that cannot be read is reported and left out; the run goes on with the others.
std::vector<std::string> Runner::ReadablePaths() {
  std::vector<std::string> paths;
  for (const std::string& path : options_.paths) {
    const std::string reason = UnreadableReason(path);
    if (reason.empty()) {
      paths.push_back(path);
    } else {
      // The reason is wrapped in an EFOpenError, so the warning reads like any other open failure
      // and names the path.
      Warn(Message(EFOpenError(path, reason)));
      failed_ = true;
    }
  }
  return paths;
}

int Runner::Run(const InputReader& readInput) {
  // Any group listing or group-based format goes through ReadDropGroups; the Library, Dll and
  // per-row formats go through ExtractionDriver.
  if (options_.groups || options_.format == Format::Groups || options_.format == Format::Hicolor ||
      options_.format == Format::Xcursor) {
    return RunGroups(readInput);
  }
  IProgress progress;
  ExtractionDriver driver(items_, progress, view_);
  // At most one of these two is true; any other method leaves both searches off.
  driver.FBmpHdrSearch = options_.method == Method::Header;
  driver.FDLL32Analize = options_.method == Method::Pe;
  driver.FModernImages = options_.modern;
  driver.FOpenArchives = options_.archives;
  driver.OnWarning = [&](const std::string& source, const std::string& reason) { ContainerWarning(source, reason); };
  driver.FReadAni = options_.ani;
  // An empty readInput falls back to reading all of file descriptor 0.
  driver.ReadStandardInput = readInput ? readInput : [] { return ReadWholeDescriptor(STDIN_FILENO, "stdin"); };
  // An error names its file, whether it ends the command or not.
  std::optional<std::string> failedFile;
  // Records the file for the catch below, then tells the driver whether to go on: without
  // --keep-going it returns false and prints nothing here, leaving the message to the catch.
  driver.OnFileError = [&](const std::string& path, const std::exception& error) {
    failedFile = path;
    if (!options_.keepGoing) return false;
    view_.Clear();
    err_ << kProgram << path << ": " << Message(error) << '\n';
    failed_ = true;
    return true;
  };
  if (options_.verbose) {
    driver.OnPassedOver = [&](const std::string& path, const std::string& reason) {
      view_.Clear();
      err_ << kProgram << "passed over " << path << ": " << reason << '\n';
    };
  }
  const std::vector<std::string> paths = ReadablePaths();
  // Files are read ahead on several threads; rows, output and errors stay those of a
  // one-by-one run.
  const unsigned jobs = options_.jobs != 0 ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::optional<ParallelLoads> loads;
  // With a single job the driver reads every file itself and no ParallelLoads is made.
  if (jobs > 1) {
    // The load settings copy the driver's flags, so files read ahead are read exactly as the
    // driver would read them.
    loads.emplace(jobs, LoadSettings{driver.FBmpHdrSearch, driver.FDLL32Analize, driver.FModernImages,
                                     driver.FOpenArchives, driver.FReadAni});
    loads->PlanDrop(paths);
    // The driver keeps a pointer into `loads`, so the loads are reset only after FileDrop has
    // returned.
    driver.Loads = &*loads;
  }
  try {
    driver.FileDrop(paths);
  } catch (const std::exception& error) {
    view_.Clear();
    // A list command still prints the rows read before the error.
    if (options_.command == Command::List) ListRows();
    // An open error names its file itself.
    const bool named = !failedFile || dynamic_cast<const EFOpenError*>(&error) != nullptr;
    err_ << kProgram << (named ? "" : *failedFile + ": ") << Message(error) << '\n';
    return 1;
  }
  loads.reset();
  view_.Clear();
  if (options_.command == Command::List) {
    ListRows();
  } else {
    Save();
  }
  // Unreadable paths, kept-going errors and container warnings end here with status 1 even though
  // the rows were listed or saved.
  return failed_ ? 1 : 0;
}

// Groups are read one file after another whatever --jobs says: each takes a few small reads.
int Runner::RunGroups(const InputReader& readInput) {
  GroupReadHooks hooks;
  hooks.openArchives = options_.archives;
  // Member bytes are kept only for a --select save, which writes after every file has been read;
  // the other saves write while each file is still open.
  hooks.keepMemberBytes = options_.command == Command::Save && options_.select.has_value();
  hooks.onWarning = [&](const std::string& source, const std::string& reason) { ContainerWarning(source, reason); };
  hooks.readStandardInput = readInput ? readInput : [] { return ReadWholeDescriptor(STDIN_FILENO, "stdin"); };
  hooks.onFile = [&](const std::string& path, size_t groupsSoFar) {
    const bool standardInput = path == ExtractionDriver::kStandardInputPath;
    // Standard input is shown by its display name rather than the "-" marker.
    view_.SetStatusText(ExtractionDriver::CheckingText(groupsSoFar, standardInput ? ExtractionDriver::kStandardInputName : path));
  };
  if (options_.verbose) {
    hooks.onPassedOver = [&](const std::string& path, const std::string& reason) {
      view_.Clear();
      err_ << kProgram << "passed over " << path << ": " << reason << '\n';
    };
    hooks.onNote = [&](const std::string& path, const std::string& note) {
      view_.Clear();
      err_ << kProgram << path << ": " << note << '\n';
    };
  }
  if (options_.keepGoing) {
    hooks.onFileError = [&](const std::string& path, const std::exception& error) {
      view_.Clear();
      err_ << kProgram << path << ": " << Message(error) << '\n';
      failed_ = true;
      return true;
    };
  }
  // A theme's map is read before any file, so that a bad map writes nothing.
  const bool xcursor = options_.command == Command::Save && options_.format == Format::Xcursor;
  std::vector<ThemeMapLine> map;
  // A theme needs its map; without --theme the map stays empty and each cursor source becomes a
  // plain file.
  if (xcursor && !options_.theme.empty()) {
    const std::vector<uint8_t> text = ReadWholeFile(options_.map);
    try {
      map = ParseThemeMap(std::string(text.begin(), text.end()));
    } catch (const ThemeMapError& error) {
      // The parser's text gets the option and the file in front, for example "--map cursors.txt: "
      // and then the parser's message.
      throw ThemeMapError("--map " + options_.map + ": " + error.what());
    }
  }
  // Without --select each file's groups are written while the file is open; a selection is
  // checked against the number of groups before anything is written.
  const bool hicolor = options_.format == Format::Hicolor;
  std::optional<GroupSaver> saver;
  std::optional<HicolorSaver> hicolorSaver;
  // Streaming saves: each file's groups are written from its open source in the onFileRead hook,
  // so nothing is left to save after ReadDropGroups.
  if (options_.command == Command::Save && !xcursor && !options_.select) {
    if (hicolor) {
      hicolorSaver.emplace(PrepareHicolorSave(std::nullopt));
      hooks.onFileRead = [&](const GroupSourceFile& file, RandomSource& source) { hicolorSaver->SaveFile(file, &source); };
    } else {
      saver.emplace(PrepareGroupSave({}));
      hooks.onFileRead = [&](const GroupSourceFile& file, RandomSource& source) { saver->SaveFile(file, &source); };
    }
  }
  // Unreadable paths are warned about and left out, and the rest are still read.
  const std::vector<GroupSourceFile> files = ReadDropGroups(ReadablePaths(), hooks);
  view_.Clear();
  if (options_.command == Command::List) {
    if (options_.json) {
      PrintGroupsJson(out_, files);
    } else {
      PrintGroups(files);
    }
  } else if (xcursor) {
    SaveXcursorFiles(files, map);
  } else if (options_.select) {
    // Group indexes run across all files in read order, as PrintGroups numbers them, so the
    // selection is parsed against the sum: two files with 3 and 4 groups accept indexes 0 to 6.
    size_t total = 0;
    for (const GroupSourceFile& file : files) total += file.groups.size();
    std::vector<size_t> chosen = ParseSelection(*options_.select, total, "group");
    if (hicolor) {
      HicolorSaver selected = PrepareHicolorSave(std::move(chosen));
      // Without a source, SaveFile works from what ReadDropGroups kept, including the member bytes
      // kept for this case.
      for (const GroupSourceFile& file : files) selected.SaveFile(file);
    } else {
      GroupSaver selected = PrepareGroupSave(std::move(chosen));
      for (const GroupSourceFile& file : files) selected.SaveFile(file);
    }
  }
  return failed_ ? 1 : 0;
}

// The index runs on across files, so it matches the numbers --select takes.
void Runner::PrintGroups(const std::vector<GroupSourceFile>& files) {
  size_t index = 0;
  for (const GroupSourceFile& file : files) {
    for (const IconGroup& group : file.groups) {
      out_ << index++ << '\t' << file.stem << '\t' << GroupNameText(group) << '\t' << GroupLanguageText(group) << '\t'
           << TypeName(group.type) << '\t' << GroupImagesText(group) << '\t'
           << (file.standardInput ? ExtractionDriver::kStandardInputName : file.path) << '\n';
    }
  }
}

// One X cursor file per cursor source into OUT, or the theme OUT/THEME.
void Runner::SaveXcursorFiles(const std::vector<GroupSourceFile>& files, const std::vector<ThemeMapLine>& map) {
  std::error_code ignored;
  // Errors are ignored here; the folder is not checked before saving.
  std::filesystem::create_directories(options_.output, ignored);
  XcursorSaveEvents events;
  events.onRenamed = [this](const std::string& wanted, const std::string& written) {
    Warn(wanted + " is already written by an earlier cursor; saved as " + written);
  };
  if (options_.verbose) {
    events.onSkipped = [this](const std::string& source) {
      view_.Clear();
      err_ << kProgram << "skipped " << source << " (not in --map)\n";
    };
  }
  // Without --theme every cursor source is written as its own file in OUT.
  if (options_.theme.empty()) return SaveXcursors(files, options_.output, events);
  try {
    SaveXcursorTheme(files, options_.output, options_.theme, map, events);
  } catch (const ThemeMapError& error) {
    // A message that already starts with "--theme" is about the theme name and passes on as it is;
    // any other is a map error and gets the --map prefix.
    throw ThemeMapError(std::string(error.what()).rfind("--theme", 0) == 0 ? error.what()
                                                                           : "--map " + options_.map + ": " + error.what());
  }
}

// The folder OUT made, and the save's warnings wired to standard error.
GroupSaver Runner::PrepareGroupSave(std::vector<size_t> selected) {
  std::error_code ignored;
  std::filesystem::create_directories(options_.output, ignored);
  GroupSaveEvents events;
  events.OnRenamed = [this](size_t index, const std::string& wanted, const std::string& written) {
    Warn("group " + std::to_string(index) + ": " + wanted + " is already written by an earlier group; saved as " + written);
  };
  events.OnSkipped = [this](size_t index, const std::string& file, GroupSkip why) {
    // A group too large to write fails the run; a file kept by --no-clobber is mentioned only with
    // --verbose and does not.
    if (why == GroupSkip::TooLarge) {
      Warn("group " + std::to_string(index) + ": " + file + " would be larger than 256 MiB; not written");
      failed_ = true;
    } else if (options_.verbose) {
      view_.Clear();
      err_ << kProgram << "kept " << file << " (--no-clobber)\n";
    }
  };
  // The selection is moved in; an empty one is passed when groups are saved while being read.
  return GroupSaver(options_.output, options_.noClobber, std::move(selected), std::move(events));
}

// The hicolor theme's folders are made as their PNGs are written; the warnings go to standard
// error as the groups save's do.
HicolorSaver Runner::PrepareHicolorSave(std::optional<std::vector<size_t>> selected) {
  HicolorSaveEvents events;
  events.OnRenamed = [this](size_t index, const std::string& wanted, const std::string& written) {
    Warn("group " + std::to_string(index) + ": the icon name " + wanted + " is already written by an earlier file; saved as " + written);
  };
  events.OnSkipped = [this](size_t index, const std::string& file, HicolorSkip why) {
    // An unreadable image fails the run; a file kept by --no-clobber is mentioned only with
    // --verbose.
    if (why == HicolorSkip::Unreadable) {
      Warn("group " + std::to_string(index) + ": no image for " + file + " can be read; not written");
      failed_ = true;
    } else if (options_.verbose) {
      view_.Clear();
      err_ << kProgram << "kept " << file << " (--no-clobber)\n";
    }
  };
  return HicolorSaver(options_.output, options_.noClobber, std::move(selected), std::move(events));
}

void Runner::Save() {
  // Without --select the list stays empty, which the one-file saves and RowsOrAll take as every
  // row.
  const std::vector<size_t> selected =
      options_.select ? ParseSelection(*options_.select, items_.Count()) : std::vector<size_t>{};
  const Format format = *options_.format;
  // Library and Dll write every chosen row into one file; the other formats write a file per row.
  if (format == Format::Library || format == Format::Dll) return SaveOneFile(format, selected);
  SavePerRow(format, selected);
}

void Runner::SaveOneFile(Format format, const std::vector<size_t>& selected) {
  // A library or DLL is written whole or not at all, so keeping one file skips the others
  // too: that is said whether or not --verbose asks.
  const auto kept = [&](const std::string& file) { Warn("kept " + file + " (--no-clobber); nothing written"); };
  WriteMode mode = WriteMode::Replace;
  if (options_.noClobber) {
    const TSaveCommand command = format == Format::Library ? TSaveCommand::Library : TSaveCommand::Dll;
    // Checked before anything is written, so one existing target stops the whole save.
    const std::vector<std::string> existing = ExistingSaveTargets(command, items_, selected, options_.output);
    if (!existing.empty()) return kept(existing.front());
    mode = WriteMode::NoReplace;  // and a file that appears meanwhile is kept too
  }
  try {
    if (format == Format::Library) return SaveResAsPackedIcon(items_, selected, options_.output, mode);
    SaveResAsDLL(items_, selected, options_.output, mode);
  } catch (const EFileExists& error) {
    // With NoReplace, a target that appeared after the check raises EFileExists and is reported
    // the same way.
    kept(error.Path());
  } catch (Error& error) {
    // ExplainRecordError is tried on each saved row until one gives the error a cause; the error
    // is rethrown either way, with or without a cause.
    for (size_t row : RowsOrAll(items_, selected)) {
      ExplainRecordError(error, *items_.Items(row).FResource);
      if (!error.Cause().empty()) throw;
    }
    throw;
  }
}

// Every Format is listed with no default, so a compiler can warn when one is added; Png and each
// format that is not per-row fall through to Png.
RowFormat RowFormatOf(Format format) {
  switch (format) {
    case Format::Ico: return RowFormat::Ico;
    case Format::Bmp: return RowFormat::Bmp;
    case Format::Gif: return RowFormat::Gif;
    case Format::Png:
    case Format::Library:
    case Format::Dll:
    case Format::Groups:
    case Format::Hicolor:
    case Format::Xcursor: break;
  }
  return RowFormat::Png;
}

// The per-row saves write into the folder OUT, every row unless --select chose some.
void Runner::SavePerRow(Format format, const std::vector<size_t>& selected) {
  std::error_code ignored;
  std::filesystem::create_directories(options_.output, ignored);
  RowSaveSettings settings;
  settings.format = RowFormatOf(format);
  settings.backColor = GridColor(options_.background);
  settings.transparent = options_.transparent;
  settings.noClobber = options_.noClobber;
  // The row being saved, kept so that an error without a path can name its row.
  size_t current = 0;
  RowSaveEvents events;
  events.OnRow = [&](size_t row) { current = row; };
  events.OnRenamed = [&](size_t row, const std::string& wanted, const std::string& written) {
    Warn("row " + std::to_string(row) + " (" + RowName(row) + "): " + wanted +
         " is already written by an earlier row; saved as " + written);
  };
  events.OnSkipped = [&](size_t row, const std::string& file, RowSkip why) {
    // A two-colour row is passed over with a warning but does not set failed_.
    if (why == RowSkip::TwoColorGif) {
      Warn("row " + std::to_string(row) + " (" + RowName(row) +
           "): a 2-colour image has no GIF; not saved (--transparent writes it)");
    } else if (options_.verbose) {
      err_ << kProgram << "kept " << file << " (--no-clobber)\n";
    }
  };
  try {
    // With --select only the chosen rows are saved; otherwise RowsOrAll turns the empty list into
    // every row.
    SaveRows(items_, options_.select ? selected : RowsOrAll(items_, selected), options_.output, settings, events);
  } catch (Error& error) {
    if (!error.Path().empty()) throw;  // a create or write error names its file
    // The measures' errors do not say which row they come from.
    throw Error("row " + std::to_string(current) + " (" + RowName(current) + "): " + error.what(), error.Cause());
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal,
           const InputReader& readInput) {
  // Any Runner error that is not a usage error, such as a file error without --keep-going or a bad
  // theme map, ends in the last catch with status 1.
  try {
    const Options options = ParseOptions(args);
    // Help and version return before a Runner is made, so no path is read.
    if (options.command == Command::Help) {
      out << HelpText(options.helpTopic);
      return 0;
    }
    if (options.command == Command::Version) {
      out << "pictrove-cli " << PICTROVE_VERSION << '\n';
      return 0;
    }
    return Runner(options, out, err, terminal).Run(readInput);
  } catch (const UsageError& error) {
    err << kProgram << error.what() << '\n' << UsageText() << "Try 'pictrove-cli --help' for more information.\n";
    return 2;
  } catch (const std::exception& error) {
    err << kProgram << Message(error) << '\n';
    return 1;
  }
}

}  // namespace pictrove::cli
