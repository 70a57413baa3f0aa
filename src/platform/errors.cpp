#include "platform/errors.h"

#include <cerrno>
#include <system_error>

namespace pictrove {

EFOpenError::EFOpenError(const std::string& path, std::string cause)
    : Error("ファイル " + path + " は開けません", std::move(cause), path) {}

EFCreateError::EFCreateError(const std::string& path, std::string cause)
    : Error("ファイル " + path + " を作成できません", std::move(cause), path) {}

EFileExists::EFileExists(const std::string& path) : EFCreateError(path, SystemReason(EEXIST)) {}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace pictrove
