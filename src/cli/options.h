// The command line of pictrove-cli, parsed into plain values, and its help text. Every option
// is one row of a table (name, value, commands, one sentence of help), from which both the
// parser and the help are made.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictrove::cli {

enum class Command { List, Save, Help, Version };
enum class Method { Header, Pe, None };
enum class Format { Ico, Bmp, Gif, Png, Library, Dll, Groups, Hicolor, Xcursor };

struct Options {
  Command command = Command::Help;
  // For Help: the command whose help is asked for (List or Save), or Help for the whole.
  Command helpTopic = Command::Help;
  Method method = Method::Header;
  bool modern = false;
  bool archives = false;  // read the members of containers
  bool ani = false;  // animated cursors as rows of their frames
  bool number = false;
  bool groups = false;  // list groups instead of rows
  bool json = false;    // list as JSON Lines
  std::optional<Format> format;
  std::string output;
  int background = 0;
  bool backgroundSet = false;
  bool transparent = false;
  std::optional<std::string> select;
  std::string theme;  // --format=xcursor: write a cursor theme of this name
  std::string map;    // its map file
  bool keepGoing = false;
  bool noClobber = false;
  bool verbose = false;
  unsigned jobs = 0;  // files read at once; 0: one per core
  std::vector<std::string> paths;
};

// A command line that cannot be run as given; its text is shown with the usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises UsageError. Values of --method and --format are taken in any case; an option's value
// follows after "=" or as the next argument; "--" ends the options; "-" is a PATH.
Options ParseOptions(const std::vector<std::string>& args);

// The help of the whole program, or of one command (List or Save).
std::string HelpText(Command topic = Command::Help);
// The usage lines alone, shown after a usage error.
std::string UsageText();

// Row indexes from a list such as "0,3,5-9", ascending and without repeats; every index must
// be below `rowCount`. `what` names the items in the error ("row", "group").
std::vector<size_t> ParseSelection(const std::string& list, size_t rowCount, const std::string& what = "row");

}  // namespace pictrove::cli
