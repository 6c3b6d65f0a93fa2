// Drawing on pixel surfaces: straight-alpha blending, fills and blits cut to their clip and to both
// bitmaps, and text (fontconfig + FreeType): alignment, top placement, clipping, anti-aliasing,
// the per-process font cache, and fonts used from two threads at once.
#include "lice/lice.h"
#include "lice/lice_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// An opaque background that the drawing tests start from. InkOf counts a pixel as drawn when it
// differs from this value, so text has to be drawn in another colour to be noticed.
constexpr uint32_t kDark = 0xff101418u;

// Rectangles here are left, top, right, bottom with right and bottom exclusive, so a bitmap's own
// width and height make a clip that cuts nothing off.
LICE_Rect All(const LICE_MemBitmap& b) { return LICE_Rect{0, 0, b.w, b.h}; }
// Pixels are row-major with no padding between rows. There is no bounds check, so callers keep x
// and y inside the bitmap.
uint32_t At(const LICE_MemBitmap& b, int x, int y) { return b.pixels[size_t(y) * size_t(b.w) + size_t(x)]; }

// Blue of the LED case shows the rounding: 80 * 186 / 255 gives 58 and 24 * 69 / 255 gives 6,
// hence 64 (0x40), where rounding the sum once would give 65. Over half-transparent black, the
// alpha is 128 + 64 = 192 and the colour is divided by it again: 255 * 128 / 192 = 170 (0xaa).
TEST(LiceBlend, StraightAlphaOverOpaqueAndTransparentDestinations) {
  struct Case {
    uint32_t dst, src;
    // Weight out of 256 that scales the source's own alpha: 255 at weight 128 is 127.5, which
    // counts as 128, so red becomes 128 + 8 = 0x88.
    int alpha256;
    uint32_t expected;
    const char* what;
  } cases[] = {
      {kDark, 0x00ffffffu, 256, kDark, "transparent source leaves the pixel"},
      {kDark, 0xff2a9d4bu, 256, 0xff2a9d4bu, "opaque source replaces it"},
      // 186 / 255 of the colour and 69 / 255 of the dark pixel, each rounded.
      {kDark, 0xba30c050u, 256, 0xff279140u, "a lit LED segment (alpha 186)"},
      {kDark, 0x19ff0000u, 256, 0xff271216u, "a dim clip light (alpha 25)"},
      {kDark, 0xffffffffu, 128, 0xff888a8cu, "half weight"},
      {0x00000000u, 0x80ff0000u, 256, 0x80ff0000u, "over nothing: the source as it is"},
      {0x80000000u, 0x80ffffffu, 256, 0xc0aaaaaau, "over half-transparent black"},
      {kDark, 0xffffffffu, 0, kDark, "no weight"},
  };
  for (const Case& c : cases) EXPECT_EQ(LICE_BlendOver(c.dst, c.src, c.alpha256), c.expected) << c.what;
}

TEST(LiceFill, FillsOnlyWhereRectClipAndBitmapMeet) {
  LICE_MemBitmap b(10, 8, kDark);
  // The rectangle overhangs the bitmap on the left and below, and the clip cuts further: x from
  // max(-5, 1) to 6 and y from 2 to min(20, 5), leaving 5 x 3 pixels.
  LICE_FillRect(&b, LICE_Rect{-5, 2, 6, 20}, 0xffff0000u, 1.0f, LICE_Rect{1, 0, 10, 5});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x < 6 && y >= 2 && y < 5;
      EXPECT_EQ(At(b, x, y), inside ? 0xffff0000u : kDark) << x << ", " << y;
    }
  // Pixel (2, 3) is opaque red from the first fill, so the expected blend takes red, not kDark, as
  // its destination. Opacity 1.0 corresponds to blend weight 256.
  LICE_FillRect(&b, LICE_Rect{0, 0, 10, 8}, 0x80000000u, 1.0f, All(b));
  EXPECT_EQ(At(b, 2, 3), LICE_BlendOver(0xffff0000u, 0x80000000u, 256)) << "a translucent fill blends";
  // The null bitmap and the empty one have no pixels to compare; these two calls pass by
  // returning.
  LICE_FillRect(nullptr, LICE_Rect{0, 0, 1, 1}, 0, 1.0f, All(b));
  LICE_MemBitmap empty;
  LICE_FillRect(&empty, LICE_Rect{0, 0, 4, 4}, 0xffffffffu, 1.0f, LICE_Rect{0, 0, 4, 4});
}

TEST(LiceBlit, OneFrameOfAStripLandsWhereAndAsDrawn) {
  // A strip of three 4 x 2 frames side by side: frame f has alpha 25, 186 and 255 in turn.
  LICE_MemBitmap strip(12, 2, 0);
  const uint32_t frameColour[3] = {0x1930c050u, 0xba30c050u, 0xff30c050u};
  // Integer division turns a column into its frame: columns 0 to 3 give 0, 4 to 7 give 1, 8 to 11
  // give 2.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) strip.Row(y)[x] = frameColour[x / 4];
  for (int f = 0; f < 3; ++f) {
    // A new destination for each frame, since a translucent frame blended over the previous one
    // would give other colours.
    LICE_MemBitmap dest(8, 6, kDark);
    // Destination corner (2, 3), then source corner (4 * f, 0), then size 4 x 2. A wrong source
    // offset would bring in a neighbouring frame's colour.
    LICE_Blit(&dest, strip, 2, 3, 4 * f, 0, 4, 2, 1.0f, All(dest));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
        EXPECT_EQ(At(dest, x, y), inside ? LICE_BlendOver(kDark, frameColour[f], 256) : kDark)
            << "frame " << f << " at " << x << ", " << y;
      }
  }
  // Cut to the clip, to the destination and to the source's own extent.
  LICE_MemBitmap dest(8, 6, kDark);
  // From source column 8 the strip has 4 columns and 2 rows left, so the 10 x 10 request shrinks
  // to x -2 to 1 and y 4 to 5. The clip keeps x = 0 alone, which reads source column 10, in the
  // opaque last frame.
  LICE_Blit(&dest, strip, -2, 4, 8, 0, 10, 10, 1.0f, LICE_Rect{0, 0, 1, 6});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x == 0 && (y == 4 || y == 5);
      EXPECT_EQ(At(dest, x, y), inside ? frameColour[2] : kDark) << "cut blit at " << x << ", " << y;
    }
  LICE_Blit(&dest, strip, 0, 0, 100, 100, 4, 2, 1.0f, All(dest));  // a source rectangle outside the strip
  LICE_Blit(&dest, LICE_MemBitmap(), 0, 0, 0, 0, 4, 2, 1.0f, All(dest));
  // Both preceding blits aim at (0, 0), and the cut blit left that pixel dark, so a change here
  // would come from one of them.
  EXPECT_EQ(At(dest, 0, 0), kDark);
}

// Where text drew, compared with the untouched surface.
struct Ink {
  // Starts inverted so that the first drawn pixel sets all four edges; r still being -1 means
  // nothing was drawn. Unlike in LICE_Rect, r and b are the last inked column and row, inclusive.
  int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
  // Distinct colours of the drawn pixels, background excluded; their number separates anti-aliased
  // text from plain.
  std::set<uint32_t> colours;
};
Ink InkOf(const LICE_MemBitmap& b) {
  Ink ink;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (At(b, x, y) != kDark) {
        ink.l = std::min(ink.l, x);
        ink.t = std::min(ink.t, y);
        ink.r = std::max(ink.r, x);
        ink.b = std::max(ink.b, y);
        ink.colours.insert(At(b, x, y));
      }
  return ink;
}

class LiceText : public ::testing::Test {
 protected:
  // Skipping in SetUp also keeps the test body from running, so the tests can use font without a
  // null check.
  void SetUp() override {
    font = LICE_FindFont("Verdana", 18, true);
    if (!font) GTEST_SKIP() << "no font found for \"Verdana\" (fonts-dejavu-core provides its substitute)";
  }
  // Borrowed from the process-wide cache; the fixture does not free it.
  LICE_Font* font = nullptr;
};

TEST_F(LiceText, FontsAreMadeOncePerFamilySizeAndWeight) {
  // Identity is compared by pointer, since a repeated lookup must hand back the cached object and
  // not an equal copy.
  EXPECT_EQ(LICE_FindFont("Verdana", 18, true), font) << "the same font object";
  EXPECT_EQ(LICE_FindFont("verdana", 18, true), font) << "family names ignore case";
  EXPECT_NE(LICE_FindFont("Verdana", 18, false), font) << "another weight";
  EXPECT_NE(LICE_FindFont("Verdana", 12, true), font) << "another size";
  EXPECT_EQ(LICE_FindFont("Verdana", 0, false), nullptr) << "no size";
  EXPECT_EQ(LICE_FindFont(nullptr, 12, false), nullptr) << "no family";
  int height = 0;
  EXPECT_GT(LICE_MeasureText(font, "-12.3", &height), 20);
  EXPECT_EQ(height, 18) << "sizes are line heights";
  EXPECT_GT(LICE_MeasureText(font, "-12.3", nullptr), LICE_MeasureText(LICE_FindFont("Verdana", 18, false), "-12.3", nullptr))
      << "bold is wider";
}

TEST_F(LiceText, AlignedInItsBoxFromTheTopAndCutToIt) {
  const LICE_Rect box{10, 6, 90, 40};
  // The expected pen positions derive from the measured advance, so the test holds for whichever
  // substitute font is found. With a width of 50, centred text would start at 10 + 15 = 25 and
  // right-aligned text at 90 - 50 = 40.
  const int width = LICE_MeasureText(font, "-23.4", nullptr);
  struct Case {
    LICE_TextAlign align;
    int expectedLeft;  // where the pen starts
    const char* what;
  } cases[] = {{LICE_TEXT_LEFT, 10, "left"},
               {LICE_TEXT_CENTER, 10 + (80 - width) / 2, "centred"},
               {LICE_TEXT_RIGHT, 90 - width, "right"}};
  for (const Case& c : cases) {
    LICE_MemBitmap b(100, 50, kDark);
    LICE_DrawText(&b, font, "-23.4", box, c.align, 0xffffffffu, true, All(b));
    const Ink ink = InkOf(b);
    // Must come before the edge checks: with no ink the edges still hold their starting values and
    // say nothing about placement.
    ASSERT_GE(ink.r, 0) << c.what << ": something drawn";
    // Glyphs may have space beside their outline, so ink need not begin exactly at the pen; hence
    // a tolerance here and at the right end.
    EXPECT_NEAR(ink.l, c.expectedLeft, 2) << c.what << ": ink starts by the pen";
    EXPECT_NEAR(ink.r + 1, c.expectedLeft + width, 3) << c.what << ": ink ends by the advance";
    EXPECT_GE(ink.t, box.t + 1) << c.what << ": below the top";
    EXPECT_LE(ink.t, box.t + 6) << c.what << ": the line starts at the top, not lower";
    EXPECT_LE(ink.b, box.t + 18) << c.what << ": within one line";
    // Partly covered edge pixels blend white with the background into in-between shades; fully
    // covered ones alone would give a single colour.
    EXPECT_GT(ink.colours.size(), 4u) << c.what << ": anti-aliased edges";
  }

  // Cut to the box and to the clip.
  LICE_MemBitmap b(100, 50, kDark);
  // The text is too wide for the 30-pixel box, and the 18-pixel line too tall for its 8 rows, so
  // both edges have to cut. Being exclusive, 50 and 18 allow ink up to 49 and 17.
  LICE_DrawText(&b, font, "WWWWWWWWWW", LICE_Rect{20, 10, 50, 18}, LICE_TEXT_LEFT, 0xffffffffu, true, All(b));
  Ink ink = InkOf(b);
  EXPECT_GE(ink.l, 20);
  EXPECT_LE(ink.r, 49) << "nothing right of the box";
  EXPECT_LE(ink.b, 17) << "nothing below the box";
  LICE_MemBitmap c(100, 50, kDark);
  // Here the box is the whole surface, so the clip alone must hold the ink within columns 30 to
  // 39.
  LICE_DrawText(&c, font, "WWWWWWWWWW", LICE_Rect{0, 0, 100, 50}, LICE_TEXT_LEFT, 0xffffffffu, true,
                LICE_Rect{30, 0, 40, 50});
  ink = InkOf(c);
  EXPECT_GE(ink.l, 30) << "nothing left of the clip";
  EXPECT_LE(ink.r, 39) << "nothing right of the clip";
}

TEST_F(LiceText, PlainTextHasTwoLevelsAndNoFontDrawsNothing) {
  LICE_MemBitmap b(100, 30, kDark);
  LICE_DrawText(&b, font, "Peak", LICE_Rect{0, 0, 100, 30}, LICE_TEXT_LEFT, 0xffffffffu, false, All(b));
  EXPECT_EQ(InkOf(b).colours, (std::set<uint32_t>{0xffffffffu})) << "without anti-aliasing, ink or none";

  // One surface takes all three calls, so ink from any of them shows in the single check below.
  LICE_MemBitmap untouched(20, 20, kDark);
  LICE_DrawText(&untouched, nullptr, "x", All(untouched), LICE_TEXT_LEFT, 0xffffffffu, true, All(untouched));
  LICE_DrawText(&untouched, font, "", All(untouched), LICE_TEXT_LEFT, 0xffffffffu, true, All(untouched));
  LICE_DrawText(&untouched, font, "x", All(untouched), LICE_TEXT_LEFT, 0x00ffffffu, true, All(untouched));
  EXPECT_EQ(InkOf(untouched).r, -1) << "no font, no text or a transparent colour: nothing drawn";
  EXPECT_EQ(LICE_MeasureText(nullptr, "x", nullptr), 0);
  // Ill-formed UTF-8 and characters the font lacks draw something in their place, never past the box.
  LICE_MemBitmap odd(60, 30, kDark);
  // The bytes are an invalid lead byte, a two-byte lead followed by an ordinary character, and a
  // three-byte sequence cut off by the terminator, where a decoder trusting the lead byte would
  // read past the end of the string.
  LICE_DrawText(&odd, font, "\xff\xc3(\xe2\x82", LICE_Rect{0, 0, 60, 30}, LICE_TEXT_LEFT, 0xffffffffu, true, All(odd));
}

TEST_F(LiceText, TwoThreadsDrawWithOneFontAtOnce) {
  // Fonts and their glyph caches belong to the process; instances on different threads share them.
  LICE_MemBitmap reference(120, 24, kDark);
  // Drawn before the threads start, so it shows what the font gives without contention.
  LICE_DrawText(&reference, font, "-inf -12.3", All(reference), LICE_TEXT_RIGHT, 0xffffffffu, true, All(reference));
  // Captures by reference, so both threads must be joined before the reference picture goes out of
  // scope.
  auto draw = [&](uint32_t first) {
    for (int i = 0; i < 200; ++i) {
      LICE_MemBitmap b(120, 24, kDark);
      // New glyphs now and then, so the cache grows while the other thread draws.
      const char text[] = {static_cast<char>(0xc4), static_cast<char>(0x80 + (first + i) % 64), 0};
      // The two bytes encode U+0100 to U+013F. The threads start 32 characters apart and so ask
      // for different glyphs in the same round: with first = 32, round 40 gives 72 % 64 = 8, which
      // is U+0108.
      LICE_DrawText(&b, font, text, All(b), LICE_TEXT_LEFT, 0xffffffffu, true, All(b));
      LICE_MemBitmap c(120, 24, kDark);
      LICE_DrawText(&c, font, "-inf -12.3", All(c), LICE_TEXT_RIGHT, 0xffffffffu, true, All(c));
      // Comparing whole pictures catches a glyph damaged or misplaced while the cache was being
      // changed.
      if (c.pixels != reference.pixels) ADD_FAILURE() << "a thread drew another picture, round " << i;
    }
  };
  std::thread a(draw, 0u), b(draw, 32u);
  a.join();
  b.join();
}

}  // namespace
