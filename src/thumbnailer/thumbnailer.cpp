/*
 * Runs the thumbnailer's command line. Help and version stand alone; otherwise Parse turns the
 * arguments into a size and two paths, and a UsageError from it gives exit status 2. InputPath
 * turns INPUT into a local path, GroupThumbnail makes the picture from a FileSource over it, and
 * the picture is encoded as PNG and written to OUTPUT in place. Any failure after parsing is
 * written to err with the program prefix and gives exit status 1; failures before the write leave
 * OUTPUT untouched.
 */
#include "thumbnailer/thumbnailer.h"

#include <charconv>
#include <new>
#include <optional>
#include <ostream>

#include "platform/errors.h"
#include "platform/random_source.h"
#include "platform/streams.h"
#include "resource/group_thumbnail.h"
#include "resource/transparent_export.h"

namespace pictrove::thumbnailer {

namespace {

constexpr const char* kProgram = "pictrove-thumbnailer: ";
constexpr uint32_t kDefaultSize = 256;
constexpr uint32_t kLargestSize = 4096;

constexpr const char* kUsage =
    "Usage: pictrove-thumbnailer [-s SIZE] INPUT OUTPUT\n"
    "Writes the icon of the Windows program or library INPUT (a path or a file:// URI) as an\n"
    "RGBA PNG picture OUTPUT at most SIZE pixels wide and high (default 256): the image of its\n"
    "first icon group that fits SIZE best, scaled down to fit. Exit status: 0 written, 1 no\n"
    "icon to show or an error (nothing written), 2 a usage error.\n";

struct Arguments {
  uint32_t size = kDefaultSize;
  std::string input;
  std::string output;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// from_chars takes only plain decimal digits, and ptr must reach the end, so "", "+64", " 64" and
// "64px" are refused as well as 0 and anything above 4096.
uint32_t ParseSize(const std::string& text) {
  uint32_t size = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, size);
  if (ec != std::errc() || ptr != end || size == 0 || size > kLargestSize) {
    throw UsageError("SIZE takes a number of pixels from 1 to 4096");
  }
  return size;
}

// Options may come before, between or after the files, and a later size replaces an earlier one.
// After "--" every argument is a file, and a lone "-" counts as a file because only longer
// arguments starting with '-' are options. For example "-s 64 in out", "--size=64 in out" and "in
// out -s64" all give size 64.
Arguments Parse(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-s" || arg == "--size") {
      // Checked before ++i, so a trailing "-s" is a usage error rather than a read past the end of
      // args.
      if (i + 1 == args.size()) throw UsageError(arg + " needs a value");
      parsed.size = ParseSize(args[++i]);
    } else if (arg.rfind("--size=", 0) == 0) {
      // 7 is the length of "--size=", so "--size=128" passes "128".
      parsed.size = ParseSize(arg.substr(7));
    } else if (arg.size() > 2 && arg.rfind("-s", 0) == 0) {
      parsed.size = ParseSize(arg.substr(2));
    } else if (arg == "--") {
      files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) throw UsageError("INPUT and OUTPUT are needed, and nothing else");
  parsed.input = files[0];
  parsed.output = files[1];
  return parsed;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with each %XX replaced by its byte; nullopt for a malformed escape or a NUL.
std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two hex digits must follow the '%', so "a%4" and "a%g1" each fail the whole decode.
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return std::nullopt;
    const char byte = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    if (byte == '\0') return std::nullopt;
    out += byte;
    // Skips the two digits, and the loop's ++i moves past them, so "%41b" gives "Ab".
    i += 2;
  }
  return out;
}

}  // namespace

std::string InputPath(const std::string& input) {
  constexpr std::string_view kScheme = "file://";
  if (input.size() < kScheme.size() || input.compare(0, kScheme.size(), kScheme) != 0) {
    return input.find("://") == std::string::npos ? input : std::string();
  }
  // file:///path or file://localhost/path: another host is not this machine.
  const std::string rest = input.substr(kScheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return {};
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return {};
  std::string path = rest.substr(slash);
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the file
  // name.
  const size_t query = path.find_first_of("?#");
  if (query != std::string::npos) path.resize(query);
  return PercentDecoded(path).value_or(std::string());
}

int RunThumbnailer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  try {
    // Help and version count only as the sole argument; "-h" among other arguments reaches Parse
    // and fails there as an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      out << kUsage;
      return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
      out << "pictrove-thumbnailer " << PICTROVE_VERSION << '\n';
      return 0;
    }
    parsed = Parse(args);
  } catch (const UsageError& error) {
    err << kProgram << error.what() << '\n' << kUsage;
    return 2;
  }
  const std::string path = InputPath(parsed.input);
  // Also reached for an empty INPUT, which Parse accepts as a file name.
  if (path.empty()) {
    err << kProgram << "not a local file: " << parsed.input << '\n';
    return 1;
  }
  try {
    std::optional<RgbaImage> picture;
    {
      // The FileSource is destroyed at the end of this block, before the PNG is encoded and OUTPUT
      // written.
      FileSource source(path);
      picture = GroupThumbnail(source, parsed.size);
    }
    if (!picture) {
      err << kProgram << path << ": no icon to show\n";
      return 1;
    }
    const std::vector<uint8_t> png = EncodeRgbaPng(*picture);
    // A thumbnail service may make OUTPUT itself and read the thumbnail back through the
    // descriptor it keeps, so an existing OUTPUT is written into, not replaced.
    WriteWholeFile(parsed.output, ByteView(png), WriteMode::InPlace);
    return 0;
  } catch (const std::bad_alloc&) {
    err << kProgram << path << ": " << EOutOfMemory().what() << '\n';
  } catch (const Error& error) {
    // The cause follows after ": " only when the error carries one.
    err << kProgram << error.what() << (error.Cause().empty() ? "" : ": " + error.Cause()) << '\n';
  }
  return 1;
}

}  // namespace pictrove::thumbnailer
