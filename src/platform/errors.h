// The error classes of the system, each carrying the platform's own message text.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pictrove {

// Which of the system's own texts an error carries, so that a front end can show it in the
// user's language: the kind names the text, the arguments fill its %1, %2 in order. Errors
// with a text of their own (the codecs' fixed English messages) are Other.
enum class ErrorKind {
  Other,
  OutOfMemory,    // "メモリが足りません"
  IntOverflow,    // "整数のオーバーフロー"
  RangeCheck,     // "範囲チェックエラー"
  StreamRead,     // "ストリームの読み込みエラー"
  StreamWrite,    // "ストリームの書き込みエラー"
  InvalidBitmap,  // "ビットマップイメージが不正です"
  FileOpen,       // "ファイル %1 は開けません"
  FileCreate,     // "ファイル %1 を作成できません"
  ListIndex,      // "リストのインデックスが範囲を超えています (%1)"
};

// The text of `kind` with its placeholders; "" for Other.
const char* ErrorFormat(ErrorKind kind);

// Every failure the system reports is an Error whose what() is the text shown to the user.
// Where the reason is known (the operating system's reason for a failed open), it travels
// beside the text as an English cause that front ends may show after it, and where the error
// concerns one file, its path travels too (the text itself may not name it).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string cause = {}, std::string path = {})
      : std::runtime_error(message), cause_(std::move(cause)), path_(std::move(path)) {}
  // One of the system's own texts, its placeholders filled with `args`.
  Error(ErrorKind kind, std::vector<std::string> args, std::string cause = {}, std::string path = {});

  const std::string& Cause() const { return cause_; }
  void SetCause(std::string cause) { cause_ = std::move(cause); }
  const std::string& Path() const { return path_; }
  ErrorKind Kind() const { return kind_; }
  const std::vector<std::string>& Args() const { return args_; }

 private:
  std::string cause_;
  std::string path_;
  ErrorKind kind_ = ErrorKind::Other;
  std::vector<std::string> args_;
};

// `format` with %1, %2 ... replaced by `args` in one pass, so an argument holding "%2" stays as
// it is.
std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& args);

// The silent abort: ends the work in hand without any message (a dropped file, a cancel).
class EAbort : public Error {
 public:
  EAbort() : Error("Operation aborted") {}
};

// The cancel signal: the user stopped the work. Unlike a dropped file, a file cancelled while
// it is searched keeps nothing found in it.
class ECancel : public EAbort {};

// True when `error` holds an ECancel.
bool IsCancel(const std::exception_ptr& error);

// Memory ran out; every front end shows this one text.
class EOutOfMemory : public Error {
 public:
  EOutOfMemory() : Error(ErrorKind::OutOfMemory, {}) {}
};

// Arithmetic on values read from files that overflows 32 bits.
class EIntOverflow : public Error {
 public:
  EIntOverflow() : Error(ErrorKind::IntOverflow, {}) {}
};

// A value that does not fit the field it is stored into.
class ERangeError : public Error {
 public:
  ERangeError() : Error(ErrorKind::RangeCheck, {}) {}
};

// An access outside loaded bytes (a file image, a record). Readers that meet one treat the
// data as malformed; it is never a read outside the buffer.
class EBoundsError : public Error {
 public:
  EBoundsError() : Error(ErrorKind::RangeCheck, {}) {}
};

// A stream read that found fewer bytes than it needed.
class EReadError : public Error {
 public:
  EReadError() : Error(ErrorKind::StreamRead, {}) {}
};

// A stream write that could not write every byte (disk full, file too large, device error).
// A write to a file names the file and the system's reason.
class EWriteError : public Error {
 public:
  EWriteError() : Error(ErrorKind::StreamWrite, {}) {}
  EWriteError(std::string path, std::string cause)
      : Error(ErrorKind::StreamWrite, {}, std::move(cause), std::move(path)) {}
};

// A picture that cannot be read or held: the bitmap loader's "bitmap image is not valid" by
// default; the codecs derive their own errors from it with their own texts.
class EInvalidGraphic : public Error {
 public:
  EInvalidGraphic() : Error(ErrorKind::InvalidBitmap, {}) {}
  explicit EInvalidGraphic(const std::string& message) : Error(message) {}
};

// A file that cannot be opened for reading; `cause` says why, when known.
class EFOpenError : public Error {
 public:
  explicit EFOpenError(const std::string& path, std::string cause = {});
};

// A file that cannot be created or replaced; `cause` says why, when known.
class EFCreateError : public Error {
 public:
  explicit EFCreateError(const std::string& path, std::string cause = {});
};

// A file not written because something already has its name, and the write was told to keep
// what is there (the system's "File exists").
class EFileExists : public EFCreateError {
 public:
  explicit EFileExists(const std::string& path);
};

// The operating system's text for an errno value ("Permission denied").
std::string SystemReason(int errorNumber);

}  // namespace pictrove
