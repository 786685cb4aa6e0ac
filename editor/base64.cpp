// Base64 in both alphabets, and the strict reading of the URL-safe form.
#include "editor/base64.h"

#include <cstdint>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(group >> shift) & 63];
  }
  const size_t left = bytes.size() - i;
  if (left > 0) {
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (left == 2) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    if (left == 2) text += alphabet[(group >> 6) & 63];
    if (pad) text.append(3 - left, '=');
  }
  return text;
}

int UrlValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string Base64Text(std::string_view bytes) { return Encode(bytes, kStandard, true); }

std::string Base64UrlText(std::string_view bytes) { return Encode(bytes, kUrlSafe, false); }

bool ReadBase64Url(std::string_view text, size_t limit, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 == 1) return false;
  // Checked before anything is held, so that a huge text costs nothing.
  if (text.size() / 4 * 3 + (text.size() % 4 == 0 ? 0 : text.size() % 4 - 1) > limit) return false;
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int value = UrlValue(c);
    if (value < 0) return false;
    bits = (bits << 6) | uint32_t(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += char((bits >> held) & 0xFF);
    }
  }
  // The bits after the last whole byte must be zero, so every byte string has one text.
  return (bits & ((1u << held) - 1)) == 0;
}
