#include "lice/lice_text.h"

#if defined(TOLVANE_HAVE_FREETYPE)

#if defined(_WIN32)
#include "win/WinFontFiles.h"
#else
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace
{
struct Glyph
{
  int advance = 0;        // pixels
  int left = 0, top = 0;  // bitmap offset from the pen position on the baseline (top: up)
  int w = 0, h = 0;
  std::vector<uint8_t> coverage;  // w x h, 0..255
};

// The bytes of s as code points: UTF-8 decoded, an ill-formed byte read as U+FFFD.
template <typename F>
void ForEachCodePoint(const char* s, F&& f)
{
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p)
  {
    uint32_t c = *p;
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xe0) == 0xc0) { c &= 0x1f; extra = 1; }
    else if ((c & 0xf0) == 0xe0) { c &= 0x0f; extra = 2; }
    else if ((c & 0xf8) == 0xf0) { c &= 0x07; extra = 3; }
    else { f(0xfffdu); ++p; continue; }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i)
    {
      if ((*p & 0xc0) != 0x80) { ok = false; break; }
      c = c << 6 | (*p & 0x3f);
      ++p;
    }
    f(ok ? c : 0xfffdu);
  }
}

std::mutex& TextMutex()
{
  static std::mutex m;
  return m;
}

}  // namespace

class LICE_Font
{
public:
  LICE_Font(FT_Face face, int sizePx, bool emboldened) : mFace(face), mEmbolden(emboldened)
  {
    // Sizes are line heights, as the editor's styles were made for: pick the em size that makes
    // ascent plus descent come to sizePx, with Windows' line metrics where the font has them.
    double ascent = face->ascender, descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
      if (os2->version != 0xffffu && os2->usWinAscent + os2->usWinDescent > 0)
      {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
      }
    if (ascent + descent <= 0.0) { ascent = face->units_per_EM * 0.8; descent = face->units_per_EM * 0.2; }
    const double em = sizePx * face->units_per_EM / (ascent + descent);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
    mAscent = static_cast<int>(std::lround(sizePx * ascent / (ascent + descent)));
    mHeight = sizePx;
    for (uint32_t c = 32; c < 127; ++c) Find(c);
  }
  ~LICE_Font() { FT_Done_Face(mFace); }

  // Caller holds TextMutex. The glyph stays where it is until the process ends.
  const Glyph& Find(uint32_t c)
  {
    auto it = mGlyphs.find(c);
    if (it != mGlyphs.end()) return it->second;
    Glyph& g = mGlyphs[c];
    FT_UInt index = FT_Get_Char_Index(mFace, c);
    if (index == 0 && c != 0xfffdu) index = FT_Get_Char_Index(mFace, 0xfffdu);
    if (FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = mFace->glyph;
    if (mEmbolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer)
    {
      g.w = static_cast<int>(bm.width);
      g.h = static_cast<int>(bm.rows);
      g.coverage.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
          g.coverage[static_cast<size_t>(y * g.w + x)] = bm.buffer[y * bm.pitch + x];
    }
    return g;
  }

  int Ascent() const { return mAscent; }
  int Height() const { return mHeight; }

private:
  FT_Face mFace;
  bool mEmbolden;
  int mAscent = 0, mHeight = 0;
  std::unordered_map<uint32_t, Glyph> mGlyphs;
};

namespace
{
#if defined(_WIN32)
// Windows has no fontconfig: the installed font files are looked up by name.
bool MatchFontFile(const char* family, bool bold, std::string* pFile, int* pIndex, bool* pIsBold)
{
  return WinMatchFontFile(family, bold, pFile, pIndex, pIsBold);
}
#else
// The file and face index fontconfig matches for the family and weight; false when none.
bool MatchFontFile(const char* family, bool bold, std::string* pFile, int* pIndex, bool* pIsBold)
{
  static bool initialised = FcInit() == FcTrue;
  if (!initialised) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found)
  {
    *pFile = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = FC_WEIGHT_REGULAR;
    *pIndex = index;
    *pIsBold = weight >= FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(match);
  return found;
}
#endif

using FontKey = std::tuple<std::string, int, bool>;

// The FreeType library and the fonts made with it, in one record so that the fonts go before the
// library when the module is unloaded (a host that unloads it would otherwise keep the library's
// memory). Fonts that could not be made stay null here, so a missing font is looked for once.
struct TextState
{
  FT_Library lib = nullptr;
  std::map<FontKey, std::unique_ptr<LICE_Font>> cache;

  TextState()
  {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~TextState()
  {
    cache.clear();
    if (lib) FT_Done_FreeType(lib);
  }
};

TextState& State()
{
  static TextState state;
  return state;
}

FT_Library Library() { return State().lib; }

std::map<FontKey, std::unique_ptr<LICE_Font>>& FontCache() { return State().cache; }
}  // namespace

LICE_Font* LICE_FindFont(const char* family, int sizePx, bool bold)
{
  if (!family || sizePx < 1 || sizePx > 512) return nullptr;
  std::string name(family);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::lock_guard<std::mutex> lock(TextMutex());
  auto& cache = FontCache();
  const FontKey key(name, sizePx, bold);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<LICE_Font> font;
  std::string file;
  int index = 0;
  bool fileIsBold = false;
  if (Library() && MatchFontFile(family, bold, &file, &index, &fileIsBold))
  {
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), index, &face) == 0)
    {
      const bool faceIsBold = fileIsBold || (face->style_flags & FT_STYLE_FLAG_BOLD);
      font = std::make_unique<LICE_Font>(face, sizePx, bold && !faceIsBold);
    }
  }
  LICE_Font* result = font.get();
  cache.emplace(key, std::move(font));
  return result;
}

int LICE_MeasureText(LICE_Font* font, const char* utf8, int* pHeight)
{
  if (pHeight) *pHeight = font ? font->Height() : 0;
  if (!font || !utf8) return 0;
  std::lock_guard<std::mutex> lock(TextMutex());
  int width = 0;
  ForEachCodePoint(utf8, [&](uint32_t c) { width += font->Find(c).advance; });
  return width;
}

void LICE_DrawText(LICE_MemBitmap* dest, LICE_Font* font, const char* utf8, LICE_Rect box, LICE_TextAlign align,
                   uint32_t argb, bool antialias, LICE_Rect clip)
{
  if (!dest || !font || !utf8 || !*utf8 || (argb >> 24) == 0) return;
  const LICE_Rect cut = LICE_Intersect(LICE_Intersect(box, clip), LICE_Rect{0, 0, dest->w, dest->h});
  if (cut.Empty()) return;
  std::lock_guard<std::mutex> lock(TextMutex());

  int width = 0;
  ForEachCodePoint(utf8, [&](uint32_t c) { width += font->Find(c).advance; });
  int pen = box.l;
  if (align == LICE_TEXT_CENTER) pen = box.l + ((box.r - box.l) - width) / 2;
  else if (align == LICE_TEXT_RIGHT) pen = box.r - width;
  const int baseline = box.t + font->Ascent();
  const uint32_t colourAlpha = argb >> 24;
  const uint32_t opaque = argb | 0xff000000u;

  ForEachCodePoint(utf8, [&](uint32_t c) {
    const Glyph& g = font->Find(c);
    const int gx = pen + g.left, gy = baseline - g.top;
    pen += g.advance;
    const LICE_Rect r = LICE_Intersect(LICE_Rect{gx, gy, gx + g.w, gy + g.h}, cut);
    for (int y = r.t; y < r.b; ++y)
    {
      uint32_t* row = dest->Row(y);
      const uint8_t* cov = g.coverage.data() + static_cast<size_t>((y - gy) * g.w);
      for (int x = r.l; x < r.r; ++x)
      {
        uint32_t k = cov[x - gx];
        if (!antialias) k = k >= 128u ? 255u : 0u;
        if (k == 0) continue;
        if (k == 255u && colourAlpha == 255u)
          row[x] = opaque;
        else
          row[x] = LICE_BlendOver(row[x], (argb & 0x00ffffffu) | (k * colourAlpha + 127u) / 255u << 24, 256);
      }
    }
  });
}

#else  // no FreeType in this build: no font is ever found, and text draws nothing

class LICE_Font {};
LICE_Font* LICE_FindFont(const char*, int, bool) { return nullptr; }
int LICE_MeasureText(LICE_Font*, const char*, int* pHeight)
{
  if (pHeight) *pHeight = 0;
  return 0;
}
void LICE_DrawText(LICE_MemBitmap*, LICE_Font*, const char*, LICE_Rect, LICE_TextAlign, uint32_t, bool, LICE_Rect) {}

#endif
