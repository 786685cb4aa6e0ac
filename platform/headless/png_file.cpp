// PNG writing through libpng's simplified interface, loaded at the first picture written so
// that a session without shots starts without it.
#include "platform/headless/png_file.h"

#include <dlfcn.h>
#include <png.h>

#include <cstring>

#include "platform/palette.h"

namespace {

// The two calls of libpng the writer makes, found once; null when libpng cannot be loaded.
struct PngCalls {
  bool loaded = false;
  decltype(&png_image_write_to_file) writeToFile = nullptr;
  decltype(&png_image_free) free = nullptr;
};

const PngCalls& Png() {
  static PngCalls calls;
  if (calls.loaded) return calls;
  calls.loaded = true;
  // The run-time name of the libpng whose png.h this is built with (1.6).
  void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return calls;
  calls.writeToFile = reinterpret_cast<decltype(&png_image_write_to_file)>(
      dlsym(library, "png_image_write_to_file"));
  calls.free = reinterpret_cast<decltype(&png_image_free)>(dlsym(library, "png_image_free"));
  if (calls.writeToFile == nullptr || calls.free == nullptr) calls.writeToFile = nullptr;
  return calls;
}

}  // namespace

bool WritePalettePng(const std::string& path, const uint8_t* indices, int width, int height) {
  const PngCalls& png = Png();
  if (png.writeToFile == nullptr) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  int ok = png.writeToFile(&image, path.c_str(), 0, indices, width, kPaletteBytes.rgb);
  png.free(&image);
  return ok != 0;
}
