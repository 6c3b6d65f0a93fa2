// Text on pixel surfaces: fonts found through fontconfig, glyphs rasterised by FreeType.
#pragma once

#include <cstdint>

#include "lice/lice.h"

// A font at one pixel size and weight. Made once per process for each family, size and weight,
// then kept until the process ends; every use goes through the functions below, which may be called
// from any thread (one mutex guards the glyph caches while they grow and while text is drawn).
class LICE_Font;

enum LICE_TextAlign { LICE_TEXT_LEFT, LICE_TEXT_CENTER, LICE_TEXT_RIGHT };

// The font that fontconfig matches for family at sizePx pixels of line height (ascent plus descent,
// as the editor's styles give sizes), bold or normal. Null when no font can be found or loaded, or in
// a build without FreeType; text drawn with a null font draws nothing.
LICE_Font* LICE_FindFont(const char* family, int sizePx, bool bold);

// Advance width of the UTF-8 text in pixels; *pHeight (when given) the font's line height.
int LICE_MeasureText(LICE_Font* font, const char* utf8, int* pHeight);

// Draws the UTF-8 text in one colour (straight alpha) with the top of its line at box.t, aligned
// within box's width, cut to box, clip and the bitmap. Anti-aliased unless antialias is false.
void LICE_DrawText(LICE_MemBitmap* dest, LICE_Font* font, const char* utf8, LICE_Rect box, LICE_TextAlign align,
                   uint32_t argb, bool antialias, LICE_Rect clip);
