/*
 * Supplies the system's message texts and builds Error objects from them. ErrorFormat picks the
 * text for a kind, FillPlaceholders puts the arguments into it, and the kind-based Error
 * constructor hands the result to runtime_error while keeping the kind and arguments for front
 * ends that show their own language. IsCancel tests a captured exception.
 */
#include "platform/errors.h"

#include <cerrno>
#include <system_error>

namespace pictrove {

const char* ErrorFormat(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Other: return "";
    case ErrorKind::OutOfMemory: return "メモリが足りません";
    case ErrorKind::IntOverflow: return "整数のオーバーフロー";
    case ErrorKind::RangeCheck: return "範囲チェックエラー";
    case ErrorKind::StreamRead: return "ストリームの読み込みエラー";
    case ErrorKind::StreamWrite: return "ストリームの書き込みエラー";
    case ErrorKind::InvalidBitmap: return "ビットマップイメージが不正です";
    case ErrorKind::FileOpen: return "ファイル %1 は開けません";
    case ErrorKind::FileCreate: return "ファイル %1 を作成できません";
    case ErrorKind::ListIndex: return "リストのインデックスが範囲を超えています (%1)";
  }
  // Reached only for a value outside the enumerators, which gets the empty text as Other does.
  return "";
}

std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& args) {
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    // A '%' at the end sees '\0' here and is copied as it stands.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    // Only %1 to %9 with a matching argument are replaced, so "%3" with two arguments stays
    // literal; skipping the digit keeps inserted text from being scanned again.
    if (format[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < args.size()) {
      text += args[static_cast<size_t>(next - '1')];
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

Error::Error(ErrorKind kind, std::vector<std::string> args, std::string cause, std::string path)
    : std::runtime_error(FillPlaceholders(ErrorFormat(kind), args)),
      cause_(std::move(cause)),
      path_(std::move(path)),
      kind_(kind),
      args_(std::move(args)) {}

EFOpenError::EFOpenError(const std::string& path, std::string cause)
    : Error(ErrorKind::FileOpen, {path}, std::move(cause), path) {}

EFCreateError::EFCreateError(const std::string& path, std::string cause)
    : Error(ErrorKind::FileCreate, {path}, std::move(cause), path) {}

EFileExists::EFileExists(const std::string& path) : EFCreateError(path, SystemReason(EEXIST)) {}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

bool IsCancel(const std::exception_ptr& error) {
  // A null pointer holds no exception, so it is not a cancel.
  if (!error) return false;
  try {
    // Rethrowing is how the held type is tested; a plain EAbort is not an ECancel and gives false.
    std::rethrow_exception(error);
  } catch (const ECancel&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pictrove
