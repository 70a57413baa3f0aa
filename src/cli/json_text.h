// Pieces of JSON text for list --json: strings from bytes that may not be UTF-8, and base64.
#pragma once

#include <string>
#include <string_view>

namespace pictrove::cli {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsUtf8(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed sequence (each maximal part, as Python's "replace"
// cuts them) replaced by U+FFFD.
std::string ReplaceBadUtf8(std::string_view bytes);

// A JSON string literal of UTF-8 text, quotes included: '"' and '\' escaped, control
// characters as \uXXXX (\n, \t and the like by their short forms).
std::string JsonQuote(std::string_view utf8);

// Standard base64 (RFC 4648), with padding.
std::string Base64(std::string_view bytes);

// `"key": "text"` for bytes that should be text, and when they are not UTF-8 also
// `, "key_bytes": "base64"` with the bytes themselves. `bytesKey` names the second field.
std::string JsonTextField(const char* key, std::string_view bytes, const char* bytesKey);

}  // namespace pictrove::cli
