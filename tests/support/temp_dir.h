// A fresh folder under the system's temporary folder, removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/streams.h"

namespace pictrove::test {

// Owns one freshly made folder for the object's lifetime; copying is deleted so that only one
// object ever removes it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictrove-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX of the buffer in place, so `pattern` holds the real
    // folder name once it succeeds.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // Owner rights go back on the top folder first, so remove_all can still list and delete it
    // after a test took them away; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Parent folders are made first, so names such as "tree/sub/blob.dat" work; returns the full
  // path written.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = *this / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteWholeFile(path, ByteView(bytes));
    return path;
  }

 private:
  std::string path_;
};

inline std::string Fixture(const std::string& name) { return std::string(PICTROVE_FIXTURE_DIR) + "/" + name; }
inline std::string TestData(const std::string& name) { return std::string(PICTROVE_TESTDATA_DIR) + "/" + name; }

}  // namespace pictrove::test
