/*
 * Turns IText styles into LICE fonts and colours to draw or measure text. Both paths get their
 * font from FontFor, so a style is measured with the same font it is drawn in.
 */
#include "igraphics/IGraphicsText.h"

#include "lice/lice_text.h"

namespace
{
LICE_Font* FontFor(const IText& style)
{
  // Only bold is passed on, so an italic style gets the same font as a normal one.
  return LICE_FindFont(style.mFont, style.mSize, style.mStyle == IText::kStyleBold);
}
}  // namespace

uint32_t IColorToARGB(const IColor& c)
{
  // Clamping before the shifts keeps a channel out of its neighbours' bits: 300 becomes 255 and -5
  // becomes 0.
  auto channel = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return channel(c.A) << 24 | channel(c.R) << 16 | channel(c.G) << 8 | channel(c.B);
}

bool DrawITextOnSurface(LICE_MemBitmap* pSurface, const IText& style, const char* str, const IRECT& r,
                        const LICE_Rect& clip)
{
  if (!str || !*str) return false;
  LICE_Font* font = FontFor(style);
  if (!font) return false;
  const LICE_TextAlign align = style.mAlign == IText::kAlignNear  ? LICE_TEXT_LEFT
                               : style.mAlign == IText::kAlignFar ? LICE_TEXT_RIGHT
                                                                  : LICE_TEXT_CENTER;
  LICE_DrawText(pSurface, font, str, LICE_Rect{r.L, r.T, r.R, r.B}, align, IColorToARGB(style.mColor),
                style.mQuality != IText::kQualityNonAntiAliased, clip);
  return true;
}

bool MeasureIText(const IText& style, const char* str, IRECT* pR)
{
  if (!pR) return false;
  LICE_Font* font = FontFor(style);
  int height = 0;
  const int width = LICE_MeasureText(font, str ? str : "", &height);
  pR->R = pR->L + width;
  pR->B = pR->T + height;
  return font != nullptr;
}
