/*
 * Serves test images to the resource lookup from memory, so no image files are needed. The first
 * lookup, whatever its id, encodes a PNG of stacked single-colour frames through libpng into a
 * static vector, and later ones reuse those bytes. Lookups are counted, which lets a test see
 * whether a resource was fetched again.
 */
#include "test_resources.h"

#include <png.h>

#include <atomic>
#include <vector>

#include "igraphics/EmbeddedResources.h"

namespace
{
std::atomic<int> sLookups{0};

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// RGBA PNG of the three test frames, encoded once.
std::vector<unsigned char> EncodeTestImage()
{
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, kTestImageW, kTestImageH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(4 * kTestImageW);
  for (int y = 0; y < kTestImageH; ++y)
  {
    // The image height must be a multiple of the frame count; otherwise the last rows would give
    // an index past the colour table.
    const uint32_t c = TestFrameColour(y / (kTestImageH / kTestImageFrames));
    for (int x = 0; x < kTestImageW; ++x)
    {
      // Colours are held as ARGB and the row needs RGBA bytes, so 0x8000FF00 becomes 00 FF 00 80.
      row[4 * x + 0] = static_cast<unsigned char>(c >> 16);
      row[4 * x + 1] = static_cast<unsigned char>(c >> 8);
      row[4 * x + 2] = static_cast<unsigned char>(c);
      row[4 * x + 3] = static_cast<unsigned char>(c >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
}  // namespace

uint32_t TestFrameColour(int k)
{
  static const uint32_t kColours[kTestImageFrames] = {0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu};
  return kColours[k];
}

int TestResourceLookups()
{
  return sLookups.load();
}

const unsigned char* FindEmbeddedResource(int id, int* size)
{
  ++sLookups;
  // Encoding runs once even if first calls coincide, and the returned pointer stays valid because
  // the vector is static and const.
  static const std::vector<unsigned char> sImage = EncodeTestImage();
  static const unsigned char sCorrupt[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
  if (id == kTestImageId)
  {
    *size = static_cast<int>(sImage.size());
    return sImage.data();
  }
  if (id == kCorruptImageId)
  {
    *size = static_cast<int>(sizeof(sCorrupt));
    return sCorrupt;
  }
  *size = 0;
  return nullptr;
}
