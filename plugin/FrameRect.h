#pragma once

#include "igraphics/IBitmap.h"
#include "igraphics/IGraphicsStructs.h"

// The rectangle of one frame of a bitmap with its top-left corner at (x, y): frames stacked top to
// bottom share the bitmap's width, frames side by side its height.
inline IRECT FrameRect(int x, int y, const IBitmap* pBitmap)
{
  if (!pBitmap) return IRECT(x, y, x, y);
  return IRECT(x, y, x + pBitmap->FrameW(), y + pBitmap->FrameH());
}
