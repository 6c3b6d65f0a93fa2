// Pixel surfaces for the editor: decoded images, PNG output, and the drawing operations on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A bitmap in memory: w x h pixels, row-major, no row padding, each 0xAARRGGBB with straight (not
// premultiplied) alpha.
struct LICE_MemBitmap {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;

  LICE_MemBitmap() = default;
  // w x h pixels of one colour (nothing for a size below 1).
  LICE_MemBitmap(int width, int height, uint32_t argb = 0xff000000u);
  uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
  const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w); }
};

// A rectangle in pixels; right and bottom exclusive. Empty when r <= l or b <= t.
struct LICE_Rect {
  int l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
};

// The part of a that lies in b (possibly empty).
LICE_Rect LICE_Intersect(const LICE_Rect& a, const LICE_Rect& b);

// Decodes a PNG held in memory into 8-bit RGBA. Palette, grey, 16-bit, interlaced and alpha-less images
// are expanded (no alpha and no transparency chunk: alpha 255). Answers false, leaving *out unchanged,
// for null or empty input and for a corrupt, truncated or oversized image; never aborts the process.
bool LICE_LoadPNGFromMemory(const void* data, int size, LICE_MemBitmap* out);

// Writes the bitmap as an 8-bit RGBA PNG file. False when the bitmap is empty or inconsistent, or the
// file cannot be written (a partly written file is removed).
bool LICE_WritePNG(const char* path, const LICE_MemBitmap& bmp);

// Straight-alpha "over": the colour src, its alpha scaled by alpha256 / 256 (0..256), over dst. An
// opaque dst stays opaque.
uint32_t LICE_BlendOver(uint32_t dst, uint32_t src, int alpha256);

// Fills rect, cut to clip and to the bitmap, with argb blended over what is there (its alpha scaled
// by alpha, 0..1). An alpha of 255 (and 1) replaces the pixels.
void LICE_FillRect(LICE_MemBitmap* dest, LICE_Rect rect, uint32_t argb, float alpha, LICE_Rect clip);

// Draws the w x h pixels of src from (srcX, srcY) at (dstX, dstY), each blended over dest with its
// own alpha scaled by alpha (0..1); the parts outside src, dest or clip are left out.
void LICE_Blit(LICE_MemBitmap* dest, const LICE_MemBitmap& src, int dstX, int dstY, int srcX, int srcY, int w,
               int h, float alpha, LICE_Rect clip);
