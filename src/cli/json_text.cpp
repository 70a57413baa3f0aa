/*
 * Turns arbitrary bytes into pieces of JSON text. SequenceAt classifies the one UTF-8 sequence at
 * a position, and both IsUtf8 and ReplaceBadUtf8 walk their input with it, so validation and
 * replacement agree on what is ill-formed. JsonQuote escapes text already in UTF-8, and Base64
 * encodes raw bytes. JsonTextField combines them, adding a base64 companion field only when the
 * bytes fail IsUtf8.
 */
#include "cli/json_text.h"

#include <cstdint>

namespace pictrove::cli {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed sequence at `at`, or 0 with `bad` set to the bytes of the
// ill-formed part to replace by one U+FFFD (the lead and the continuation bytes that were
// still possible, Unicode's "maximal subpart").
size_t SequenceAt(std::string_view bytes, size_t at, size_t& bad) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  // ASCII bytes are always a complete one-byte sequence.
  if (lead < 0x80) return 1;
  size_t length = 0;
  // These bounds apply to the first continuation byte only; every later one must lie in 0x80 to
  // 0xBF.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A lead of E0 requires a second byte of A0 or above, which rejects overlong three-byte forms.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    // Running past the end counts as a misfit, so a truncated sequence is replaced as well.
    // Example: for E2 82 41 the check fails at i = 2, so bad is 2, one U+FFFD stands for E2 82,
    // and 41 is read next.
    const bool fits = at + i < bytes.size() && byte(at + i) >= (i == 1 ? low : 0x80) && byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    size_t bad = 0;
    const size_t length = SequenceAt(bytes, at, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ReplaceBadUtf8(std::string_view bytes) {
  std::string out;
  // The reserve is only a starting size: each replaced part grows to three output bytes.
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    size_t bad = 0;
    const size_t length = SequenceAt(bytes, at, bad);
    if (length == 0) {
      out += kReplacement;
      at += bad;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string JsonQuote(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact output length: four characters for every started group of three bytes.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t left = bytes.size() - at;
    // Packs up to three bytes into a 24-bit group; missing bytes count as zero, and their output
    // characters become '='. Example: the single byte 0x4D gives 0x4D0000, whose six-bit indexes
    // 19 and 16 yield "TQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[at + 2]);
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return out;
}

std::string JsonTextField(const char* key, std::string_view bytes, const char* bytesKey) {
  std::string out = JsonQuote(key) + ": ";
  // Well-formed input gets the single field only; otherwise the replaced text is followed by the
  // original bytes in base64 under bytesKey.
  if (IsUtf8(bytes)) return out + JsonQuote(bytes);
  return out + JsonQuote(ReplaceBadUtf8(bytes)) + ", " + JsonQuote(bytesKey) + ": " + JsonQuote(Base64(bytes));
}

}  // namespace pictrove::cli
