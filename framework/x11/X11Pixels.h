// Inside framework/x11 only: brings in Xlib and its macros.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "lice/lice.h"

// Copies the whole of bmp to (x, y) of window w in the window's own visual: the words as they are
// where the visual takes 0xAARRGGBB (little-endian 24 or 32 bits), converted pixel by pixel
// otherwise. For the small windows drawn now and then (menus, the entry field); the editor's
// window keeps its image between repaints. False when the window is gone.
bool X11PutBitmap(Display* d, Window w, GC gc, const LICE_MemBitmap& bmp, int x, int y);

// One 0xAARRGGBB pixel as a pixel value of a visual with these channel masks (alpha dropped).
unsigned long X11PixelFromARGB(uint32_t argb, unsigned long redMask, unsigned long greenMask,
                               unsigned long blueMask);
