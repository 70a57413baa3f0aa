#include "platform/save_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "codecs/png/png_graphic.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Temporary = TSaveFile::Temporary;

constexpr uid_t kNobody = 65534;

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

void Write(const std::string& path, const Bytes& bytes, WriteMode mode = WriteMode::Replace,
           Temporary temporary = Temporary::Unnamed) {
  TSaveFile file(path, mode, temporary);
  file.WriteBytes(ByteView(bytes));
  file.Commit();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs `work` in a child process and gives its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 100;
    try {
      status = work();
    } catch (...) {
      status = 101;
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Runs `work` in a child as the user nobody where the test runs as root, to whom every file is
// writable; as itself otherwise.
int AsUnprivileged(const std::function<int()>& work) {
  return InChild([&] {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 102;
    return work();
  });
}

class SaveFileTest : public ::testing::TestWithParam<Temporary> {
 protected:
  test::TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveFileTest, ::testing::Values(Temporary::Unnamed, Temporary::Named),
                         [](const auto& tested) { return tested.param == Temporary::Unnamed ? "Unnamed" : "Named"; });

TEST_P(SaveFileTest, ANewFileHasThePlainCreatesModeAndNothingElseIsLeft) {
  for (const auto& [mask, name] : {std::pair<mode_t, std::string>{022, "a"}, {077, "b"}, {0, "c"}}) {
    const mode_t before = ::umask(mask);
    Write(dir / name, Pattern(5000, 1), WriteMode::Replace, GetParam());
    const int plain = ::open((dir / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::close(plain);
    ::umask(before);
    EXPECT_EQ(ReadWholeFile(dir / name), Pattern(5000, 1));
    EXPECT_EQ(ModeOf(dir / name), ModeOf(dir / "plain")) << "umask " << mask;
    ::unlink((dir / "plain").c_str());
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_P(SaveFileTest, AReplacedFileKeepsItsModeAndItsOpenReadersTheOldBytes) {
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    const std::string path = dir / "old.bin";
    Write(path, Pattern(300, 2));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const int reader = ::open(path.c_str(), O_RDONLY);
    const mode_t before = ::umask(077);  // the replaced file's mode, whatever the umask
    Write(path, Pattern(7000, 3), WriteMode::Replace, GetParam());
    ::umask(before);
    EXPECT_EQ(ReadWholeFile(path), Pattern(7000, 3));
    EXPECT_EQ(ModeOf(path), mode);
    // Replaced, not truncated: a reader of the old file still has all of it.
    Bytes old(400);
    EXPECT_EQ(::pread(reader, old.data(), old.size(), 0), 300);
    old.resize(300);
    EXPECT_EQ(old, Pattern(300, 2));
    ::close(reader);
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.bin"});
}

TEST_P(SaveFileTest, WhatRenameCannotReplaceIsWrittenInPlace) {
  // Both names of a hard-linked file see the new bytes.
  const std::string first = dir / "first";
  Write(first, Pattern(100, 4));
  ASSERT_EQ(::link(first.c_str(), (dir / "second").c_str()), 0);
  Write(first, Pattern(200, 5), WriteMode::Replace, GetParam());
  EXPECT_EQ(ReadWholeFile(dir / "second"), Pattern(200, 5));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"first", "second"}));
  // InPlace writes into the file that has the name: its opener reads the new bytes back
  // through the descriptor it kept; a missing name is made as for any new file.
  const std::string kept = dir / "kept.png";
  Write(kept, Pattern(50, 7));
  const int opener = ::open(kept.c_str(), O_RDONLY);
  Write(kept, Pattern(120, 8), WriteMode::InPlace, GetParam());
  Bytes seen(200);
  EXPECT_EQ(::pread(opener, seen.data(), seen.size(), 0), 120);
  seen.resize(120);
  EXPECT_EQ(seen, Pattern(120, 8));
  ::close(opener);
  Write(dir / "made.png", Pattern(10, 9), WriteMode::InPlace, GetParam());
  EXPECT_EQ(ReadWholeFile(dir / "made.png"), Pattern(10, 9));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"first", "kept.png", "made.png", "second"}));
  // A device takes the bytes, or gives its own error with the path and the reason.
  Write("/dev/null", Pattern(100000, 6), WriteMode::Replace, GetParam());
  try {
    Write("/dev/full", Pattern(10, 6), WriteMode::Replace, GetParam());
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& error) {
    EXPECT_STREQ(error.what(), "ストリームの書き込みエラー");
    EXPECT_EQ(error.Path(), "/dev/full");
    EXPECT_EQ(error.Cause(), "No space left on device");
  }
}

TEST_P(SaveFileTest, SymbolicLinksAreFollowedAndStayLinks) {
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "sub");
  Write(dir / "real/file", Pattern(10, 7));
  fs::create_symlink("real/file", dir / "link");
  fs::create_symlink("../real/missing", dir / "sub/dangling");  // relative to the link's folder
  fs::create_symlink(dir / "link", dir / "chain");
  Write(dir / "chain", Pattern(20, 8), WriteMode::Replace, GetParam());
  Write(dir / "sub/dangling", Pattern(30, 9), WriteMode::Replace, GetParam());
  EXPECT_EQ(ReadWholeFile(dir / "real/file"), Pattern(20, 8));
  EXPECT_EQ(ReadWholeFile(dir / "real/missing"), Pattern(30, 9));
  EXPECT_TRUE(fs::is_symlink(dir / "link") && fs::is_symlink(dir / "chain") && fs::is_symlink(dir / "sub/dangling"));
  EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"file", "missing"}));
  // A loop is an error of its own.
  fs::create_symlink("loop", dir / "loop");
  try {
    Write(dir / "loop", Pattern(1, 1), WriteMode::Replace, GetParam());
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Cause(), SystemReason(ELOOP));
  }
}

TEST_P(SaveFileTest, NoReplaceKeepsWhatHasTheNameAlsoWhenItAppearsDuringTheWrite) {
  const std::string path = dir / "taken";
  Write(path, Pattern(10, 1));
  fs::create_symlink("nowhere", dir / "dangling");
  for (const std::string& name : {path, dir / "dangling"}) {
    try {
      Write(name, Pattern(20, 2), WriteMode::NoReplace, GetParam());
      ADD_FAILURE() << name;
    } catch (const EFileExists& error) {
      EXPECT_EQ(error.Path(), name);
      EXPECT_EQ(std::string(error.what()), "ファイル " + name + " を作成できません");
    }
  }
  EXPECT_EQ(ReadWholeFile(path), Pattern(10, 1));

  const std::string late = dir / "late";
  {
    TSaveFile file(late, WriteMode::NoReplace, GetParam());
    file.WriteBytes(ByteView(Pattern(50, 3)));
    Write(late, Pattern(40, 4));  // another writer gets there first
    EXPECT_THROW(file.Commit(), EFileExists);
  }
  EXPECT_EQ(ReadWholeFile(late), Pattern(40, 4));
  // And with Replace, the later write wins.
  {
    TSaveFile file(dir / "later", WriteMode::Replace, GetParam());
    file.WriteBytes(ByteView(Pattern(50, 5)));
    Write(dir / "later", Pattern(40, 6));
    file.Commit();
  }
  EXPECT_EQ(ReadWholeFile(dir / "later"), Pattern(50, 5));
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"dangling", "late", "later", "taken"}));
}

TEST_P(SaveFileTest, AnUncommittedFileLeavesNothing) {
  Write(dir / "old", Pattern(10, 1));
  {
    TSaveFile replacing(dir / "old", WriteMode::Replace, GetParam());
    replacing.WriteBytes(ByteView(Pattern(20, 2)));
    TSaveFile creating(dir / "new", WriteMode::Replace, GetParam());
    creating.WriteBytes(ByteView(Pattern(20, 2)));
  }
  EXPECT_EQ(ReadWholeFile(dir / "old"), Pattern(10, 1));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old"});
}

// A write past the file-size limit fails half-way with EFBIG, not SIGXFSZ: the old file keeps
// every byte and no temporary file is left; a new one does not appear.
TEST_P(SaveFileTest, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = dir / "old.bmp";
  Write(old, Pattern(246, 1));
  const Temporary temporary = GetParam();
  const auto underLimit = [&](const std::function<void()>& write) {
    return InChild([&] {
      IgnoreFileSizeSignal();
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 103;
      try {
        write();
      } catch (const EWriteError& error) {
        return error.Cause() == SystemReason(EFBIG) && error.Path().find("/old") != std::string::npos ? 0 : 104;
      }
      return 105;
    });
  };
  EXPECT_EQ(underLimit([&] { Write(old, Pattern(100000, 2), WriteMode::Replace, temporary); }), 0);
  EXPECT_EQ(underLimit([&] { Write(dir / "old.new", Pattern(100000, 2), WriteMode::Replace, temporary); }), 0);
  // The PNG encoder writes through the stream in pieces.
  EXPECT_EQ(underLimit([&] {
              TBitmap noise(300, 300, pf24bit);
              std::mt19937 random(5);
              for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) noise.SetPixel(x, y, static_cast<TColor>(random() & 0xFFFFFF));
              TPngGraphic png;
              png.AssignFrom(noise);
              png.SavePngFile(old);
            }),
            0);
  EXPECT_EQ(ReadWholeFile(old), Pattern(246, 1));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.bmp"});
}

// Refusals and the fall-back to a write in place, as a user to whom permissions apply.
TEST_P(SaveFileTest, PermissionsDecideBetweenRefusalReplacementAndAWriteInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set files up for the user nobody";
  const Temporary temporary = GetParam();
  const std::string open = dir / "open";  // a folder anyone may write
  const std::string shut = dir / "shut";  // a folder only root may write
  fs::create_directories(open);
  fs::create_directories(shut);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const auto file = [](const std::string& path, mode_t mode, uid_t owner) {
    Write(path, Pattern(64, 1));
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
  };
  file(open + "/read-only", 0444, kNobody);
  file(open + "/roots", 0666, 0);
  file(open + "/own", 0640, kNobody);
  file(shut + "/writable", 0666, 0);
  struct stat roots {}, writable {};
  ::stat((open + "/roots").c_str(), &roots);
  ::stat((shut + "/writable").c_str(), &writable);

  EXPECT_EQ(AsUnprivileged([&] {
              try {
                Write(open + "/read-only", Pattern(10, 2), WriteMode::Replace, temporary);
              } catch (const EFCreateError& error) {
                return error.Cause() == SystemReason(EACCES) ? 0 : 1;
              }
              return 2;
            }),
            0);
  EXPECT_EQ(AsUnprivileged([&] {
              Write(open + "/roots", Pattern(10, 3), WriteMode::Replace, temporary);
              Write(open + "/own", Pattern(10, 4), WriteMode::Replace, temporary);
              Write(shut + "/writable", Pattern(10, 5), WriteMode::Replace, temporary);
              Write(open + "/new", Pattern(10, 6), WriteMode::Replace, temporary);
              return 0;
            }),
            0);
  EXPECT_EQ(ReadWholeFile(open + "/read-only"), Pattern(64, 1));
  // Another user's file, whose owner a new file could not get, and a file in a folder that
  // takes no temporary file, are written in place: same inode, owner and mode.
  const auto same = [](const std::string& path, const struct stat& before) {
    struct stat now {};
    ::stat(path.c_str(), &now);
    return now.st_ino == before.st_ino && now.st_uid == before.st_uid && now.st_mode == before.st_mode;
  };
  EXPECT_EQ(ReadWholeFile(open + "/roots"), Pattern(10, 3));
  EXPECT_TRUE(same(open + "/roots", roots));
  EXPECT_EQ(ReadWholeFile(shut + "/writable"), Pattern(10, 5));
  EXPECT_TRUE(same(shut + "/writable", writable));
  // The user's own file is replaced with its mode; a new one is the user's.
  EXPECT_EQ(ReadWholeFile(open + "/own"), Pattern(10, 4));
  EXPECT_EQ(ModeOf(open + "/own"), 0640u);
  struct stat created {};
  ::stat((open + "/new").c_str(), &created);
  EXPECT_EQ(created.st_uid, kNobody);
  EXPECT_EQ(Names(open), (std::vector<std::string>{"new", "own", "read-only", "roots"}));
  EXPECT_EQ(Names(shut), std::vector<std::string>{"writable"});
}

}  // namespace
}  // namespace pictrove
