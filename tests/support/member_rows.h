// Running the tools that build and unpack containers, and comparing the rows of a container's
// members with the rows of the files they unpack to.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace pictrove::test {

// Runs a shell command in `folder`; its status.
inline int Shell(const std::string& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder + "' && { " + command + "; } >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rows grouped by the file they come from, that file named by its path after `prefix`; and the
// files in the order their rows come.
struct MemberRows {
  std::map<std::string, std::vector<std::string>> rows;
  std::vector<std::string> order;
};

inline MemberRows ByMember(const std::string& listing, const std::string& prefix) {
  MemberRows result;
  for (const std::string& line : Lines(listing)) {
    const size_t tab = line.rfind('\t');
    std::string source = line.substr(tab + 1);
    EXPECT_EQ(source.rfind(prefix, 0), 0u) << line;
    source.erase(0, prefix.size());
    if (result.rows.find(source) == result.rows.end()) result.order.push_back(source);
    result.rows[source].push_back(line.substr(0, tab));
  }
  return result;
}

// The rows of the members of `container` (its own rows left out), by member.
inline MemberRows MembersOf(const std::string& listing, const std::string& container) {
  std::string members;
  for (const std::string& line : Lines(listing)) {
    if (line.find(container + "!/") != std::string::npos) members += line + "\n";
  }
  return ByMember(members, container + "!/");
}

// The rows of `path` as standard input gives them (the file named "stdin"), and as the member
// `inside` of a container.
inline std::string AsStandardInput(std::string listing, const std::string& path, const std::string& stem) {
  for (size_t at = 0; (at = listing.find(path, at)) != std::string::npos;) listing.replace(at, path.size(), "stdin");
  for (size_t at = 0; (at = listing.find(stem + "(", at)) != std::string::npos;) listing.replace(at, stem.size() + 1, "stdin(");
  return listing;
}

inline std::string AsMember(std::string listing, const std::string& path, const std::string& inside) {
  for (size_t at = 0; (at = listing.find(path, at)) != std::string::npos; at += inside.size()) {
    listing.replace(at, path.size(), inside);
  }
  return listing;
}

}  // namespace pictrove::test
