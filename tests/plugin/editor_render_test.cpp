// The editor as drawn: pixels of the rendered surface at known places, composed from the committed
// images as the drawing order and straight alpha make them. Each case also leaves its render as a
// PNG under the build folder (renders/) for a person to look at.
#include <cstdio>
#include <string>

#include "IBitmapControlClick.h"
#include "PluginHarness.h"
#include "igraphics/IGraphicsText.h"
#include "lice/lice.h"

namespace
{
  // The images' resource ids.
  constexpr int kImgBackground = 100, kImgClip = 101, kImgLed = 102, kImgValue = 104;
  // One segment for each dB from -60 to +12. At 3 rows each the column takes 216 rows, from y = 74
  // up to but not including 290.
  constexpr int kLedTop = 74, kLedSegments = 72, kLedPitch = 3;

  // Returns the whole strip and not a single frame; callers step to a frame by adding its offset
  // in rows or, for a horizontal strip, in columns.
  const LICE_MemBitmap* Image(IGraphics* gui, int id, int frames, bool horizontal = false)
  {
    return static_cast<const LICE_MemBitmap*>(gui->LoadIBitmap(id, "", frames, horizontal).mData);
  }

  // Rows lie one after another without padding, and alpha is the top byte of a pixel. There is no
  // range check, so callers must stay inside the bitmap.
  uint32_t At(const LICE_MemBitmap& b, int x, int y) { return b.pixels[static_cast<size_t>(y * b.w + x)]; }

  // Where text differs from what lies under it: the extent of its ink.
  struct Ink
  {
    // Starts inside out, so the first inked pixel sets all four edges through min and max. The
    // right and bottom edges are the last inked pixels themselves, unlike those of an IRECT, and r
    // stays -1 where there is no ink.
    int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
    bool Any() const { return r >= 0; }
  };
}

class EditorRenderTest : public PluginTest
{
protected:
  void SetUp() override
  {
    PluginTest::SetUp();
    StartAt(48000.0);
  }

  // Marks every control dirty and lets one timer tick draw them. The reference is to the live
  // surface, so a later tick changes what it shows; copy the bitmap to keep a picture.
  const LICE_MemBitmap& Repaint()
  {
    Gui()->SetAllControlsDirty();
    IRECT updated;
    EXPECT_TRUE(Gui()->OnTimerTick(&updated)) << "a full repaint draws";
    EXPECT_EQ(updated, IRECT(0, 0, 616, 320)) << "the whole editor";
    return *Gui()->GetDrawBitmap();
  }

  // Draws only what has become dirty since the last tick, so a test using it also shows that the
  // change marked its control.
  const LICE_MemBitmap& Tick()
  {
    Gui()->OnTimerTick(nullptr);
    return *Gui()->GetDrawBitmap();
  }

  uint32_t Background(int panel, int x, int y)
  {
    // Both panels are stacked in one image, 320 rows each, so row y of panel 1 is row 320 + y.
    return At(*Image(Gui(), kImgBackground, 2), x, y + 320 * panel);
  }

  void Save(const std::string& name)
  {
#if defined(TOLVANE_RENDER_DIR)
    // Pictures are written only when the build names a folder for them; otherwise Save does
    // nothing and the pixel checks still run.
    const std::string path = std::string(TOLVANE_RENDER_DIR) + "/" + name + ".png";
    EXPECT_TRUE(LICE_WritePNG(path.c_str(), *Gui()->GetDrawBitmap())) << "could not save " << path;
#else
    (void)name;
#endif
  }

  // Anything that differs from the bare panel counts as ink, so the rectangle given must hold no
  // other control's drawing.
  Ink InkIn(const IRECT& r, int panel)
  {
    Ink ink;
    const LICE_MemBitmap& s = *Gui()->GetDrawBitmap();
    for (int y = r.T; y < r.B; ++y)
      for (int x = r.L; x < r.R; ++x)
        if (At(s, x, y) != Background(panel, x, y))
        {
          ink.l = std::min(ink.l, x);
          ink.t = std::min(ink.t, y);
          ink.r = std::max(ink.r, x);
          ink.b = std::max(ink.b, y);
        }
    return ink;
  }
};

TEST_F(EditorRenderTest, BothPanelBackgroundsWithTheirSelectors)
{
  struct Case
  {
    int mode;
    const char* name;
  };
  // The RMS panel comes a second time to show that nothing of the EBU panel stays behind after
  // switching back.
  for (const Case& c : {Case{kModeRms, "panel_rms"}, Case{kModeEbu, "panel_ebu"}, Case{kModeRms, "panel_rms_again"}})
  {
    SetParam(kType, c.mode);
    const LICE_MemBitmap& s = Repaint();
    Save(c.name);
    // Places no control covers: the title, the captions, the gap between readouts and meters.
    for (auto [x, y] : {std::pair{5, 5}, {20, 12}, {100, 25}, {150, 100}, {250, 300}, {370, 40}, {610, 315}})
      EXPECT_EQ(At(s, x, y), Background(c.mode, x, y)) << c.name << " at " << x << ", " << y;
    // Without this, two equal frames would let the checks above pass even if the panel never
    // switched.
    EXPECT_NE(Background(0, 200, 90), Background(1, 200, 90)) << "the two frames differ where the captions are";
  }
}

TEST_F(EditorRenderTest, EachSelectorShowsTheFrameOfEachValue)
{
  struct Selector
  {
    int param, mode, x, imageId, frames;
  };
  const Selector selectors[] = {
    {kType, kModeRms, 13, 103, 2},           {kSync, kModeRms, 85, 105, 2},
    {kRmsChannelConfig, kModeRms, 157, 106, 5}, {kRmsMeterMode, kModeRms, 229, 107, 2},
    {kEbuChannelConfig, kModeEbu, 157, 108, 4},
  };
  for (const Selector& sel : selectors)
  {
    const LICE_MemBitmap* strip = Image(Gui(), sel.imageId, sel.frames);
    ASSERT_NE(strip, nullptr) << "image " << sel.imageId;
    for (int v = 0; v < sel.frames; ++v)
    {
      // When the mode is itself the parameter tested, it takes the value v here, and the
      // background expected below must follow it; hence panel is read back from the parameter.
      SetParam(kType, sel.param == kType ? v : sel.mode);
      SetParam(sel.param, v);
      const int panel = static_cast<int>(ParamValue(kType));
      const LICE_MemBitmap& s = Tick();
      // Wrong pixels are counted over the 1024 of the frame, so a misplaced frame gives one
      // message and not a thousand.
      int wrong = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
        {
          // Frame v starts at row 16 * v of the strip. Its pixels are partly transparent, so the
          // expected colour is the blend over the panel behind and not the image's own.
          const uint32_t expected = LICE_BlendOver(Background(panel, sel.x + x, 35 + y), At(*strip, x, 16 * v + y), 256);
          if (At(s, sel.x + x, 35 + y) != expected) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "parameter " << sel.param << " value " << v << ": frame " << v << " of image "
                          << sel.imageId << " at " << sel.x << ", 35";
    }
  }
  SetParam(kType, kModeEbu);
  SetParam(kEbuChannelConfig, kEbu51Surround);
  Tick();
  Save("selectors_ebu_51");
}

TEST_F(EditorRenderTest, LedColumnsLightTheSegmentsOfTheirLevel)
{
  const LICE_MemBitmap* led = Image(Gui(), kImgLed, 73, true);
  ASSERT_NE(led, nullptr);
  struct Case
  {
    double db;
    int lit;   // lowest segments lit
  };
  // Channel k shows case k.
  const Case cases[] = {{0.0, 60}, {-60.0, 0}, {12.0, 72}, {-24.0, 36}, {-59.4, 1}, {5.5, 66}};
  // The control takes the level as a share of the 72 dB span, written directly with no audio run:
  // 0 dB is 60 / 72 and 12 dB is 1.
  for (int k = 0; k < 6; ++k) Gui()->SetControlFromPlug(plug->mLedCtrls[k], (cases[k].db + 60.0) / 72.0);
  const LICE_MemBitmap& s = Tick();
  Save("led_columns");
  for (int k = 0; k < 6; ++k)
  {
    const int left = 400 + 32 * k;
    const int frame = cases[k].lit;
    for (int seg = 0; seg < kLedSegments; ++seg)
    {
      // Segments are numbered from the top but light from the bottom: with 36 lit, numbers 36 to
      // 71 are on.
      const bool lit = seg >= kLedSegments - cases[k].lit;
      const int y = kLedTop + kLedPitch * seg;
      const int x = left + 16;
      // The 73 frames lie side by side, 32 columns each, and frame n has n segments lit. The
      // sample is taken at the middle of the column.
      const uint32_t image = At(*led, 32 * frame + 16, y - kLedTop);
      // Checks the image before the screen by its alpha, 186 for a lit segment and 25 for a dim
      // one, so a wrong image is told apart from wrong drawing.
      ASSERT_EQ(image >> 24, lit ? 186u : 25u) << "the image's own segment " << seg << " of frame " << frame;
      EXPECT_EQ(At(s, x, y), LICE_BlendOver(Background(0, x, y), image, 256))
        << "channel " << k << " at " << cases[k].db << " dB, segment " << seg << (lit ? " lit" : " dim");
      const uint32_t drawn = At(s, x, y);
      // The strongest of red, green and blue, since segments may differ in colour. This holds the
      // picture to being visible, which the comparison with the blend alone does not.
      const int brightest = std::max({(drawn >> 16) & 255u, (drawn >> 8) & 255u, drawn & 255u});
      if (lit) EXPECT_GT(brightest, 120) << "a lit segment shows, channel " << k << " segment " << seg;
      else EXPECT_LT(brightest, 90) << "a dim segment stays dark, channel " << k << " segment " << seg;
      // The last of a segment's three rows must show the panel unchanged, or the segments would
      // run together.
      EXPECT_EQ(At(s, x, y + 2), Background(0, x, y + 2)) << "the transparent row between segments, channel " << k;
    }
  }
}

TEST_F(EditorRenderTest, ClipLightsDimAndLit)
{
  const LICE_MemBitmap* clip = Image(Gui(), kImgClip, 2);
  ASSERT_NE(clip, nullptr);
  Gui()->SetControlFromPlug(plug->mClipCtrls[1], 1.0);
  Gui()->SetControlFromPlug(plug->mClipCtrls[4], 1.0);
  const LICE_MemBitmap& s = Tick();
  Save("clip_lights");
  for (int k = 0; k < 6; ++k)
  {
    const bool lit = k == 1 || k == 4;
    for (int row = 0; row < 3; ++row)
    {
      const int x = 400 + 32 * k + 10, y = 71 + row;
      // Two frames of three rows each: rows 0 to 2 are the dim light and rows 3 to 5 the lit one.
      const uint32_t image = At(*clip, 10, row + (lit ? 3 : 0));
      EXPECT_EQ(At(s, x, y), LICE_BlendOver(Background(0, x, y), image, 256)) << "clip light " << k << " row " << row;
    }
    const uint32_t bar = At(s, 400 + 32 * k + 10, 71);
    // The lit bar covers the panel, so its red arrives unblended, while the dim one lets the panel
    // through.
    if (lit) EXPECT_EQ(bar >> 16 & 255u, At(*clip, 10, 3) >> 16 & 255u) << "lit: the full red of the image, light " << k;
    else EXPECT_LT(bar >> 16 & 255u, 80u) << "dim: barely red, light " << k;
  }
}

TEST_F(EditorRenderTest, HiddenOutputBoxesAreNeverDrawnNorHit)
{
  const LICE_MemBitmap* box = Image(Gui(), kImgValue, 1);
  ASSERT_NE(box, nullptr);
  Run(48000, Constant(0.5));  // the road writes every output box
  const LICE_MemBitmap& s = Repaint();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(At(s, x, y), Background(0, x, y)) << "the background, not a value box, at " << x << ", " << y;
  // Shows that the comparison above can fail: a value box drawn in that corner would differ from
  // the panel.
  EXPECT_NE(At(*box, 1, 8), Background(0, 1, 8)) << "a value box there would show";

  IRECT updated;
  Run(4800, Constant(0.25));
  // Writes changing values, from 0 to 0.861, straight into the controls, so the tick has fresh
  // writes to react to even if the audio had left them as they were.
  for (int j = 0; j < 13; ++j) Gui()->GetControl(plug->mOutCtrls[j])->SetValueFromPlug(0.123 * (j % 8));
  Gui()->OnTimerTick(&updated);
  EXPECT_FALSE(updated.Intersects(IRECT(0, 0, 64, 16))) << "their writes repaint nothing there";

  for (int j = 0; j < 13; ++j)
    EXPECT_EQ(Gui()->GetMouseControlIdx(10, 8), plug->mBackgroundCtrl) << "a press at 10, 8 reaches the background";
}

TEST_F(EditorRenderTest, ReadoutsAreRightAlignedAtTheTopOfTheirRectangles)
{
  const LICE_MemBitmap& s = Repaint();
  (void)s;
  Save("new_instance");
  // A new instance: "-inf" in every RMS readout and peak text, drawn exactly as the text alone.
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(Text(plug->mRmsTextCtrls[i]), "-inf");
    const IRECT r = *Control(plug->mRmsTextCtrls[i])->GetRECT();
    const IRECT row(r.L, r.T, r.R, r.T + 22);  // the overlapping rectangles all reach y 318
    // Builds the expected picture apart from the editor: the bare panel, then the one text drawn
    // by the same routine. Any leftover or second text in the editor shows up as a difference.
    LICE_MemBitmap alone(616, 320);
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 616; ++x) alone.Row(y)[x] = Background(0, x, y);
    ASSERT_TRUE(DrawITextOnSurface(&alone, *Control(plug->mRmsTextCtrls[i])->GetText(), "-inf", r,
                                   LICE_Rect{0, 0, 616, 320}))
      << "a font for the readouts";
    int differ = 0;
    for (int y = row.T; y < row.B; ++y)
      for (int x = row.L; x < row.R; ++x) differ += At(*Gui()->GetDrawBitmap(), x, y) != At(alone, x, y);
    EXPECT_EQ(differ, 0) << "readout " << i << " shows \"-inf\" and nothing else";

    // The comparison above would also pass if both were drawn in the wrong place, so the position
    // of the ink is measured on its own.
    const Ink ink = InkIn(row, 0);
    ASSERT_TRUE(ink.Any()) << "readout " << i << " has ink";
    // Three pixels are allowed for the blank margin a font may leave after the last letter.
    EXPECT_GE(ink.r, r.R - 3) << "readout " << i << ": right-aligned, ink ends at " << ink.r;
    EXPECT_LT(ink.r, r.R) << "readout " << i << ": inside its rectangle";
    EXPECT_GE(ink.t, r.T) << "readout " << i << ": no ink above the top";
    EXPECT_LE(ink.b, r.T + 18) << "readout " << i << ": one line of 18 pixels from the top";
  }
  for (int k = 0; k < 6; ++k)
  {
    EXPECT_EQ(Text(plug->mPeakTextCtrls[k]), "-inf");
    const IRECT r = *Control(plug->mPeakTextCtrls[k])->GetRECT();
    const Ink ink = InkIn(r, 0);
    ASSERT_TRUE(ink.Any()) << "peak text " << k;
    // The 1 turns the last inked column into an edge: ink over columns 406 to 425 has its centre
    // at 0.5 * (406 + 426) = 416.
    EXPECT_NEAR(0.5 * (ink.l + ink.r + 1), 0.5 * (r.L + r.R), 1.5) << "peak text " << k << " centred";
  }

  // A value written by the road moves the text; a longer text still ends at the right edge.
  Run(48000, Constant(0.9));
  Tick();
  Save("after_a_tone");
  const IRECT peak = *Control(plug->mRmsTextCtrls[3])->GetRECT();
  // 20 * log10(0.9) is -0.915, shown with one decimal.
  EXPECT_EQ(Text(plug->mRmsTextCtrls[3]), "-0.9");
  const Ink ink = InkIn(IRECT(peak.L, peak.T, peak.R, peak.T + 22), 0);
  EXPECT_GE(ink.r, peak.R - 3) << "right-aligned after the update";
}

TEST_F(EditorRenderTest, TheWindowBoxDrawsItsValueOverItsImage)
{
  const LICE_MemBitmap* box = Image(Gui(), kImgValue, 1);
  ASSERT_NE(box, nullptr);
  const IRECT r = *Control(19)->GetRECT();
  for (double ms : {300.0, 1000.0, 10.0})
  {
    SetParam(kRmsWindow, ms);
    const LICE_MemBitmap& s = Tick();
    LICE_MemBitmap expected(616, 320);
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 616; ++x) expected.Row(y)[x] = Background(0, x, y);
    // Image first and text second, as the control draws them; the other way round the image would
    // cover the digits.
    LICE_Blit(&expected, *box, r.L, r.T, 0, 0, 64, 16, 1.0f, LICE_Rect{0, 0, 616, 320});
    char text[16];
    std::snprintf(text, sizeof(text), "%.0f", ms);
    // The same inset of 2 and 1 pixels that the box's text entry uses.
    const IRECT textRect(r.L + 2, r.T + 1, r.R - 2, r.B - 1);
    ASSERT_TRUE(DrawITextOnSurface(&expected, *Control(19)->GetText(), text, textRect, LICE_Rect{0, 0, 616, 320}));
    int differ = 0;
    for (int y = r.T; y < r.B; ++y)
      for (int x = r.L; x < r.R; ++x) differ += At(s, x, y) != At(expected, x, y);
    EXPECT_EQ(differ, 0) << "the box shows \"" << text << "\" at size 12 over its image";
  }
}

TEST_F(EditorRenderTest, TwoInstancesDrawTheSamePixels)
{
  // The fonts and glyph caches are shared by the process; each instance draws on its own surface.
  TolvaneProbe other;
  other.HostSetSampleRate(48000.0);
  other.HostReset();
  Run(9600, Constant(0.3));
  double* in[6];
  double* out[6];
  for (int k = 0; k < 6; ++k)
  {
    in[k] = inputs[k].data();
    out[k] = outputs[k].data();
  }
  // 20 blocks of 480 give the same 9600 frames that Run sent in blocks of 512, so the pictures may
  // not depend on the block size. The fixture's buffers are free for this, as Run refills them on
  // each block.
  for (int n = 0; n < 9600; n += 480)
  {
    for (int k = 0; k < 6; ++k)
      for (int u = 0; u < 480; ++u) inputs[k][u] = k == 0 ? 0.3 : 0.0;
    other.HostProcess(in, out, 480);
  }
  // A copy and not a reference: if both instances drew on one surface, a reference would be
  // compared with itself and the test would pass.
  const LICE_MemBitmap mine = Repaint();
  other.GetGUI()->SetAllControlsDirty();
  other.GetGUI()->OnTimerTick(nullptr);
  EXPECT_EQ(other.GetGUI()->GetDrawBitmap()->pixels, mine.pixels) << "same signal, same settings, same picture";
}
