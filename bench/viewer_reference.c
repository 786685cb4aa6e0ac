/* The yardstick of the whole viewer session: the viewer's frames written as a plain C program.
 * It reads a map file, builds the same tables, and runs the same frames (the same fixed-point
 * projection, the two pages, every line erased and drawn again), tracing each line pixel by
 * pixel as a textbook loop does, every pixel tested against the screen. The keys of the
 * session's script come at fixed frames: Up after frame KEY, Right after frame KEY + 1.
 * Usage: korvane_viewer_reference MAP FRAMES KEY; prints a hash of both pages. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { W = 640, H = 350, MAXWALLS = 500 };

static uint8_t pages[2][W * H];
static int32_t cosT[361], sinT[361];
static int16_t vx[2 * MAXWALLS], vy[2 * MAXWALLS], vz[2 * MAXWALLS];
static int16_t firstEnd[MAXWALLS], secondEnd[MAXWALLS], used[2 * MAXWALLS];
static int16_t sx[2 * MAXWALLS], sy[2 * MAXWALLS];
static int16_t lines[2][MAXWALLS][4];
static int lineCount[2];

static void Line(uint8_t* page, int x1, int y1, int x2, int y2, uint8_t c) {
  if (x2 < x1) {
    int t = x1;
    x1 = x2;
    x2 = t;
    t = y1;
    y1 = y2;
    y2 = t;
  }
  const int dx = x2 - x1, dy = y2 - y1, s = dy < 0 ? -1 : 1, ady = dy < 0 ? -dy : dy;
  const int flat = ady < dx;
  const int major = flat ? dx : ady, minor = flat ? ady : dx;
  int e = 4 * minor - major, x = x1, y = y1;
  for (int k = 0; k <= major; ++k) {
    if ((unsigned)x < W && (unsigned)y < H) page[y * W + x] = c;
    if (e < 0) {
      e += 4 * minor;
    } else {
      e += 4 * (minor - major);
      if (flat)
        y += s;
      else
        x += 1;
    }
    if (flat)
      x += 1;
    else
      y += s;
  }
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  FILE* f = fopen(argv[1], "r");
  if (f == NULL) return 1;
  const long frames = atol(argv[2]), key = atol(argv[3]);
  char text[256];
  if (fgets(text, sizeof text, f) == NULL) return 1;
  int n = 0, count = 0, usedCount = 0;
  int a1, b1, c1, a2, b2, c2;
  while (n < MAXWALLS &&
         fscanf(f, " %d , %d , %d , %d , %d , %d", &a1, &b1, &c1, &a2, &b2, &c2) == 6) {
    const int16_t ends[2][3] = {{(int16_t)a1, (int16_t)(b1 + 50), (int16_t)(c1 - 50)},
                                {(int16_t)a2, (int16_t)(b2 + 50), (int16_t)(c2 - 50)}};
    for (int e = 0; e < 2; ++e) {
      int v = 0;
      while (v < count && !(vx[v] == ends[e][0] && vy[v] == ends[e][1] && vz[v] == ends[e][2])) ++v;
      if (v == count) {
        vx[v] = ends[e][0], vy[v] = ends[e][1], vz[v] = ends[e][2];
        ++count;
        used[usedCount++] = (int16_t)v;
      }
      if (e == 0)
        firstEnd[n] = (int16_t)v;
      else
        secondEnd[n] = (int16_t)v;
    }
    ++n;
  }
  fclose(f);
  float angle = 0.0f;
  for (int i = 0; i < 360; ++i, angle += 0.0174532923847436904907f) {
    cosT[i] = (int32_t)floor(cos(angle) * 1024 + 0.5);
    sinT[i] = (int32_t)floor(sin(angle) * 1024 + 0.5);
  }

  int drawPage = 1, shownPage = 0, spin = 0, turn = 0, spinRate = 0, turnRate = 0;
  const int16_t modelX = 0, modelY = 0, modelZ = -260, eyeX = 0, eyeY = 0, eyeZ = 100;
  for (long frame = 1; frame <= frames; ++frame) {
    const int t = drawPage;
    drawPage = shownPage;
    shownPage = t;
    spin = (spin + spinRate) % 360;
    turn = (turn + turnRate) % 360;
    const int32_t C1 = cosT[spin], S1 = sinT[spin], C2 = cosT[turn], S2 = sinT[turn];
    /* The session moves neither the model nor the eye: speed and the eye's velocity stay 0. */
    uint8_t* page = pages[drawPage];
    for (int i = 0; i < lineCount[drawPage]; ++i) {
      const int16_t* l = lines[drawPage][i];
      Line(page, l[0], l[1], l[2], l[3], 0);
    }
    for (int i = 0; i < usedCount; ++i) {
      const int v = used[i];
      const int32_t x = vx[v], y = vy[v], z = vz[v];
      const int16_t rx = (int16_t)((C1 * x - S1 * y) / 1024);
      const int32_t py = modelY + (C1 * y + S1 * x) / 1024 - eyeY;
      const int32_t px = modelX + (C2 * rx - S2 * z) / 1024 - eyeX;
      const int16_t pz = (int16_t)(modelZ + (C2 * z + S2 * rx) / 1024 - eyeZ);
      const int16_t d = (int16_t)-pz;
      if (d < 15) {
        sx[v] = -1, sy[v] = 0;
        continue;
      }
      const int16_t fz = (int16_t)(1330 * (-250 - pz) / d);
      sx[v] = (int16_t)(px + (-(int64_t)px * fz) / 1330 + 320);
      sy[v] = (int16_t)((8 * (py + (-(int64_t)py * fz) / 1330)) / 10 + 175);
    }
    int k = 0;
    for (int w = 0; w < n; ++w) {
      const int a = firstEnd[w], b = secondEnd[w];
      if (sx[a] == -1 || sx[b] == -1) continue;
      Line(page, sx[b], sy[b], sx[a], sy[a], 14);
      int16_t* l = lines[drawPage][k++];
      l[0] = sx[b], l[1] = sy[b], l[2] = sx[a], l[3] = sy[a];
    }
    lineCount[drawPage] = k;
    if (frame == key) spinRate = 1;
    if (frame == key + 1) turnRate = 1;
  }
  uint64_t hash = 14695981039346656037ull;
  const uint8_t* bytes = &pages[0][0];
  for (size_t i = 0; i < sizeof pages; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  printf("%016llx\n", (unsigned long long)hash);
  return 0;
}
