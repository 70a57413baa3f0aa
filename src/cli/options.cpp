#include "cli/options.h"

#include <algorithm>
#include <charconv>

namespace pictrove::cli {

const char* const kUsage =
    "usage: pictrove-cli list [--method=header|pe|none] [--keep-going] [--jobs=N] PATH...\n"
    "       pictrove-cli save --format=ico|bmp|gif|png|library|dll --output=OUT\n"
    "                         [--method=header|pe|none] [--background=0..15]\n"
    "                         [--select=LIST] [--keep-going] [--jobs=N] PATH...\n"
    "       pictrove-cli --help | --version\n";

namespace {

bool TakeValue(const std::string& arg, const std::string& name, std::string& value) {
  const std::string prefix = "--" + name + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

bool ParseNumber(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

Method ParseMethod(const std::string& value) {
  if (value == "header") return Method::Header;
  if (value == "pe") return Method::Pe;
  if (value == "none") return Method::None;
  throw UsageError("unknown method '" + value + "'");
}

Format ParseFormat(const std::string& value) {
  if (value == "ico") return Format::Ico;
  if (value == "library") return Format::Library;
  if (value == "dll") return Format::Dll;
  if (value == "bmp") return Format::Bmp;
  if (value == "gif") return Format::Gif;
  if (value == "png") return Format::Png;
  throw UsageError("unknown format '" + value + "'");
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw UsageError("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    options.command = Command::Help;
    return options;
  }
  if (command == "--version") {
    options.command = Command::Version;
    return options;
  }
  if (command == "list") {
    options.command = Command::List;
  } else if (command == "save") {
    options.command = Command::Save;
  } else {
    throw UsageError("unknown command '" + command + "'");
  }

  bool onlyPaths = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (onlyPaths || arg.rfind("--", 0) != 0) {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      onlyPaths = true;
    } else if (TakeValue(arg, "method", value)) {
      options.method = ParseMethod(value);
    } else if (options.command == Command::Save && TakeValue(arg, "format", value)) {
      options.format = ParseFormat(value);
    } else if (options.command == Command::Save && TakeValue(arg, "output", value)) {
      if (value.empty()) throw UsageError("--output needs a path");
      options.output = value;
    } else if (options.command == Command::Save && TakeValue(arg, "background", value)) {
      long long number = 0;
      if (!ParseNumber(value, number) || number < 0 || number > 15) {
        throw UsageError("--background takes a colour index from 0 to 15");
      }
      options.background = static_cast<int>(number);
    } else if (options.command == Command::Save && TakeValue(arg, "select", value)) {
      options.select = value;
    } else if (TakeValue(arg, "jobs", value)) {
      long long number = 0;
      if (!ParseNumber(value, number) || number < 1 || number > 1024) {
        throw UsageError("--jobs takes a number of files to read at once, from 1 to 1024");
      }
      options.jobs = static_cast<unsigned>(number);
    } else if (arg == "--keep-going") {
      options.keepGoing = true;
    } else {
      throw UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.paths.empty()) throw UsageError("no PATH given");
  if (options.command == Command::Save) {
    if (!options.format) throw UsageError("save needs --format");
    if (options.output.empty()) throw UsageError("save needs --output");
  }
  return options;
}

std::vector<size_t> ParseSelection(const std::string& list, size_t rowCount) {
  std::vector<size_t> rows;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string part = list.substr(start, comma - start);
    const size_t dash = part.find('-');
    long long first = 0;
    long long last = 0;
    const bool ok = dash == std::string::npos
                        ? ParseNumber(part, first) && (last = first, true)
                        : ParseNumber(part.substr(0, dash), first) && ParseNumber(part.substr(dash + 1), last);
    if (!ok || first < 0 || last < first) throw UsageError("--select: bad item '" + part + "'");
    if (static_cast<unsigned long long>(last) >= rowCount) {
      throw UsageError("--select: row " + std::to_string(last) + " does not exist (" +
                       std::to_string(rowCount) + " rows)");
    }
    for (long long row = first; row <= last; ++row) rows.push_back(static_cast<size_t>(row));
    start = comma + 1;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace pictrove::cli
