// Pixel surfaces for the editor: decoded images and, later, the drawing operations on them.
#pragma once

#include <cstdint>
#include <vector>

// A bitmap in memory: w x h pixels, row-major, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct LICE_MemBitmap {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
};

// Decodes a PNG held in memory into 8-bit RGBA. Palette, grey, 16-bit, interlaced and alpha-less images
// are expanded (no alpha and no transparency chunk: alpha 255). Answers false, leaving *out unchanged,
// for null or empty input and for a corrupt, truncated or oversized image; never aborts the process.
bool LICE_LoadPNGFromMemory(const void* data, int size, LICE_MemBitmap* out);
