#include "cli/cli.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "platform/errors.h"
#include "workflow/extraction_driver.h"
#include "workflow/grid_colors.h"
#include "workflow/parallel_loads.h"
#include "workflow/save_commands.h"

namespace pictrove::cli {

namespace {

const char* TypeName(uint16_t type) {
  if (type == kResIcon) return "Icon";
  if (type == kResCursor) return "Cursor";
  return "Unknown";
}

void PrintRows(std::ostream& out, const TLVItemList& items) {
  for (size_t i = 0; i < items.Count(); ++i) {
    const TLVItem& item = items.Items(i);
    const TResource& res = *item.FResource;
    out << item.FName << '\t' << int{GetResWidth(res)} << " x " << int{GetResHeight(res)} << '\t'
        << GetResColors(res) << '\t' << TypeName(GetResType(res)) << '\t' << item.FSource << '\n';
  }
}

void Save(const Options& options, const TLVItemList& items) {
  const std::vector<size_t> selected =
      options.select ? ParseSelection(*options.select, items.Count()) : std::vector<size_t>{};
  const Format format = *options.format;
  if (format == Format::Library) return SaveResAsPackedIcon(items, selected, options.output);
  if (format == Format::Dll) return SaveResAsDLL(items, selected, options.output);

  // The per-row saves write into the folder OUT, every row unless --select chose some.
  std::error_code error;
  std::filesystem::create_directories(options.output, error);
  const std::vector<size_t> rows = options.select ? selected : RowsOrAll(items, selected);
  const TColor backColor = GridColor(options.background);
  switch (format) {
    case Format::Ico: SaveResAsIcon(items, rows, options.output); break;
    case Format::Bmp: SaveResAsBmp(items, rows, options.output, backColor); break;
    case Format::Gif: SaveResAsGif(items, rows, options.output, backColor); break;
    case Format::Png: SaveResAsPng(items, rows, options.output, backColor); break;
    case Format::Library:
    case Format::Dll: break;
  }
}

int Run(const Options& options, std::ostream& out, std::ostream& err, bool terminal) {
  TLVItemList items;
  IProgress progress;
  TerminalProgress view(err, terminal);
  ExtractionDriver driver(items, progress, view);
  driver.FBmpHdrSearch = options.method == Method::Header;
  driver.FDLL32Analize = options.method == Method::Pe;
  bool fileFailed = false;
  if (options.keepGoing) {
    driver.OnFileError = [&](const std::string& path, const std::exception& error) {
      view.Clear();
      err << "pictrove-cli: " << path << ": " << error.what() << '\n';
      fileFailed = true;
      return true;
    };
  }
  // A drop passes over names that do not exist; on the command line they are errors.
  std::vector<std::string> paths;
  for (const std::string& path : options.paths) {
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
      paths.push_back(path);
      continue;
    }
    const EFOpenError missing(path);
    if (!options.keepGoing) {
      err << "pictrove-cli: " << missing.what() << '\n';
      return 1;
    }
    err << "pictrove-cli: " << path << ": " << missing.what() << '\n';
    fileFailed = true;
  }
  // Files are read ahead on several threads; rows, output and errors stay those of a
  // one-by-one run.
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::optional<ParallelLoads> loads;
  if (jobs > 1) {
    loads.emplace(jobs, LoadSettings{driver.FBmpHdrSearch, driver.FDLL32Analize});
    loads->PlanDrop(paths);
    driver.Loads = &*loads;
  }
  try {
    driver.FileDrop(paths);
  } catch (const std::exception& error) {
    view.Clear();
    if (options.command == Command::List) PrintRows(out, items);
    err << "pictrove-cli: " << error.what() << '\n';
    return 1;
  }
  loads.reset();
  view.Clear();
  if (options.command == Command::List) {
    PrintRows(out, items);
  } else {
    Save(options, items);
  }
  return fileFailed ? 1 : 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  try {
    const Options options = ParseOptions(args);
    if (options.command == Command::Help) {
      out << kUsage;
      return 0;
    }
    if (options.command == Command::Version) {
      out << "pictrove-cli " << PICTROVE_VERSION << '\n';
      return 0;
    }
    return Run(options, out, err, terminal);
  } catch (const UsageError& error) {
    err << "pictrove-cli: " << error.what() << '\n' << kUsage;
    return 2;
  } catch (const std::bad_alloc&) {
    err << "pictrove-cli: メモリが足りません\n";
    return 1;
  } catch (const std::exception& error) {
    err << "pictrove-cli: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace pictrove::cli
