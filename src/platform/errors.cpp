#include "platform/errors.h"

namespace pictrove {

EFOpenError::EFOpenError(const std::string& path) : Error("ファイル " + path + " は開けません") {}

EFCreateError::EFCreateError(const std::string& path)
    : Error("ファイル " + path + " を作成できません") {}

}  // namespace pictrove
