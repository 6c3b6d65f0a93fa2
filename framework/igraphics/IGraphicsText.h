// IText on the editor's surface, through the imaging layer's fonts.
#pragma once

#include "igraphics/IGraphicsStructs.h"
#include "lice/lice.h"

// The colour as one 0xAARRGGBB surface pixel, each channel cut to 0..255.
uint32_t IColorToARGB(const IColor& c);

// Draws str in the style (font family, size in pixels of line height, bold, alignment, colour,
// anti-aliased unless the quality says otherwise) at the top of r, aligned in r's width, cut to r
// and clip. True when drawn; false, drawing nothing, when no font is found or str is empty.
bool DrawITextOnSurface(LICE_MemBitmap* pSurface, const IText& style, const char* str, const IRECT& r,
                        const LICE_Rect& clip);

// Sets pR's right and bottom to the text's width and line height from its left and top; false when
// no font is found.
bool MeasureIText(const IText& style, const char* str, IRECT* pR);
