/*
 * Converts the bitmap to RGBA bytes in memory, then has libpng write them to a file. Failures
 * inside libpng jump back to WriteWithLibpng, which returns false, so LICE_WritePNG does all the
 * cleanup in one place.
 */
#include "lice/lice.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace
{
// Must not return to libpng: it jumps to the setjmp in WriteWithLibpng.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Nothing with a destructor lives in this frame: a jump back skips destructors.
bool WriteWithLibpng(png_structp png, png_infop info, FILE* file, const LICE_MemBitmap& bmp, png_bytep* rows)
{
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.w), static_cast<png_uint_32>(bmp.h), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}
}  // namespace

bool LICE_WritePNG(const char* path, const LICE_MemBitmap& bmp)
{
  if (!path || bmp.w <= 0 || bmp.h <= 0) return false;
  const size_t w = static_cast<size_t>(bmp.w), h = static_cast<size_t>(bmp.h);
  if (bmp.pixels.size() != w * h) return false;

  std::vector<png_byte> rgba(w * h * 4);
  for (size_t i = 0; i < w * h; ++i)
  {
    const uint32_t p = bmp.pixels[i];
    // Shifts fix the byte order whatever the machine's endianness: 0x80FF2010 becomes FF 20 10 80.
    rgba[4 * i + 0] = static_cast<png_byte>(p >> 16);
    rgba[4 * i + 1] = static_cast<png_byte>(p >> 8);
    rgba[4 * i + 2] = static_cast<png_byte>(p);
    rgba[4 * i + 3] = static_cast<png_byte>(p >> 24);
  }
  std::vector<png_bytep> rows(h);
  // These pointers reach into rgba, which must not be resized until writing ends.
  for (size_t y = 0; y < h; ++y) rows[y] = rgba.data() + y * w * 4;

  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && WriteWithLibpng(png, info, file, bmp, rows.data());
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  // Closing flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(path);
  return ok;
}
