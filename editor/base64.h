// Base64 text of bytes: the standard alphabet with padding (data URIs) and the URL-safe one
// without padding (links), and the bounded reading of the URL-safe form.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The standard alphabet (A-Z a-z 0-9 + /), padded with '=' to a multiple of four.
std::string Base64Text(std::string_view bytes);
// The URL-safe alphabet (- and _ for + and /), without padding.
std::string Base64UrlText(std::string_view bytes);
// Reads URL-safe text without padding into bytes. False for any other character, a length that
// no encoding has (one character past a group of four), bits left over that are not zero, or
// more than limit bytes.
bool ReadBase64Url(std::string_view text, size_t limit, std::string& bytes);
