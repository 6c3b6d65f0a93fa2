/*
 * Puts a picture of 0xAARRGGBB words on a window, whatever channel layout the window's visual has.
 * X11PutBitmap first lends the bitmap's own memory to Xlib; where the visual or the image layout
 * does not fit, it falls through to a second image that it allocates and fills through
 * X11PixelFromARGB. Nothing is kept between calls.
 */
#include "x11/X11Pixels.h"

#include <X11/Xutil.h>

#include <cstdlib>

namespace
{
int LowestBit(unsigned long mask)
{
  int shift = 0;
  for (; mask && !(mask & 1); mask >>= 1) ++shift;
  return shift;
}

int BitCount(unsigned long mask)
{
  int n = 0;
  for (; mask; mask >>= 1) n += static_cast<int>(mask & 1);
  return n;
}

// Scales an 8-bit channel to the mask's width and moves it into place. With mask 0xF800 (5 bits),
// 255 >> 3 gives 31, and 31 << 11 gives 0xF800. A wider mask gets zeros in its low bits: 255
// becomes 1020 in 10 bits. An empty mask gives 0.
unsigned long PutChannel(uint32_t value8, unsigned long mask)
{
  const int bits = BitCount(mask);
  if (bits == 0) return 0;
  const unsigned long scaled = bits >= 8 ? (static_cast<unsigned long>(value8) << (bits - 8))
                                         : (static_cast<unsigned long>(value8) >> (8 - bits));
  return (scaled << LowestBit(mask)) & mask;
}
}  // namespace

unsigned long X11PixelFromARGB(uint32_t argb, unsigned long redMask, unsigned long greenMask,
                               unsigned long blueMask)
{
  return PutChannel((argb >> 16) & 0xFF, redMask) | PutChannel((argb >> 8) & 0xFF, greenMask) |
         PutChannel(argb & 0xFF, blueMask);
}

bool X11PutBitmap(Display* d, Window w, GC gc, const LICE_MemBitmap& bmp, int x, int y)
{
  if (!d || !w || bmp.w <= 0 || bmp.h <= 0 || bmp.pixels.size() < static_cast<size_t>(bmp.w) * static_cast<size_t>(bmp.h))
    return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return false;
  const Visual* v = a.visual;
  const unsigned width = static_cast<unsigned>(bmp.w), height = static_cast<unsigned>(bmp.h);
  const bool direct = v->c_class == TrueColor && a.depth >= 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
                      v->blue_mask == 0xFF;
  if (direct)
  {
    XImage* img = XCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(bmp.pixels.data())), width, height, 32,
                               bmp.w * 4);
    // Xlib takes these from the server, so a matching visual alone does not prove that the words
    // can go out unconverted.
    if (img && img->bits_per_pixel == 32 && img->byte_order == LSBFirst)
    {
      XPutImage(d, w, gc, img, 0, 0, x, y, width, height);
      // The pixels belong to bmp, and XDestroyImage would free them.
      img->data = nullptr;
      XDestroyImage(img);
      return true;
    }
    if (img)
    {
      img->data = nullptr;
      XDestroyImage(img);
    }
  }
  // Created without data, because the buffer's size depends on the bytes_per_line that Xlib works
  // out here.
  XImage* img = XCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr, width, height, 32, 0);
  if (!img) return false;
  img->data = static_cast<char*>(std::calloc(static_cast<size_t>(img->bytes_per_line) * height, 1));
  if (!img->data)
  {
    XDestroyImage(img);
    return false;
  }
  for (int j = 0; j < bmp.h; ++j)
    for (int i = 0; i < bmp.w; ++i)
    {
      XPutPixel(img, i, j, X11PixelFromARGB(bmp.Row(j)[i], v->red_mask, v->green_mask, v->blue_mask));
    }
  XPutImage(d, w, gc, img, 0, 0, x, y, width, height);
  XDestroyImage(img);   // frees the calloc'd data too
  return true;
}
