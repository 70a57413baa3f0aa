#include "platform/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>

#include "platform/errors.h"

namespace pictrove {

namespace {

constexpr int kMaxLinkHops = 40;         // as the kernel follows, before ELOOP
constexpr int kHiddenNameAttempts = 100;

// The folder part of `path` with its trailing slash, "" for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the name that is not one, counting them in `hops`.
// Returns 0 with `st` the file's status, or the errno of the last look (ENOENT: the name is
// free, the end of a dangling link included).
int FollowLinks(std::string& path, struct stat& st, int& hops) {
  for (hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hops == kMaxLinkHops) return ELOOP;
    std::string link(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(length));
    path = !link.empty() && link.front() == '/' ? link : FolderOf(path) + link;
  }
}

// A short hidden name for a temporary file: ".pictrove-" and six letters or digits.
std::string HiddenName() {
  thread_local uint64_t state = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                reinterpret_cast<uintptr_t>(&state);
  state += 0x9E3779B97F4A7C15u;  // splitmix64
  uint64_t bits = state;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".pictrove-";
  for (int i = 0; i < 6; ++i, bits /= 36) name += kDigits[bits % 36];
  return name;
}

// True for the errors that say a temporary file may not be made in the folder, where a
// writable target is then written in place.
bool CannotMakeTemporary(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

// True for the errors of a file system or kernel without O_TMPFILE.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// True for the errors of a file system without hard links.
bool NoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK; }

// An unnamed file is named through /proc/self/fd when the kernel does not let its opener link
// it directly; without /proc it cannot be named at all, and named temporary files are used.
bool UnnamedFilesCanBeNamed() {
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  return procFds;
}

}  // namespace

TSaveFile::TSaveFile(std::string path, WriteMode mode, Temporary temporary)
    : path_(std::move(path)), target_(path_), mode_(mode) {
  struct stat st {};
  int links = 0;
  const int looked = FollowLinks(target_, st, links);
  if (links > 0 && mode_ == WriteMode::NoReplace) throw EFileExists(path_);  // a link, dangling or not
  folder_ = FolderOf(target_);
  if (looked != 0 && looked != ENOENT) throw EFCreateError(path_, SystemReason(looked));
  exists_ = looked == 0;
  if (!exists_) {
    if (!OpenTemporary(temporary, false)) OpenInPlace();
    return;
  }
  if (mode_ == WriteMode::NoReplace) throw EFileExists(path_);
  old_ = st;
  if (S_ISREG(st.st_mode) && st.st_nlink == 1 && mode_ != WriteMode::InPlace) {
    if (::access(target_.c_str(), W_OK) != 0) throw EFCreateError(path_, SystemReason(errno));
    if (OpenTemporary(temporary, true)) return;
  }
  OpenInPlace();
}

TSaveFile::~TSaveFile() {
  if (!committed_) Discard();
}

// Makes the temporary file: false when the folder does not allow one.
bool TSaveFile::OpenTemporary(Temporary temporary, bool replacing) {
  // A new file gets the mode a plain create gives (0666 less the umask); a replacing one the
  // replaced file's permissions, of which KeepOwner gives back what the umask takes away.
  const mode_t mode = replacing ? old_.st_mode & 0777 : 0666;
  if (temporary == Temporary::Unnamed && UnnamedFilesCanBeNamed()) {
    const std::string folder = folder_.empty() ? "." : folder_;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      kind_ = Kind::Unnamed;
    } else if (!NoUnnamedFiles(errno)) {
      if (CannotMakeTemporary(errno)) return false;
      throw EFCreateError(path_, SystemReason(errno));
    }
  }
  for (int attempt = 1; fd_ < 0; ++attempt) {
    temp_ = folder_ + HiddenName();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      kind_ = Kind::Named;
      break;
    }
    const int error = errno;
    temp_.clear();
    if (error == EEXIST && attempt < kHiddenNameAttempts) continue;
    if (CannotMakeTemporary(error)) return false;
    throw EFCreateError(path_, SystemReason(error));
  }
  if (replacing && !KeepOwner()) {
    Discard();
    kind_ = Kind::InPlace;
    return false;
  }
  return true;
}

// Gives the temporary file the replaced file's owner, group and mode; false when the owner or
// group cannot be given, as for a file of another user that this one may write.
bool TSaveFile::KeepOwner() {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return false;
  const bool chowned = now.st_uid != old_.st_uid || now.st_gid != old_.st_gid;
  if (chowned && ::fchown(fd_, old_.st_uid, old_.st_gid) != 0) return false;
  const mode_t mode = old_.st_mode & 07777;
  // A change of owner clears the set-user-ID and set-group-ID bits, so the mode comes after.
  if (chowned || (now.st_mode & 07777) != mode) return ::fchmod(fd_, mode) == 0;
  return true;
}

void TSaveFile::OpenInPlace() {
  if (exists_) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(path_, SystemReason(errno));
    return;
  }
  // A name that was free: created here, so removed again if the write fails.
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    created_ = true;
    return;
  }
  if (errno != EEXIST) throw EFCreateError(path_, SystemReason(errno));
  if (mode_ == WriteMode::NoReplace) throw EFileExists(path_);
  exists_ = true;  // it appeared meanwhile
  OpenInPlace();
}

size_t TSaveFile::Read(void*, size_t) { return 0; }

size_t TSaveFile::Write(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(path_, SystemReason(errno));
    }
    if (n == 0) throw EWriteError(path_, SystemReason(ENOSPC));
    done += static_cast<size_t>(n);
  }
  return count;
}

uint64_t TSaveFile::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) throw EWriteError(path_, SystemReason(errno));
  return static_cast<uint64_t>(position);
}

uint64_t TSaveFile::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EWriteError(path_, SystemReason(errno));
  return static_cast<uint64_t>(st.st_size);
}

void TSaveFile::Commit() {
  if (committed_) return;
  switch (kind_) {
    case Kind::InPlace: CloseFile(); break;
    case Kind::Named:
      CloseFile();
      exists_ ? PlaceOver() : PlaceNew();
      break;
    case Kind::Unnamed:
      exists_ ? PlaceOver() : PlaceNew();
      CloseFile();
      break;
  }
  committed_ = true;
}

// A new target gets the file by a hard link, which fails when the name was taken meanwhile:
// kept with NoReplace, else replaced.
void TSaveFile::PlaceNew() {
  int error = 0;
  if (kind_ == Kind::Unnamed) {
    error = LinkUnnamed(target_);
  } else if (::link(temp_.c_str(), target_.c_str()) == 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
  } else {
    error = errno;
  }
  if (error == 0) return;
  if (error == EEXIST && mode_ == WriteMode::NoReplace) throw EFileExists(path_);
  if (error == EEXIST || (kind_ == Kind::Named && NoHardLinks(error) && mode_ != WriteMode::NoReplace)) {
    return PlaceOver();
  }
  if (kind_ == Kind::Unnamed || !NoHardLinks(error)) throw EFCreateError(path_, SystemReason(error));
  // A file system without hard links: a rename that keeps what has the name.
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) throw EFileExists(path_);
    throw EFCreateError(path_, SystemReason(errno));
  }
  temp_.clear();
}

// A replaced target gets the file by rename, in one step.
void TSaveFile::PlaceOver() {
  if (kind_ == Kind::Unnamed) temp_ = LinkUnnamedToHiddenName();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw EFCreateError(path_, SystemReason(errno));
  temp_.clear();
}

// Gives the unnamed file the name `name`; 0 or the errno of the failure.
int TSaveFile::LinkUnnamed(const std::string& name) const {
  if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  // Where the kernel lets only a holder of CAP_DAC_READ_SEARCH link the descriptor itself,
  // its opener may still link it through /proc.
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
  return ::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Links the unnamed file under a free hidden name beside the target, for the rename.
std::string TSaveFile::LinkUnnamedToHiddenName() {
  for (int attempt = 1;; ++attempt) {
    std::string name = folder_ + HiddenName();
    const int error = LinkUnnamed(name);
    if (error == 0) return name;
    if (error != EEXIST || attempt == kHiddenNameAttempts) throw EFCreateError(path_, SystemReason(error));
  }
}

void TSaveFile::CloseFile() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw EWriteError(path_, SystemReason(errno));
}

void TSaveFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (created_) ::unlink(target_.c_str());
  created_ = false;
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void RemoveExistingName(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return;
    throw EFCreateError(path, SystemReason(errno));
  }
  if (S_ISDIR(status.st_mode)) throw EFCreateError(path, SystemReason(EISDIR));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EFCreateError(path, SystemReason(errno));
}

void WriteSymbolicLink(const std::string& path, const std::string& target) {
  RemoveExistingName(path);
  if (::symlink(target.c_str(), path.c_str()) != 0) throw EFCreateError(path, SystemReason(errno));
}

}  // namespace pictrove
