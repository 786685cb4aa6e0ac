// Raw DEFLATE data (RFC 1951) of bytes, and its bounded inflation: the compression of links.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The bytes as one final block: repeats found within the last 32 KiB coded with the fixed
// Huffman codes, or stored as they are when that is no shorter.
std::string DeflateBytes(std::string_view bytes);
// Inflates raw DEFLATE data of any block type. False when the data is not whole and valid
// DEFLATE, when anything follows its final block but the zero bits that fill its last byte, or
// when it would give more than limit bytes (checked as it goes, so a small text never
// unpacks into a large one).
bool InflateBytes(std::string_view data, size_t limit, std::string& out);
