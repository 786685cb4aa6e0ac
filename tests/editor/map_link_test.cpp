// Links that carry a map, and the DEFLATE and base64 under them: round trips, streams made by
// another encoder, the bounds on what a link may unpack to, and a table of hostile fragments.
#include "editor/map_link.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/base64.h"
#include "editor/deflate.h"
#include "editor/map_file.h"
#include "editor/wall_list.h"
#include "support/fixtures.h"
#include "support/map_file_fixture.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += char(random() & 0xFF);
  return bytes;
}

// A map drawn as chains of clicks, as a user draws one: every chain begins with a wall of zero
// length, and its ends are where the mouse went.
std::vector<WallRow> DrawnMap(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<WallRow> rows;
  int16_t x = 0, y = 0;
  while (int(rows.size()) < count) {
    if (rows.empty() || random() % 12 == 0) {
      x = int16_t(20 + random() % 600);
      y = int16_t(20 + random() % 440);
      rows.push_back({x, y, -10, x, y, -10});
      continue;
    }
    const int16_t nx = int16_t(20 + random() % 600), ny = int16_t(20 + random() % 440);
    rows.push_back({x, y, -10, nx, ny, -10});
    x = nx;
    y = ny;
  }
  return rows;
}

// 500 walls of numbers drawn at random from the whole 16-bit range: nothing for DEFLATE to
// find, and most steps take three bytes, near the longest link there can be.
std::vector<WallRow> WorstMap() {
  std::mt19937 random(11);
  auto any = [&] { return int16_t(uint16_t(random())); };
  std::vector<WallRow> rows;
  for (int i = 0; i < kMaxWalls; ++i) rows.push_back({any(), any(), any(), any(), any(), any()});
  return rows;
}

std::string Fragment(const std::string& link) { return link.substr(link.find('#') + 1); }

// The walls text of a link to packed bytes as they are.
std::string WallsText(const std::string& packed) { return Base64UrlText(DeflateBytes(packed)); }

class MapLinkTest : public ProgramTest {};

TEST(Deflate, RoundTripsEveryKindOfInput) {
  std::string map = "3D Map File v1.2\r\n";
  for (int i = 0; i < 300; ++i) map += " " + std::to_string(i) + ", 20,-10, 50, 20,-10\r\n";
  const std::vector<std::string> inputs = {
      "",
      "a",
      std::string(1, '\0'),
      "abcabcabcabcabc",
      std::string(70000, 'x'),
      RandomBytes(70000, 1),  // incompressible, over one stored block's 65535 bytes
      RandomBytes(3, 2),
      map,
  };
  for (const std::string& input : inputs) {
    const std::string packed = DeflateBytes(input);
    std::string out;
    ASSERT_TRUE(InflateBytes(packed, input.size(), out)) << input.size();
    EXPECT_EQ(out, input);
  }
  // Repeats are found: a long run of one byte takes a few bytes.
  EXPECT_LT(DeflateBytes(std::string(70000, 'x')).size(), 700u);
  // Incompressible bytes are stored, only a few header bytes longer.
  EXPECT_LE(DeflateBytes(RandomBytes(70000, 1)).size(), 70000u + 10);
}

TEST(Deflate, InflatesStreamsOfAnotherEncoder) {
  // zlib at level 9, raw: a dynamic Huffman block of 40 map lines.
  const std::string dynamic = FromHex(
      "3d933d6e44210c84fb95f60e1c8044d8fc18fa285d0e912245a414a972fecc808db4d2bee77918cfc750dfd2c7"
      "e76f7afffef94a7ff2aacf472a19bf17d97fe70945cb49eaa98ae454bd2c2d271da7ae9ad3f0baf29b75eab5e6"
      "b4a23e73ea7aea0d6b455da81d8bfb113a9ea5bbd0d0d5e611c680304358682b47308ca7e242e757a51d656243"
      "6dae8ccae9ed280bebd5c21e7dd5120639f5754eeb2dbc6f63e17ed24177fb5231690d00982cc970025cee3828"
      "4dba7008d2d1a3050529b4be9c8300486a0142c02a390831786cf32a2becb333e6edc1427038a93a0be1ce3d60"
      "08cfa5390c2d68d1ed9e2a619738d6fbb225b437a7a1152ec7cd02adcc0803cf6d040d19b2811fa963e3b1ae44"
      "1ce23874a0875d1c461cea38946f767180203c3810c5be1e93ad2d927522ba30f2bc4416e331221e9987e8d92c"
      "8c8759c0826437cebbe2442ad353ae647e1d40932e03872ad3e13890f9b4eee52036751acce4bad7037e3c0db0"
      "c3f525582882c09b71c62697122894dd8793d8f6cabcd20aef2c33ca122494d7694536641fc36561f57cefa95f"
      "f7e23c1fff");
  std::string expected = "3D Map File v1.2\r\n";
  for (int i = 0; i < 40; ++i) {
    expected += " " + std::to_string(i * 7 % 300) + ", " + std::to_string(i * 13 % 200) + ",-10, " +
                std::to_string(i * 11 % 300) + ", " + std::to_string(i * 3 % 200) + ",-10\r\n";
  }
  std::string out;
  ASSERT_TRUE(InflateBytes(dynamic, 4096, out));
  EXPECT_EQ(out, expected);
  // Cut short anywhere, or with a byte after its end, the stream is refused.
  for (size_t cut : {size_t(0), size_t(1), dynamic.size() / 2, dynamic.size() - 1}) {
    EXPECT_FALSE(InflateBytes(dynamic.substr(0, cut), 4096, out)) << cut;
  }
  EXPECT_FALSE(InflateBytes(dynamic + "x", 4096, out));
}

TEST(Deflate, StopsAtTheLimitWhateverTheStreamClaims) {
  const std::string zeros = DeflateBytes(std::string(1 << 20, '\0'));
  std::string out;
  EXPECT_FALSE(InflateBytes(zeros, 1000, out));
  EXPECT_LE(out.size(), 1000u);  // nothing past the limit was ever held
  EXPECT_TRUE(InflateBytes(zeros, 1 << 20, out));
  // Invalid codes and blocks: reserved block type 3; a distance before the first byte.
  EXPECT_FALSE(InflateBytes(std::string(1, '\x07'), 100, out));
  EXPECT_FALSE(InflateBytes(FromHex("030200"), 100, out));
  // The same repeat after one literal is fine: "a" then three more.
  ASSERT_TRUE(InflateBytes(FromHex("4b040200"), 100, out));
  EXPECT_EQ(out, "aaaa");
  // A stored block whose length check does not match.
  EXPECT_FALSE(InflateBytes(FromHex("010100fffe61"), 100, out));
}

TEST(Base64, BothAlphabetsAndStrictReading) {
  EXPECT_EQ(Base64Text(""), "");
  EXPECT_EQ(Base64Text("f"), "Zg==");
  EXPECT_EQ(Base64Text("fo"), "Zm8=");
  EXPECT_EQ(Base64Text("foo"), "Zm9v");
  EXPECT_EQ(Base64Text("\xfb\xff"), "+/8=");
  EXPECT_EQ(Base64UrlText("\xfb\xff"), "-_8");
  const std::string bytes = RandomBytes(1000, 3);
  std::string back;
  ASSERT_TRUE(ReadBase64Url(Base64UrlText(bytes), 1000, back));
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(ReadBase64Url(Base64UrlText(bytes), 999, back));
  for (const char* bad : {"Zg=", "Z", "Zh", "Zm9v+", "Zm9/", "Zm 9v"}) {
    EXPECT_FALSE(ReadBase64Url(bad, 100, back)) << bad;
  }
}

TEST_F(MapLinkTest, CarriesTheWallsAsTheMapFileHasThem) {
  // Zero-length walls, the ends of the 16-bit range and walls past the canvas all come back.
  SetWalls({{320, 240, -10, 320, 240, -10},
            {320, 240, -10, 370, 260, 25},
            {-32768, 32767, -32768, 32767, -32768, 32767},
            {0, 480, 0, 640, 0, 7}});
  const std::string link = MapLink("http://127.0.0.1:8000/index.html#old", "maps/room.m3d");
  EXPECT_EQ(link.rfind("http://127.0.0.1:8000/index.html#map=room&walls=", 0), 0u) << link;
  const LinkedMap read = ReadMapLink(link);
  ASSERT_TRUE(read.ok) << read.problem;
  EXPECT_EQ(read.name, "room");
  EXPECT_EQ(read.text, MapFileText());  // the file a save of these walls writes
  // The fragment alone reads the same.
  EXPECT_EQ(ReadMapLink(Fragment(link)).text, read.text);

  SetWalls({});
  const LinkedMap empty = ReadMapLink(MapLink("x", "E"));
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.text, "3D Map File v1.2\r\n");
}

TEST_F(MapLinkTest, EveryMapOfFiveHundredWallsFitsALink) {
  SetWalls(DrawnMap(kMaxWalls, 7));
  const std::string drawn = Fragment(MapLink("", "BIG"));
  SetWalls(WorstMap());
  const std::string worst = Fragment(MapLink("", "BIG"));
  // The decoder's bound takes the longest link there can be, and a drawn map is far shorter.
  EXPECT_LE(worst.size(), kLinkTextLimit);
  EXPECT_GT(worst.size(), 10000u);
  EXPECT_LT(drawn.size(), 4096u) << drawn.size();
  const LinkedMap read = ReadMapLink(worst);
  ASSERT_TRUE(read.ok) << read.problem;
  EXPECT_EQ(read.text, MapFileText());
}

TEST(LinkName, KeepsWhatTheToolWindowTakes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HOUSE.M3D", "HOUSE"},
      {"/tmp/a.b/house.m3d", "house"},
      {"maps/KORV$$.M3D", "KORV"},
      {"verylongname.M3D", "verylon"},
      {"a b-c_d.M3D", "ab-c_d"},
      {".M3D", "MAP"},
      {"$$$", "MAP"},
      {"", "MAP"},
      {"caf\xc3\xa9.M3D", "caf"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(LinkName(path), name) << path;
}

TEST(MapLink, RefusesHostileFragments) {
  // Every packed number is zigzag coded: the count 1 is the byte 2, 501 the bytes EA 07.
  auto packed = [](std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += char(b);
    return out;
  };
  const std::string good = WallsText(packed({1, 2, 0, 0, 0, 100, 0, 0}));
  ASSERT_TRUE(ReadMapLink("map=A&walls=" + good).ok);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"no map", "walls=" + good},
      {"no walls", "map=A"},
      {"walls twice", "map=A&walls=" + good + "&walls=" + good},
      {"empty name", "map=&walls=" + good},
      {"name too long", "map=ABCDEFGH&walls=" + good},
      {"name with a slash", "map=..%2Fa&walls=" + good},
      {"name with a dot", "map=A.B&walls=" + good},
      {"name with a dollar", "map=KORV$$&walls=" + good},
      {"not base64", "map=A&walls=" + good + "!"},
      {"base64 padding", "map=A&walls=" + good + "=="},
      {"not deflate", "map=A&walls=" + Base64UrlText("garbage!")},
      {"ten megabytes", "map=A&walls=" + std::string(10 << 20, 'A')},
      {"unpacks too large", "map=A&walls=" + WallsText(std::string(kLinkPackedLimit + 1, '\0'))},
      {"no walls packed", "map=A&walls=" + WallsText("")},
      {"other format", "map=A&walls=" + WallsText(packed({2, 0}))},
      {"501 walls", "map=A&walls=" + WallsText(packed({1, 0xEA, 0x07}))},
      {"a wall cut short", "map=A&walls=" + WallsText(packed({1, 2, 0, 0, 0, 100}))},
      {"bytes after the walls", "map=A&walls=" + WallsText(packed({1, 0, 0}))},
      {"a number of four groups", "map=A&walls=" + WallsText(packed({1, 0x80, 0x80, 0x80, 0}))},
      // x1 = 0 + 32767, then x2 = x1 + 1: past 16 bits.
      {"past 16 bits", "map=A&walls=" + WallsText(packed({1, 2, 0xFE, 0xFF, 0x03, 0, 0, 2, 0, 0}))},
      {"garbage packed", "map=A&walls=" + WallsText(RandomBytes(2000, 5))},
  };
  for (const auto& [what, fragment] : cases) {
    const LinkedMap read = ReadMapLink(fragment);
    EXPECT_FALSE(read.ok) << what;
    EXPECT_FALSE(read.problem.empty()) << what;
  }
}

}  // namespace
