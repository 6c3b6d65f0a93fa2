#include "lice/lice.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Larger images than this are refused before any pixel memory is taken: the editor's largest image is
// 2336 pixels wide, so a header claiming more is corrupt or hostile.
constexpr png_uint_32 kMaxDimension = 16384;
constexpr size_t kMaxPixels = size_t(1) << 24;

struct MemoryReader {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep dst, size_t count) {
  auto* src = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated PNG");
  std::memcpy(dst, src->data + src->pos, count);
  src->pos += count;
}

// libpng's default handlers print to stderr; a refused image is an answer, not a message.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// The buffers belong to the caller so that nothing with a destructor lives in the frame that holds the
// jump buffer, and nothing local to it is read after a jump back.
struct DecodeBuffers {
  std::vector<png_byte> rgba;
  std::vector<png_bytep> rows;
  png_uint_32 w = 0, h = 0;
};

bool DecodeWithLibpng(png_structp png, png_infop info, DecodeBuffers* buf) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_read_info(png, info);

  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // only acts on images without an alpha channel
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const size_t rowBytes = png_get_rowbytes(png, info);
  if (w == 0 || h == 0 || rowBytes != size_t(w) * 4) png_error(png, "unexpected pixel layout");
  if (size_t(w) * h > kMaxPixels) png_error(png, "image too large");

  buf->rgba.resize(rowBytes * h);
  buf->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) buf->rows[y] = buf->rgba.data() + y * rowBytes;
  png_read_image(png, buf->rows.data());
  png_read_end(png, nullptr);
  buf->w = w;
  buf->h = h;
  return true;
}

}  // namespace

bool LICE_LoadPNGFromMemory(const void* data, int size, LICE_MemBitmap* out) {
  if (!data || !out || size < 8) return false;
  if (png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) return false;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }

  MemoryReader reader{static_cast<const unsigned char*>(data), size_t(size), 0};
  png_set_read_fn(png, &reader, ReadFromMemory);

  DecodeBuffers buf;
  bool ok = false;
  try {
    ok = DecodeWithLibpng(png, info, &buf);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;

  LICE_MemBitmap result;
  result.w = int(buf.w);
  result.h = int(buf.h);
  result.pixels.resize(size_t(buf.w) * buf.h);
  const png_byte* p = buf.rgba.data();
  for (uint32_t& px : result.pixels) {
    px = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    p += 4;
  }
  *out = std::move(result);
  return true;
}
