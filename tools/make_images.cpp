// Draws the editor's nine images and writes them as PNG files into a folder:
//
//   tolvane_make_images <output folder> [--fonts <folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf>]
//
// The output depends only on this file, the two DejaVu fonts (fonts-dejavu-core), FreeType and zlib, so
// the committed images under resources/img/ are reproduced byte for byte on the project's machines.
// Drawing uses integer arithmetic throughout; text is FreeType's anti-aliased rendering with light hinting.
//
// Geometry shared with the editor layout: the window is 616 x 320; the selectors stand at y 35 (x 13, 85,
// 157, 229; the "RMS Window" box at 301); the readout value boxes span x 298 to 363; the six LED meters
// stand at x 400 + 32k from y 74 to 289 with their clip lights just above and their peak texts below.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Pixels

struct Rgba {
  uint8_t r, g, b, a;
};

constexpr Rgba Argb(uint32_t v) {
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
}

constexpr Rgba WithAlpha(Rgba c, uint8_t a) { return {c.r, c.g, c.b, a}; }

// Straight-alpha RGBA pixels. Painting composites "over" the existing pixel; Set writes a pixel as it is.
class Canvas {
 public:
  Canvas(int w, int h, Rgba fill) : mW(w), mH(h), mPixels(size_t(w) * h, fill) {}

  int Width() const { return mW; }
  int Height() const { return mH; }
  const std::vector<Rgba>& Pixels() const { return mPixels; }

  void Set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < mW && y < mH) mPixels[size_t(y) * mW + x] = c;
  }

  // Composites c, scaled by coverage (0 to 255), over the pixel at (x, y).
  void Paint(int x, int y, Rgba c, int coverage = 255) {
    if (x < 0 || y < 0 || x >= mW || y >= mH) return;
    const int a = (c.a * coverage + 127) / 255;
    if (a == 0) return;
    Rgba& d = mPixels[size_t(y) * mW + x];
    const int outA = a + (d.a * (255 - a) + 127) / 255;
    auto mix = [&](int s, int dc) {
      const int num = s * a * 255 + dc * d.a * (255 - a);
      const int den = outA * 255;
      return uint8_t((num + den / 2) / den);
    };
    d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), uint8_t(outA)};
  }

  // Rectangles are left, top, right, bottom with right and bottom exclusive.
  void FillRect(int l, int t, int r, int b, Rgba c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Paint(x, y, c);
  }

  void SetRect(int l, int t, int r, int b, Rgba c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y, c);
  }

  void FillVerticalGradient(int l, int t, int r, int b, Rgba top, Rgba bottom) {
    const int span = b - t > 1 ? b - t - 1 : 1;
    for (int y = t; y < b; ++y) {
      const int k = y - t;
      auto lerp = [&](int p, int q) { return uint8_t((p * (span - k) + q * k + span / 2) / span); };
      FillRect(l, y, r, y + 1, {lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b),
                                lerp(top.a, bottom.a)});
    }
  }

  // A rectangle with anti-aliased corners of the given radius, coverage from a 4 x 4 grid per pixel.
  void FillRoundRect(int l, int t, int r, int b, int radius, Rgba c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Paint(x, y, c, RoundRectCoverage(x, y, l, t, r, b, radius));
  }

  // A rounded panel: a border of one pixel in `edge` around a vertical gradient from `top` to `bottom`.
  void Panel(int l, int t, int r, int b, int radius, Rgba edge, Rgba top, Rgba bottom) {
    FillRoundRect(l, t, r, b, radius, edge);
    Canvas inner(r - l - 2, b - t - 2, {0, 0, 0, 0});
    inner.FillVerticalGradient(0, 0, inner.mW, inner.mH, top, bottom);
    for (int y = 0; y < inner.mH; ++y)
      for (int x = 0; x < inner.mW; ++x) {
        const int cov = RoundRectCoverage(x, y, 0, 0, inner.mW, inner.mH, radius > 1 ? radius - 1 : 0);
        Paint(l + 1 + x, t + 1 + y, inner.mPixels[size_t(y) * inner.mW + x], cov);
      }
  }

 private:
  static int RoundRectCoverage(int x, int y, int l, int t, int r, int b, int radius) {
    if (radius <= 0) return 255;
    // Corner circle centres, in eighths of a pixel.
    const int cl = 8 * (l + radius), cr = 8 * (r - radius);
    const int ct = 8 * (t + radius), cb = 8 * (b - radius);
    const int rr = 64 * radius * radius;
    int inside = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int sx = 8 * x + 2 * i + 1, sy = 8 * y + 2 * j + 1;
        const int dx = sx < cl ? cl - sx : (sx > cr ? sx - cr : 0);
        const int dy = sy < ct ? ct - sy : (sy > cb ? sy - cb : 0);
        if (dx * dx + dy * dy <= rr) ++inside;
      }
    return (inside * 255 + 8) / 16;
  }

  int mW, mH;
  std::vector<Rgba> mPixels;
};

// ---------------------------------------------------------------------------------------------------------
// Text

enum class Align { kLeft, kCentre, kRight };

class Font {
 public:
  Font(FT_Library lib, const std::string& path) {
    if (FT_New_Face(lib, path.c_str(), 0, &mFace) != 0) mFace = nullptr;
  }
  ~Font() {
    if (mFace) FT_Done_Face(mFace);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool Ok() const { return mFace != nullptr; }

  // Advance width in pixels of `text` at `px` pixels, condensed horizontally by squeeze / 100.
  int Measure(const std::string& text, int px, int squeeze = 100) {
    return Run(nullptr, 0, 0, text, px, squeeze, {0, 0, 0, 0});
  }

  // Draws `text` with its baseline at y; x is the left edge, the centre or the right edge per `align`.
  void Draw(Canvas& canvas, int x, int baseline, const std::string& text, int px, Rgba colour,
            Align align = Align::kLeft, int squeeze = 100) {
    const int w = Measure(text, px, squeeze);
    const int left = align == Align::kLeft ? x : align == Align::kCentre ? x - w / 2 : x - w;
    Run(&canvas, left, baseline, text, px, squeeze, colour);
  }

  // Draws `text` centred on x, condensed (down to 62 %) and then made smaller until it fits maxWidth.
  void DrawFitted(Canvas& canvas, int x, int baseline, const std::string& text, int px, int maxWidth,
                  Rgba colour) {
    int squeeze = 100;
    while (Measure(text, px, squeeze) > maxWidth) {
      if (squeeze > 62) {
        squeeze -= 2;
      } else if (px > 7) {
        --px;
        squeeze = 100;
      } else {
        break;
      }
    }
    Draw(canvas, x, baseline, text, px, colour, Align::kCentre, squeeze);
  }

 private:
  // Lays out (and, with a canvas, draws) the text; answers its advance width in pixels. Glyphs are placed
  // at fractional pen positions from the unhinted advances; hinting is vertical only (light), which keeps
  // the spacing of small condensed text even.
  int Run(Canvas* canvas, int x, int baseline, const std::string& text, int px, int squeeze, Rgba colour) {
    FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(px));
    FT_Matrix m{FT_Fixed(squeeze) * 0x10000 / 100, 0, 0, 0x10000};
    FT_Set_Transform(mFace, &m, nullptr);
    FT_Pos pen = 0;  // 26.6 fixed point
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
      const FT_UInt glyph = FT_Get_Char_Index(mFace, ch);
      if (prev && glyph && FT_HAS_KERNING(mFace)) {
        FT_Vector k;
        if (FT_Get_Kerning(mFace, prev, glyph, FT_KERNING_UNFITTED, &k) == 0) pen += k.x * squeeze / 100;
      }
      if (FT_Load_Glyph(mFace, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) continue;
      FT_GlyphSlot slot = mFace->glyph;
      if (canvas && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Translate(&slot->outline, pen & 63, 0);
        FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = slot->bitmap;
        const int ox = x + int(pen >> 6) + slot->bitmap_left;
        const int oy = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
          for (unsigned col = 0; col < bm.width; ++col)
            canvas->Paint(ox + int(col), oy + int(row), colour, bm.buffer[row * bm.pitch + col]);
      }
      pen += (slot->linearHoriAdvance >> 10) * squeeze / 100;  // 16.16 to 26.6, condensed
      prev = glyph;
    }
    return int((pen + 32) >> 6);
  }

  FT_Face mFace = nullptr;
};

struct Fonts {
  Font& regular;
  Font& bold;
};

// ---------------------------------------------------------------------------------------------------------
// Palette: a dark, low-contrast frame so that the meters and the white readouts carry the eye.

constexpr Rgba kWindow = Argb(0xff121519);
constexpr Rgba kHeaderTop = Argb(0xff252b34);
constexpr Rgba kHeaderBottom = Argb(0xff1a1e24);
constexpr Rgba kHeaderLine = Argb(0xff2e3640);
constexpr Rgba kRowEdge = Argb(0xff2a313a);
constexpr Rgba kRowTop = Argb(0xff20252c);
constexpr Rgba kRowBottom = Argb(0xff1b1f25);
constexpr Rgba kValueEdge = Argb(0xff343c47);
constexpr Rgba kValueTop = Argb(0xff07090b);
constexpr Rgba kValueBottom = Argb(0xff0d1014);
constexpr Rgba kMeterEdge = Argb(0xff262d36);
constexpr Rgba kMeterFill = Argb(0xff0a0c0f);
constexpr Rgba kPeakBox = Argb(0xff171b21);
constexpr Rgba kTitle = Argb(0xfff0f3f6);
constexpr Rgba kText = Argb(0xffdfe4ea);
constexpr Rgba kCaption = Argb(0xff9aa5b3);
constexpr Rgba kSubtle = Argb(0xff6f7a88);
constexpr Rgba kAccent = Argb(0xff4fc1e9);
constexpr Rgba kTick = Argb(0xff7d8896);
constexpr Rgba kRuler = Argb(0xff283039);
constexpr Rgba kSelectorEdge = Argb(0xff3f4855);
constexpr Rgba kSelectorTop = Argb(0xff2c333d);
constexpr Rgba kSelectorBottom = Argb(0xff20262e);

// LED colours by dB range: red above 0 dB, yellow from 0 to -5 dB, green below.
constexpr Rgba kLedRed = Argb(0xffff3b30);
constexpr Rgba kLedYellow = Argb(0xffffe23a);
constexpr Rgba kLedGreen = Argb(0xff2fdc6a);

// ---------------------------------------------------------------------------------------------------------
// Editor geometry

constexpr int kPanelW = 616, kPanelH = 320;

constexpr int kSelectorY = 35;
constexpr int kSelectorX[] = {13, 85, 157, 229, 301};

constexpr int kRowLeft = 13;
constexpr int kValueLeft = 298, kValueRight = 363;

constexpr int kMeterX = 400, kMeterPitch = 32, kMeterTop = 74, kMeterBottom = 289, kChannels = 6;
constexpr int kClipTop = 71;
constexpr int kPeakTop = 292;

// LED strip: 72 one-dB segments on a 3-pixel pitch, the top one at row 0 standing for +12 dB.
constexpr int kSegments = 72, kSegmentPitch = 3, kRedSegments = 12, kYellowSegments = 6;
constexpr int kLedFrameW = 32, kLedFrameH = 215;
constexpr int kBarLeft = 3, kBarRight = 29;  // lit columns of a meter frame, right exclusive
constexpr uint8_t kLitAlpha = 186, kDimAlpha = 25;

// Rows of the dB scale: each tick sits on the lower lit row of its segment, y = 75 + 3 * (12 - dB); the
// meter holds no -60 dB segment, so that tick marks the meter's lower edge.
int TickY(int dB) { return dB == -60 ? kMeterBottom : kMeterTop + 1 + kSegmentPitch * (12 - dB); }

struct Readout {
  const char* name;
  const char* description;
  const char* unit;
};

constexpr Readout kRmsReadouts[] = {
    {"IL", "Integrated level", "dBFS"},   {"ML", "Momentary level", "dBFS"},
    {"ML Max", "Momentary maximum", "dBFS"}, {"Peak Max", "Sample peak maximum", "dBFS"},
    {"TP Max", "True peak maximum", "dBFS"}, {"Crest", "Crest factor", "dB"},
};

constexpr Readout kEbuReadouts[] = {
    {"IL", "Integrated loudness", "LUFS"}, {"ML", "Momentary loudness", "LUFS"},
    {"ML Max", "Momentary maximum", "LUFS"}, {"SL", "Short-term loudness", "LUFS"},
    {"SL Max", "Short-term maximum", "LUFS"}, {"TP Max", "True peak maximum", "dBTP"},
    {"LRA", "Loudness range", "LU"},
};

struct PanelLayout {
  const char* subtitle;
  std::vector<const char*> selectorCaptions;  // one per selector position used by the panel
  const Readout* readouts;
  int readoutCount;
  int rowTop, rowHeight, rowPitch;
  const char* scaleUnit;  // what the LED meters follow: sample peaks or true peaks
};

// ---------------------------------------------------------------------------------------------------------
// Background panels

void DrawHeader(Canvas& c, int oy, const PanelLayout& p, Fonts& f) {
  c.FillVerticalGradient(0, oy, kPanelW, oy + 22, kHeaderTop, kHeaderBottom);
  c.FillRect(0, oy + 22, kPanelW, oy + 23, kHeaderLine);
  f.bold.Draw(c, 13, oy + 16, "Tolvane", 15, kTitle);
  const int titleW = f.bold.Measure("Tolvane", 15);
  f.regular.Draw(c, 13 + titleW + 9, oy + 16, p.subtitle, 11, kCaption);
  // The version text is drawn by the editor at x 478 to 592, y 8 to 19, over this band.
}

void DrawSelectorCaptions(Canvas& c, int oy, const PanelLayout& p, Fonts& f) {
  for (size_t i = 0; i < p.selectorCaptions.size(); ++i)
    f.regular.Draw(c, kSelectorX[i] + 1, oy + kSelectorY - 4, p.selectorCaptions[i], 10, kCaption);
}

void DrawReadoutRows(Canvas& c, int oy, const PanelLayout& p, Fonts& f) {
  for (int i = 0; i < p.readoutCount; ++i) {
    const Readout& r = p.readouts[i];
    const int top = oy + p.rowTop + i * p.rowPitch, bottom = top + p.rowHeight;
    const int mid = (top + bottom) / 2;
    c.Panel(kRowLeft, top, kValueRight, bottom, 3, kRowEdge, kRowTop, kRowBottom);
    c.FillRect(kRowLeft + 1, top + 3, kRowLeft + 3, bottom - 3, kAccent);
    c.Panel(kValueLeft, top, kValueRight, bottom, 3, kValueEdge, kValueTop, kValueBottom);
    f.bold.Draw(c, kRowLeft + 10, mid + 5, r.name, 12, kText);
    f.regular.Draw(c, kRowLeft + 88, mid + 4, r.description, 10, kCaption);
    f.regular.Draw(c, kValueLeft - 7, mid + 4, r.unit, 10, kAccent, Align::kRight);
  }
}

void DrawMeterArea(Canvas& c, int oy, const PanelLayout& p, Fonts& f) {
  const int left = 368, right = 606, top = oy + 53, bottom = oy + 307;
  c.Panel(left, top, right, bottom, 4, kMeterEdge, kMeterFill, kMeterFill);

  const int captionBaseline = oy + kClipTop - 5;
  f.regular.Draw(c, kMeterX - 3, captionBaseline, p.scaleUnit, 9, kSubtle, Align::kRight);
  for (int k = 0; k < kChannels; ++k) {
    const int x = kMeterX + k * kMeterPitch;
    const int centre = x + (kBarLeft + kBarRight) / 2;
    f.bold.Draw(c, centre, captionBaseline, std::to_string(k + 1), 10, kCaption, Align::kCentre);
    // Box behind the peak text, which the editor draws at x + 1 to x + 29 from y 292.
    c.FillRoundRect(x + 1, oy + kPeakTop - 2, x + 30, oy + kPeakTop + 11, 2, kPeakBox);
  }

  for (int dB = 12; dB >= -60; dB -= 6) {
    const int y = oy + TickY(dB);
    c.FillRect(kMeterX - 8, y, kMeterX - 2, y + 1, kTick);
    const int lastBarRight = kMeterX + (kChannels - 1) * kMeterPitch + kBarRight;
    c.FillRect(lastBarRight + 3, y, lastBarRight + 9, y + 1, kTick);
    for (int k = 0; k + 1 < kChannels; ++k) {
      const int gapLeft = kMeterX + k * kMeterPitch + kBarRight;
      const int gapRight = kMeterX + (k + 1) * kMeterPitch + kBarLeft;
      c.FillRect(gapLeft + 1, y, gapRight - 1, y + 1, kRuler);
    }
    if (dB >= -48 && dB % 12 == 0) {
      const std::string label = dB > 0 ? "+" + std::to_string(dB) : std::to_string(dB);
      f.regular.Draw(c, kMeterX - 10, y + 4, label, 9, dB == 0 ? kText : kCaption, Align::kRight);
    }
  }
}

void DrawBackgroundPanel(Canvas& c, int oy, const PanelLayout& p, Fonts& f) {
  c.FillRect(0, oy, kPanelW, oy + kPanelH, kWindow);
  DrawHeader(c, oy, p, f);
  DrawSelectorCaptions(c, oy, p, f);
  DrawReadoutRows(c, oy, p, f);
  DrawMeterArea(c, oy, p, f);
}

Canvas MakeBackground(Fonts& f) {
  const PanelLayout rms{"RMS Level Meter",
                        {"Type", "Sync", "Channels", "Meter Mode", "Window (ms)"},
                        kRmsReadouts,
                        6,
                        68,
                        34,
                        40,
                        "dBFS"};
  const PanelLayout ebu{"EBU R128 Loudness Meter", {"Type", "Sync", "Channels"}, kEbuReadouts, 7, 68, 26, 32,
                        "dBTP"};
  Canvas c(kPanelW, 2 * kPanelH, kWindow);
  DrawBackgroundPanel(c, 0, rms, f);
  DrawBackgroundPanel(c, kPanelH, ebu, f);
  return c;
}

// ---------------------------------------------------------------------------------------------------------
// Controls

constexpr int kBoxW = 64, kBoxH = 16;

// One frame per value name, stacked: a raised button, where the value box is an inset field.
Canvas MakeSelector(const std::vector<const char*>& names, Fonts& f) {
  Canvas c(kBoxW, kBoxH * int(names.size()), kWindow);
  for (size_t i = 0; i < names.size(); ++i) {
    const int oy = int(i) * kBoxH;
    c.Panel(0, oy, kBoxW, oy + kBoxH, 3, kSelectorEdge, kSelectorTop, kSelectorBottom);
    f.regular.DrawFitted(c, kBoxW / 2, oy + 12, names[i], 10, kBoxW - 6, kText);
  }
  return c;
}

// The empty box behind an editable number; the editor draws the value over it.
Canvas MakeValueBox() {
  Canvas c(kBoxW, kBoxH, kWindow);
  c.Panel(0, 0, kBoxW, kBoxH, 3, kSelectorEdge, kValueTop, kValueBottom);
  return c;
}

Canvas MakeClipLight() {
  Canvas c(kLedFrameW, 6, {0, 0, 0, 0});
  for (int frame = 0; frame < 2; ++frame)
    c.SetRect(kBarLeft, 3 * frame, kBarRight, 3 * frame + 2, WithAlpha(kLedRed, frame ? 255 : kDimAlpha));
  return c;
}

Rgba SegmentColour(int segment) {
  if (segment < kRedSegments) return kLedRed;
  if (segment < kRedSegments + kYellowSegments) return kLedYellow;
  return kLedGreen;
}

// Frame k lights the lowest k segments; segment s (from the top) is lit when s >= 72 - k.
Canvas MakeLedMeter() {
  Canvas c(kLedFrameW * (kSegments + 1), kLedFrameH, {0, 0, 0, 0});
  for (int frame = 0; frame <= kSegments; ++frame)
    for (int s = 0; s < kSegments; ++s) {
      const uint8_t alpha = s >= kSegments - frame ? kLitAlpha : kDimAlpha;
      const int x = frame * kLedFrameW;
      c.SetRect(x + kBarLeft, s * kSegmentPitch, x + kBarRight, s * kSegmentPitch + 2,
                WithAlpha(SegmentColour(s), alpha));
    }
  return c;
}

// ---------------------------------------------------------------------------------------------------------
// PNG output

bool WritePng(const std::filesystem::path& path, const Canvas& c, bool withAlpha) {
  FILE* fp = std::fopen(path.string().c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(fp);
    return false;
  }
  const int channels = withAlpha ? 4 : 3;
  std::vector<png_byte> bytes(size_t(c.Width()) * c.Height() * channels);
  size_t i = 0;
  for (const Rgba& p : c.Pixels()) {
    bytes[i++] = p.r;
    bytes[i++] = p.g;
    bytes[i++] = p.b;
    if (withAlpha) bytes[i++] = p.a;
  }
  std::vector<png_bytep> rows(size_t(c.Height()));
  for (int y = 0; y < c.Height(); ++y) rows[size_t(y)] = bytes.data() + size_t(y) * c.Width() * channels;

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(c.Width()), png_uint_32(c.Height()), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path outDir, fontDir = "/usr/share/fonts/truetype/dejavu";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fonts" && i + 1 < argc) {
      fontDir = argv[++i];
    } else if (outDir.empty() && arg.rfind("--", 0) != 0) {
      outDir = arg;
    } else {
      outDir.clear();
      break;
    }
  }
  if (outDir.empty()) {
    std::fprintf(stderr, "usage: %s <output folder> [--fonts <DejaVu font folder>]\n", argv[0]);
    return 2;
  }

  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "cannot initialise FreeType\n");
    return 1;
  }
  int status = 0;
  {
    Font regular(lib, (fontDir / "DejaVuSans.ttf").string());
    Font bold(lib, (fontDir / "DejaVuSans-Bold.ttf").string());
    if (!regular.Ok() || !bold.Ok()) {
      std::fprintf(stderr, "cannot load DejaVuSans.ttf and DejaVuSans-Bold.ttf from %s\n",
                   fontDir.string().c_str());
      status = 1;
    } else {
      Fonts f{regular, bold};
      struct Output {
        const char* name;
        Canvas image;
        bool withAlpha;
      };
      const Output outputs[] = {
          {"background.png", MakeBackground(f), false},
          {"led_clip.png", MakeClipLight(), true},
          {"led_meter_12-60db.png", MakeLedMeter(), true},
          {"selector_mode.png", MakeSelector({"RMS", "EBU R128"}, f), false},
          {"value.png", MakeValueBox(), false},
          {"selector_offon.png", MakeSelector({"off", "on"}, f), false},
          {"selector_chconf_rms.png",
           MakeSelector({"Stereo", "Left", "Right", "4 Channel", "6 Channel"}, f), false},
          {"selector_metermode_rms.png", MakeSelector({"RMS (dBFS)", "RMS +3dB (dBFS)"}, f), false},
          {"selector_chconf_ebu.png",
           MakeSelector({"2.0 Stereo", "4.0 Surround", "4.1 Surround", "5.1 Surround"}, f), false},
      };
      std::error_code ec;
      std::filesystem::create_directories(outDir, ec);
      for (const Output& o : outputs) {
        if (!WritePng(outDir / o.name, o.image, o.withAlpha)) {
          std::fprintf(stderr, "cannot write %s\n", (outDir / o.name).string().c_str());
          status = 1;
        }
      }
    }
  }
  FT_Done_FreeType(lib);
  return status;
}
