#include "workflow/message_language.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace pictrove {

namespace {

const std::unordered_map<std::string_view, std::string_view>& Catalogue() {
  static const std::unordered_map<std::string_view, std::string_view> catalogue = {
#include "message_catalogue.inc"
  };
  return catalogue;
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// "ja", "ja_JP.UTF-8", "ja_JP@…": Japanese; "C", "C.UTF-8", "POSIX": the C locale.
bool Japanese(std::string_view name) { return name.substr(0, 2) == "ja" && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@'); }
bool CLocale(std::string_view name) { return name == "C" || name == "POSIX" || name.starts_with("C."); }

}  // namespace

// The locale of messages is LC_ALL, else LC_MESSAGES, else LANG; under the C locale the
// source texts are shown whatever LANGUAGE says (as gettext ignores it there), else the first
// language LANGUAGE lists, when it lists one, decides.
bool SourceTextsShown() {
  const char* locale = Variable("LC_ALL");
  if (locale == nullptr) locale = Variable("LC_MESSAGES");
  if (locale == nullptr) locale = Variable("LANG");
  if (locale == nullptr || CLocale(locale)) return true;
  if (const char* languages = Variable("LANGUAGE")) {
    const std::string_view list(languages);
    return Japanese(list.substr(0, list.find(':')));
  }
  return Japanese(locale);
}

std::string Localised(const std::string& text) {
  if (SourceTextsShown()) return text;
  const auto found = Catalogue().find(text);
  return found != Catalogue().end() ? std::string(found->second) : text;
}

}  // namespace pictrove
