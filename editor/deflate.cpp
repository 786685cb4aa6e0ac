// DEFLATE: a compressor of LZ77 repeats with the fixed Huffman codes, and an inflater of every
// block type that checks each length, code and distance against the data and the output limit.
#include "editor/deflate.h"

#include <cstdint>
#include <vector>

namespace {

// Indexed by symbol minus 257: the base is the shortest length of that symbol, and the same slot
// of kLengthExtra gives how many further bits are added to it. PutMatch and InflateCodes share
// these tables, so the two directions agree only while both stay in step.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Code length n of a dynamic block belongs to symbol kCodeLengthOrder[n]; those past the count
// sent stay zero in InflateDynamic.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Also the farthest distance the tables can express: 24577 plus 13 extra bits (8191) is 32768.
constexpr size_t kWindow = 32768;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr int kChainLimit = 64;  // positions tried per match: enough for maps, bounded time

// Bits in DEFLATE's order: each value from its lowest bit, Huffman codes from their highest.
struct BitWriter {
  std::string bytes;
  uint32_t pending = 0;
  int count = 0;
  // Put(6, 3) sends 0, 1, 1, while PutCode(6, 3) sends 1, 1, 0. A byte leaves as soon as it is
  // full, so pending never holds more than seven bits between calls.
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      pending |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        bytes += char(pending);
        pending = 0;
        count = 0;
      }
    }
  }
  void PutCode(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
  }
  // Fills the last byte with zero bits, which InflateBytes insists on; adds nothing when the
  // output already ends on a byte.
  void Finish() {
    if (count > 0) bytes += char(pending);
    pending = 0;
    count = 0;
  }
};

// These ranges must match the lengths InflateFixed builds from. For example 'A' (65) becomes 0x71
// in 8 bits, and end of block (256) seven zero bits.
void PutFixedSymbol(BitWriter& out, int symbol) {
  if (symbol < 144) {
    out.PutCode(0x30 + symbol, 8);
  } else if (symbol < 256) {
    out.PutCode(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    out.PutCode(symbol - 256, 7);
  } else {
    out.PutCode(0xC0 + symbol - 280, 8);
  }
}

// Takes the largest base not above the value and sends the remainder as extra bits. Length 20
// gives code 12 (symbol 269, base 19) and remainder 1 in 2 bits; distance 100 gives code 13 (base
// 97) and remainder 3 in 5 bits. Needs length 3 to 258 and distance 1 to 32768, or a search would
// run off its table or the remainder lose bits.
void PutMatch(BitWriter& out, size_t length, size_t distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  PutFixedSymbol(out, 257 + code);
  out.Put(uint32_t(length - kLengthBase[code]), kLengthExtra[code]);
  int dcode = 29;
  while (kDistanceBase[dcode] > distance) --dcode;
  out.PutCode(uint32_t(dcode), 5);
  out.Put(uint32_t(distance - kDistanceBase[dcode]), kDistanceExtra[dcode]);
}

// Reads three bytes, so callers first check that three are left. The 15-bit result fits the 0x8000
// slots of head. Different triples can collide (a first byte of 'A' or 'a' hashes alike), so
// FixedBlock still compares the bytes.
uint32_t Hash3(const uint8_t* p) {
  return (uint32_t(p[0]) << 10 ^ uint32_t(p[1]) << 5 ^ p[2]) & 0x7FFF;
}

std::string FixedBlock(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  BitWriter out;
  out.Put(1, 1);  // final block
  out.Put(1, 2);  // fixed Huffman codes
  // head holds the newest position of each hash and previous links each position to the one before
  // it with the same hash; -1 ends a chain.
  std::vector<int32_t> head(0x8000, -1);
  std::vector<int32_t> previous(size, -1);
  auto insert = [&](size_t at) {
    if (at + kMinMatch > size) return;
    const uint32_t h = Hash3(data + at);
    previous[at] = head[h];
    head[h] = int32_t(at);
  };
  size_t at = 0;
  while (at < size) {
    size_t bestLength = 0, bestDistance = 0;
    if (at + kMinMatch <= size) {
      int32_t candidate = head[Hash3(data + at)];
      const size_t most = std::min(kMaxMatch, size - at);
      for (int tries = 0; candidate >= 0 && tries < kChainLimit; ++tries) {
        const size_t distance = at - size_t(candidate);
        // Chains run from newest to oldest, so every later candidate would be farther still.
        if (distance > kWindow) break;
        // The match may run past at into the bytes it is coding: in "aaaa" position 1 matches
        // position 0 for 3 bytes at distance 1. InflateCodes copies byte by byte to allow this.
        size_t length = 0;
        while (length < most && data[size_t(candidate) + length] == data[at + length]) ++length;
        // Strictly longer, so among equal lengths the nearest wins, which never needs more
        // distance bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == most) break;
        }
        candidate = previous[size_t(candidate)];
      }
    }
    if (bestLength >= kMinMatch) {
      PutMatch(out, bestLength, bestDistance);
      // Every position covered is entered, so later matches can start inside this one. Entering
      // comes after the search, or a position would find itself at distance 0.
      for (size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      PutFixedSymbol(out, data[at]);
      insert(at);
      ++at;
    }
  }
  PutFixedSymbol(out, 256);
  out.Finish();
  return out.bytes;
}

std::string StoredBlocks(std::string_view text) {
  std::string out;
  size_t at = 0;
  // Runs once even for empty text, giving one final block of length 0. 70000 bytes give blocks of
  // 65535 and 4465, as the length field has 16 bits.
  do {
    const size_t piece = std::min<size_t>(65535, text.size() - at);
    const bool last = at + piece == text.size();
    out += char(last ? 1 : 0);  // BFINAL, BTYPE 00, then the byte is filled
    out += char(piece & 0xFF);
    out += char(piece >> 8);
    out += char(~piece & 0xFF);
    out += char((~piece >> 8) & 0xFF);
    out.append(text.substr(at, piece));
    at += piece;
  } while (at < text.size());
  return out;
}

// Reading, with every step checked: a read past the end sets failed and yields zeros.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t pending = 0;
  int count = 0;
  bool failed = false;
  uint32_t Get(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
      if (count == 0) {
        if (at >= size) {
          failed = true;
          return 0;
        }
        pending = data[at++];
        count = 8;
      }
      value |= (pending & 1u) << i;
      pending >>= 1;
      --count;
    }
    return value;
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct HuffmanCode {
  uint16_t count[16];
  uint16_t symbol[288];
};

// 0 for a complete code, above 0 for an incomplete one, below 0 for one with too many codes.
int BuildCode(HuffmanCode& code, const uint8_t* lengths, int n) {
  for (uint16_t& c : code.count) c = 0;
  for (int i = 0; i < n; ++i) ++code.count[lengths[i]];
  if (code.count[0] == n) return 0;  // no codes: only an error if one is then read
  int left = 1;
  for (int length = 1; length < 16; ++length) {
    left <<= 1;
    left -= code.count[length];
    if (left < 0) return left;
  }
  // Sorts symbols by length, then by number: lengths 2, 1, 2 for symbols 0, 1, 2 give the order 1,
  // 0, 2.
  uint16_t offsets[16];
  offsets[1] = 0;
  for (int length = 1; length < 15; ++length) {
    offsets[length + 1] = uint16_t(offsets[length] + code.count[length]);
  }
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) code.symbol[offsets[lengths[i]]++] = uint16_t(i);
  }
  return left;
}

// The next symbol, or -1 when the bits form no code of the table.
int DecodeSymbol(BitReader& in, const HuffmanCode& code) {
  int value = 0, first = 0, index = 0;
  for (int length = 1; length < 16; ++length) {
    value |= int(in.Get(1));
    if (in.failed) return -1;
    const int count = code.count[length];
    if (value - count < first) return code.symbol[index + (value - first)];
    index += count;
    first += count;
    first <<= 1;
    value <<= 1;
  }
  return -1;
}

bool InflateCodes(BitReader& in, const HuffmanCode& lengths, const HuffmanCode& distances,
                  size_t limit, std::string& out) {
  for (;;) {
    const int symbol = DecodeSymbol(in, lengths);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (out.size() >= limit) return false;
      out += char(symbol);
      continue;
    }
    if (symbol == 256) return true;
    const int lcode = symbol - 257;
    // The fixed code also has symbols 286 and 287, which stand for no length.
    if (lcode >= 29) return false;
    const size_t length = kLengthBase[lcode] + in.Get(kLengthExtra[lcode]);
    const int dcode = DecodeSymbol(in, distances);
    if (dcode < 0 || dcode >= 30) return false;
    const size_t distance = kDistanceBase[dcode] + in.Get(kDistanceExtra[dcode]);
    // out never exceeds limit, so the subtraction cannot wrap. out spans all blocks, so a distance
    // may reach into an earlier one.
    if (in.failed || distance > out.size() || length > limit - out.size()) return false;
    for (size_t i = 0; i < length; ++i) out += out[out.size() - distance];
  }
}

bool InflateStored(BitReader& in, size_t limit, std::string& out) {
  in.pending = 0;  // the rest of the byte is skipped
  in.count = 0;
  if (in.size - in.at < 4) return false;
  const size_t length = in.data[in.at] | size_t(in.data[in.at + 1]) << 8;
  const size_t check = in.data[in.at + 2] | size_t(in.data[in.at + 3]) << 8;
  in.at += 4;
  // The second field is the complement of the first: length 5 comes with 0xFFFA.
  if (length != (~check & 0xFFFF) || in.size - in.at < length) return false;
  if (length > limit - out.size()) return false;
  out.append(reinterpret_cast<const char*>(in.data + in.at), length);
  in.at += length;
  return true;
}

bool InflateFixed(BitReader& in, size_t limit, std::string& out) {
  static HuffmanCode lengths, distances;
  static bool built = false;
  if (!built) {
    uint8_t bits[288];
    // All 288 lengths are needed though two symbols are unusable: they take up 8-bit codes, and
    // without them the 9-bit codes would not start at 0x190.
    for (int i = 0; i < 288; ++i) bits[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    BuildCode(lengths, bits, 288);
    // 30 of the 32 five-bit codes are used; the other two make DecodeSymbol return -1.
    for (int i = 0; i < 30; ++i) bits[i] = 5;
    BuildCode(distances, bits, 30);
    built = true;
  }
  return InflateCodes(in, lengths, distances, limit, out);
}

bool InflateDynamic(BitReader& in, size_t limit, std::string& out) {
  const int nlen = int(in.Get(5)) + 257;
  const int ndist = int(in.Get(5)) + 1;
  const int ncode = int(in.Get(4)) + 4;
  if (in.failed || nlen > 286 || ndist > 30) return false;
  // Holds at most 286 + 30 lengths. It first carries the 19 code length lengths, which are built
  // into codeLengths before the loop overwrites them.
  uint8_t bits[320] = {};
  for (int i = 0; i < ncode; ++i) bits[kCodeLengthOrder[i]] = uint8_t(in.Get(3));
  HuffmanCode codeLengths;
  if (in.failed || BuildCode(codeLengths, bits, 19) != 0) return false;
  int i = 0;
  // Literal and distance lengths form one sequence, so a repeat may cross from one into the other.
  while (i < nlen + ndist) {
    int symbol = DecodeSymbol(in, codeLengths);
    if (symbol < 0) return false;
    if (symbol < 16) {
      bits[i++] = uint8_t(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      repeated = bits[i - 1];
      times = 3 + int(in.Get(2));
    } else if (symbol == 17) {
      times = 3 + int(in.Get(3));
    } else {
      times = 11 + int(in.Get(7));
    }
    if (in.failed || i + times > nlen + ndist) return false;
    while (times-- > 0) bits[i++] = repeated;
  }
  if (bits[256] == 0) return false;  // no end-of-block code
  HuffmanCode lengths, distances;
  // An incomplete code is allowed only when it is a single code of one bit.
  int left = BuildCode(lengths, bits, nlen);
  if (left < 0 || (left > 0 && nlen - lengths.count[0] != 1)) return false;
  left = BuildCode(distances, bits + nlen, ndist);
  if (left < 0 || (left > 0 && ndist - distances.count[0] != 1)) return false;
  return InflateCodes(in, lengths, distances, limit, out);
}

}  // namespace

std::string DeflateBytes(std::string_view bytes) {
  // Empty input takes 2 bytes here against 5 stored.
  std::string coded = FixedBlock(bytes);
  std::string stored = StoredBlocks(bytes);
  return coded.size() < stored.size() ? coded : stored;
}

// On false, out may hold what was decoded before the failure. Block type 3 leaves ok false and is
// refused.
bool InflateBytes(std::string_view data, size_t limit, std::string& out) {
  out.clear();
  BitReader in{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
  bool last = false;
  while (!last) {
    last = in.Get(1) == 1;
    const uint32_t type = in.Get(2);
    if (in.failed) return false;
    bool ok = false;
    if (type == 0) {
      ok = InflateStored(in, limit, out);
    } else if (type == 1) {
      ok = InflateFixed(in, limit, out);
    } else if (type == 2) {
      ok = InflateDynamic(in, limit, out);
    }
    if (!ok || in.failed) return false;
  }
  // Only the fill bits of the last byte may follow, and they are zero.
  return in.at == in.size && in.pending == 0;
}
