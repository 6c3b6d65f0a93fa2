/*
 * Composites 0xAARRGGBB pixels with straight alpha. Fills and blits first cut their rectangle to
 * the clip and the bitmap, so the pixel loops need no bounds checks, then turn the float alpha
 * into a 0..256 scale. Opaque pixels at full scale are stored directly; partly transparent ones go
 * through LICE_BlendOver.
 */
#include "lice/lice.h"

#include <algorithm>

LICE_MemBitmap::LICE_MemBitmap(int width, int height, uint32_t argb)
{
  if (width < 1 || height < 1) return;
  w = width;
  h = height;
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
}

LICE_Rect LICE_Intersect(const LICE_Rect& a, const LICE_Rect& b)
{
  LICE_Rect r{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
  // Disjoint inputs give the all-zero rectangle, which stays empty through further intersections.
  if (r.Empty()) return LICE_Rect{};
  return r;
}

namespace
{
// a * b / 255, rounded, for a and b in 0..255.
inline uint32_t Mul255(uint32_t a, uint32_t b)
{
  // Divides by 255 without a division: 255 * 128 gives t = 32768, and (32768 + 128) >> 8 = 128.
  const uint32_t t = a * b + 128u;
  return (t + (t >> 8)) >> 8;
}

int ToAlpha256(float alpha)
{
  // Written as a negation so that NaN also gives 0.
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 256;
  return static_cast<int>(alpha * 256.0f + 0.5f);
}
}  // namespace

uint32_t LICE_BlendOver(uint32_t dst, uint32_t src, int alpha256)
{
  uint32_t sa = src >> 24;
  // At 256 the alpha is left exact; any lower scale yields at most 254, so the opaque shortcut
  // below needs full scale.
  if (alpha256 < 256) sa = (sa * static_cast<uint32_t>(alpha256 < 0 ? 0 : alpha256) + 128u) >> 8;
  if (sa == 0) return dst;
  if (sa == 255) return src | 0xff000000u;
  const uint32_t da = dst >> 24;
  const uint32_t inv = 255u - sa;
  if (da == 255)
  {
    // The editor's case: over an opaque surface no division is needed.
    const uint32_t r = Mul255((src >> 16) & 0xffu, sa) + Mul255((dst >> 16) & 0xffu, inv);
    const uint32_t g = Mul255((src >> 8) & 0xffu, sa) + Mul255((dst >> 8) & 0xffu, inv);
    const uint32_t b = Mul255(src & 0xffu, sa) + Mul255(dst & 0xffu, inv);
    // The two products cannot exceed sa and inv, so each sum stays within 255 and never carries
    // into the next channel.
    return 0xff000000u | r << 16 | g << 8 | b;
  }
  const uint32_t dw = Mul255(da, inv);  // what is left of dst's weight
  // Never zero, because sa is not. With both alphas 128, dw is 64 and oa 192, so channel values
  // 255 over 0 give 170.
  const uint32_t oa = sa + dw;
  auto channel = [&](int shift) {
    const uint32_t s = (src >> shift) & 0xffu;
    const uint32_t d = (dst >> shift) & 0xffu;
    return (s * sa + d * dw + oa / 2) / oa;
  };
  return oa << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

void LICE_FillRect(LICE_MemBitmap* dest, LICE_Rect rect, uint32_t argb, float alpha, LICE_Rect clip)
{
  if (!dest || dest->w <= 0 || dest->h <= 0) return;
  const LICE_Rect r = LICE_Intersect(LICE_Intersect(rect, clip), LICE_Rect{0, 0, dest->w, dest->h});
  if (r.Empty()) return;
  const int a256 = ToAlpha256(alpha);
  const bool replace = (argb >> 24) == 255u && a256 == 256;
  for (int y = r.t; y < r.b; ++y)
  {
    uint32_t* row = dest->Row(y);
    if (replace)
      std::fill(row + r.l, row + r.r, argb);
    else
      for (int x = r.l; x < r.r; ++x) row[x] = LICE_BlendOver(row[x], argb, a256);
  }
}

void LICE_Blit(LICE_MemBitmap* dest, const LICE_MemBitmap& src, int dstX, int dstY, int srcX, int srcY, int w,
               int h, float alpha, LICE_Rect clip)
{
  if (!dest || dest->w <= 0 || dest->h <= 0 || src.w <= 0 || src.h <= 0 || w <= 0 || h <= 0) return;
  if (src.pixels.size() < static_cast<size_t>(src.w) * static_cast<size_t>(src.h)) return;
  // Cut the destination rectangle to dest, clip and the source's extent, all in dest coordinates.
  LICE_Rect r{dstX, dstY, dstX + w, dstY + h};
  r = LICE_Intersect(r, clip);
  r = LICE_Intersect(r, LICE_Rect{0, 0, dest->w, dest->h});
  // Source column 0 lands at dstX - srcX: with dstX 10, srcX 4 and a width of 20, columns 6 to 25
  // have source pixels.
  r = LICE_Intersect(r, LICE_Rect{dstX - srcX, dstY - srcY, dstX - srcX + src.w, dstY - srcY + src.h});
  if (r.Empty()) return;
  const int a256 = ToAlpha256(alpha);
  if (a256 == 0) return;
  for (int y = r.t; y < r.b; ++y)
  {
    uint32_t* out = dest->Row(y);
    // Indexed from the row's start: an offset pointer before it would be out of the array.
    const uint32_t* in = src.Row(y - dstY + srcY);
    for (int x = r.l; x < r.r; ++x)
    {
      const uint32_t s = in[x - dstX + srcX];
      const uint32_t sa = s >> 24;
      if (sa == 255u && a256 == 256)
        out[x] = s;
      else if (sa != 0u)
        out[x] = LICE_BlendOver(out[x], s, a256);
    }
  }
}
