// The nine editor images as the modules embed them: ids, sizes, frame layouts, the alpha rules of the LED
// strip and the clip light, the dB scale of the background, and that the generator reproduces them.

#include "lice/lice.h"

#if __has_include("igraphics/EmbeddedResources.h")
#include "igraphics/EmbeddedResources.h"
#endif

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// Checks the embedded images against a table of expected geometry and against rules for their
// pixels. Most tests go through LoadEmbedded, which looks up an id with FindEmbeddedResource and
// decodes the bytes with LICE_LoadPNGFromMemory; small helpers then read the 0xAARRGGBB pixels.
// Two tests compare raw file bytes instead: one sets the embedded data against the committed
// files, the other sets those files against a new run of the generator. The tests share constants
// but no mutable state, so their order does not matter.
const unsigned char* FindEmbeddedResource(int id, int* size);

namespace {

namespace fs = std::filesystem;

// Expected geometry of one image. The frames must multiply out to the full size along the axis
// that sideBySide selects: id 102 has 73 frames of width 32 in a row, 73 * 32 = 2336, while id 101
// stacks 2 frames of height 3 to reach 6.
struct ImageEntry {
  int id;
  const char* name;
  int w, h;
  int frames;
  bool sideBySide;
  int frameW, frameH;
  bool opaque;
};

// The LED strip has 73 frames for 72 segments because frame k lights k segments, and k = 0 needs a
// frame too. The table drives several tests, so a new image needs its row here, and the id limits
// written into the tests must follow.
constexpr ImageEntry kImages[] = {
    {100, "background.png", 616, 640, 2, false, 616, 320, true},
    {101, "led_clip.png", 32, 6, 2, false, 32, 3, false},
    {102, "led_meter_12-60db.png", 2336, 215, 73, true, 32, 215, false},
    {103, "selector_mode.png", 64, 32, 2, false, 64, 16, true},
    {104, "value.png", 64, 16, 1, false, 64, 16, true},
    {105, "selector_offon.png", 64, 32, 2, false, 64, 16, true},
    {106, "selector_chconf_rms.png", 64, 80, 5, false, 64, 16, true},
    {107, "selector_metermode_rms.png", 64, 32, 2, false, 64, 16, true},
    {108, "selector_chconf_ebu.png", 64, 64, 4, false, 64, 16, true},
};

// LED strip: 72 one-dB segments on a 3-pixel pitch (2 lit rows, 1 transparent), top segment (+12 dB) first.
constexpr int kSegments = 72, kPitch = 3, kLitAlpha = 186, kDimAlpha = 25;
// Where the editor places the meters: x 400 + 32k, y 74 to 289.
constexpr int kMeterX = 400, kMeterPitch = 32, kMeterTop = 74, kMeterBottom = 289;
// The background stacks two panels of this height, so panel * kPanelH turns a row within a panel
// into a row of the bitmap.
constexpr int kPanelH = 320;

// A file that cannot be opened gives an empty vector, not an error, so callers have to check for
// emptiness. Binary mode keeps the bytes free of newline translation.
std::vector<unsigned char> ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed load is
// therefore recorded but still returns a bitmap, so check its size before indexing pixels.
LICE_MemBitmap LoadEmbedded(int id) {
  int size = -1;
  const unsigned char* data = FindEmbeddedResource(id, &size);
  LICE_MemBitmap bm;
  EXPECT_NE(data, nullptr) << "image " << id << " should be embedded";
  if (data) {
    EXPECT_TRUE(LICE_LoadPNGFromMemory(data, size, &bm)) << "image " << id << " should decode";
  }
  return bm;
}

// The shift is on an unsigned value, so zeros come in from above and the top byte needs no mask.
int Alpha(uint32_t p) { return int(p >> 24); }
int Red(uint32_t p) { return int(p >> 16 & 0xff); }
int Green(uint32_t p) { return int(p >> 8 & 0xff); }
int Blue(uint32_t p) { return int(p & 0xff); }
// The weights add up to 1000, so a grey of level v has luma v. The division truncates: pure red
// gives 255 * 299 / 1000 = 76, which still passes the threshold of 70 in CountMarks.
int Luma(uint32_t p) { return (Red(p) * 299 + Green(p) * 587 + Blue(p) * 114) / 1000; }
// Pixels are row-major with no padding between rows. There is no bounds check, so x and y must lie
// inside the bitmap.
uint32_t At(const LICE_MemBitmap& bm, int x, int y) { return bm.pixels[size_t(y) * size_t(bm.w) + size_t(x)]; }

// Pixels clearly lighter than the dark artwork around them: text, ticks.
int CountMarks(const LICE_MemBitmap& bm, int l, int t, int r, int b) {
  // The right and bottom limits are exclusive, and each comparison adds 0 or 1.
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) n += Luma(At(bm, x, y)) > 70;
  return n;
}

// The columns [left, right) that the lit bar of row 0 covers in the first frame of an LED-style image.
void FindBar(const LICE_MemBitmap& bm, int y, int frameW, int* left, int* right) {
  *left = *right = -1;
  // The right limit moves on with each visible pixel, so gaps inside the bar count as part of it.
  // If the row is fully transparent both results stay -1, which reads as a bar of width 0.
  for (int x = 0; x < frameW; ++x)
    if (Alpha(At(bm, x, y)) > 0) {
      if (*left < 0) *left = x;
      *right = x + 1;
    }
}

TEST(EditorImages, EmbeddedBytesAreTheCommittedFiles) {
  for (const ImageEntry& s : kImages) {
    int size = -1;
    const unsigned char* data = FindEmbeddedResource(s.id, &size);
    // Has to be fatal, because the pointer is used below to build a vector.
    ASSERT_NE(data, nullptr) << s.name << " should be embedded as id " << s.id;
    const std::vector<unsigned char> file = ReadFile(fs::path(TOLVANE_IMAGE_DIR) / s.name);
    ASSERT_FALSE(file.empty()) << s.name << " should be committed under resources/img";
    // Vector equality compares the lengths as well as the bytes, so a wrong size from the lookup
    // fails here too.
    EXPECT_TRUE(std::vector<unsigned char>(data, data + size) == file) << "id " << s.id << " should hold " << s.name;
  }
}

TEST(EditorImages, UnknownIdsAreNotFound) {
  // 99 and 109 are the direct neighbours of the valid range 100 to 108.
  for (int id : {-1, 0, 99, 109, 1000}) {
    // Starts at a non-zero value so that the check for 0 proves the lookup wrote it.
    int size = 123;
    EXPECT_EQ(FindEmbeddedResource(id, &size), nullptr) << "id " << id << " is not an image";
    EXPECT_EQ(size, 0) << "id " << id << " reports size 0";
  }
  EXPECT_EQ(FindEmbeddedResource(99, nullptr), nullptr) << "a null size pointer is allowed";
}

TEST(EditorImages, SizesAndFrameLayouts) {
  for (const ImageEntry& s : kImages) {
    const LICE_MemBitmap bm = LoadEmbedded(s.id);
    EXPECT_EQ(bm.w, s.w) << s.name << ": width";
    EXPECT_EQ(bm.h, s.h) << s.name << ": height";
    // This line and the next test the table against itself: the frame layout has to give exactly
    // the listed image size.
    EXPECT_EQ(s.sideBySide ? s.frameW * s.frames : s.frameW, s.w) << s.name << ": frame width times layout";
    EXPECT_EQ(s.sideBySide ? s.frameH : s.frameH * s.frames, s.h) << s.name << ": frame height times layout";
    if (!s.opaque) continue;
    int translucent = 0;
    for (uint32_t p : bm.pixels) translucent += Alpha(p) != 255;
    EXPECT_EQ(translucent, 0) << s.name << " should be opaque";
  }
}

TEST(EditorImages, SelectorFramesShowDifferentNames) {
  for (const ImageEntry& s : kImages) {
    // Leaves out the background and the two LED images, whose ids are below 103, and value.png,
    // which has a single frame and nothing to compare.
    if (s.id < 103 || s.frames < 2) continue;
    const LICE_MemBitmap bm = LoadEmbedded(s.id);
    ASSERT_EQ(bm.h, s.h) << s.name;
    // The text count leaves a margin of 2 pixels on each side so that a frame's border is not
    // taken for text: frame 1 of a 16-pixel layout is searched in rows 18 to 29. The inner loop
    // then compares each pair once, which is 10 pairs for 5 frames.
    for (int a = 0; a < s.frames; ++a) {
      EXPECT_GT(CountMarks(bm, 2, a * s.frameH + 2, s.frameW - 2, (a + 1) * s.frameH - 2), 20)
          << s.name << ": frame " << a << " should carry a name";
      for (int b = a + 1; b < s.frames; ++b) {
        int differing = 0;
        for (int y = 0; y < s.frameH; ++y)
          for (int x = 0; x < s.frameW; ++x)
            differing += At(bm, x, a * s.frameH + y) != At(bm, x, b * s.frameH + y);
        EXPECT_GT(differing, 20) << s.name << ": frames " << a << " and " << b << " should differ";
      }
    }
  }
}

TEST(EditorImages, LedStripLightsTheLowestSegmentsOfEachFrame) {
  const LICE_MemBitmap bm = LoadEmbedded(102);
  ASSERT_EQ(bm.w, 2336);
  ASSERT_EQ(bm.h, 215);
  int barL, barR;
  // Frame 0 has no lit segment, but its dim ones have alpha 25, so the bar can still be measured
  // there.
  FindBar(bm, 0, 32, &barL, &barR);
  ASSERT_GE(barR - barL, 20) << "the segments should span most of the 32-pixel column";

  int mismatches = 0;
  std::string first;
  for (int k = 0; k <= kSegments; ++k)
    for (int y = 0; y < bm.h; ++y)
      for (int x = 0; x < 32; ++x) {
        // The height of 215 is 72 * 3 - 1, as the last segment has no transparent row after it. In
        // frame 1 the condition is seg >= 71, so just rows 213 and 214 are lit; frame 0 lights
        // nothing and frame 72 lights the whole strip.
        const int seg = y / kPitch;
        const bool inBar = y % kPitch != 2 && x >= barL && x < barR;
        const int expected = !inBar ? 0 : seg >= kSegments - k ? kLitAlpha : kDimAlpha;
        const int got = Alpha(At(bm, 32 * k + x, y));
        // The counter goes up on every mismatch, but the text is built for the first alone, so a
        // shifted strip gives one message and not thousands.
        if (got != expected && mismatches++ == 0)
          first = "frame " + std::to_string(k) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                  "): alpha " + std::to_string(got) + ", expected " + std::to_string(expected);
      }
  EXPECT_EQ(mismatches, 0) << "first mismatch: " << first;
}

TEST(EditorImages, LedSegmentColoursRedYellowGreenFromTheTop) {
  const LICE_MemBitmap bm = LoadEmbedded(102);
  ASSERT_EQ(bm.w, 2336);
  int barL, barR;
  FindBar(bm, 0, 32, &barL, &barR);
  const int x = (barL + barR) / 2;
  for (int seg = 0; seg < kSegments; ++seg) {
    // The first frame has every segment dim and the last has every segment lit, so these two
    // frames supply both states of a segment at the same spot.
    const uint32_t dim = At(bm, x, seg * kPitch), lit = At(bm, 32 * kSegments + x, seg * kPitch);
    EXPECT_EQ(dim & 0xffffff, lit & 0xffffff) << "segment " << seg << ": lit and dim differ only in alpha";
    const int r = Red(lit), g = Green(lit), b = Blue(lit);
    // Segments 0 to 11 lie above the 0 dB tick, which is on segment 12. Yellow covers segments 12
    // to 17, and green starts at segment 18, where the -6 dB tick is.
    if (seg < 12) {
      EXPECT_TRUE(r > 200 && g < 100 && b < 100) << "segment " << seg << " should be red, is " << r << "," << g
                                                 << "," << b;
    } else if (seg < 18) {
      EXPECT_TRUE(r > 200 && g > 180 && b < 100) << "segment " << seg << " should be yellow, is " << r << ","
                                                 << g << "," << b;
    } else {
      EXPECT_TRUE(r < 100 && g > 180) << "segment " << seg << " should be green, is " << r << "," << g << ","
                                      << b;
    }
  }
}

TEST(EditorImages, ClipLightIsARedBarOverATransparentRow) {
  const LICE_MemBitmap bm = LoadEmbedded(101), led = LoadEmbedded(102);
  ASSERT_EQ(bm.w, 32);
  ASSERT_EQ(bm.h, 6);
  int ledL, ledR, barL, barR;
  FindBar(led, 0, 32, &ledL, &ledR);
  FindBar(bm, 0, 32, &barL, &barR);
  EXPECT_EQ(barL, ledL) << "the clip bar lines up with the meter segments below it";
  EXPECT_EQ(barR, ledR) << "the clip bar lines up with the meter segments below it";
  for (int frame = 0; frame < 2; ++frame)
    for (int row = 0; row < 3; ++row)
      for (int x = 0; x < 32; ++x) {
        const uint32_t p = At(bm, x, 3 * frame + row);
        const bool inBar = row < 2 && x >= barL && x < barR;
        // Both frames leave row 2 transparent. Within the bar, frame 0 is the dim state at alpha
        // 25 and frame 1 the fully opaque one.
        const int expected = !inBar ? 0 : frame == 0 ? 25 : 255;
        EXPECT_EQ(Alpha(p), expected) << "frame " << frame << " (" << x << ", " << row << ")";
        if (inBar) {
          EXPECT_TRUE(Red(p) > 200 && Green(p) < 100) << "frame " << frame << " bar should be red";
        }
      }
}

// The rows of the dB scale: each tick on the lower lit row of its LED segment (segment 12 - dB), and the
// -60 dB tick, which has no segment, on the meter's lower edge.
int TickRow(int dB) { return dB == -60 ? kMeterBottom : kMeterTop + kPitch * (12 - dB) + 1; }

TEST(EditorImages, BackgroundScaleTicksLineUpWithTheLedSegments) {
  const LICE_MemBitmap bm = LoadEmbedded(100);
  ASSERT_EQ(bm.h, 2 * kPanelH);
  EXPECT_EQ(TickRow(12), 75) << "+12 dB tick row";
  EXPECT_EQ(TickRow(0), kMeterTop + 36 + 1) << "0 dB sits 36 pixels below the meter's top";
  // The general formula would give 74 + 3 * 72 + 1 = 291, which is below the meter, so TickRow
  // treats -60 dB as a special case at 74 + 215 = 289.
  EXPECT_EQ(TickRow(-60), 289) << "-60 dB tick row";

  std::set<int> expected;
  // Steps of 6 dB from +12 to -60 give 13 rows.
  for (int dB = 12; dB >= -60; dB -= 6) expected.insert(TickRow(dB));
  // Tick columns: just left of the first meter and just right of the last one's segments.
  for (int panel = 0; panel < 2; ++panel)
    for (int x : {kMeterX - 5, kMeterX + 5 * kMeterPitch + 32}) {
      // Comparing whole sets catches missing, shifted and extra ticks, and ticks more than one row
      // thick. The scan goes 3 rows past each end of the meter to find stray marks there.
      std::set<int> marked;
      for (int y = kMeterTop - 3; y < kMeterBottom + 3; ++y)
        if (Luma(At(bm, x, panel * kPanelH + y)) > 70) marked.insert(y);
      EXPECT_EQ(marked, expected) << "panel " << panel << ", tick column x " << x;
    }
}

TEST(EditorImages, BackgroundScaleIsLabelledEveryTwelveDb) {
  const LICE_MemBitmap bm = LoadEmbedded(100);
  ASSERT_EQ(bm.h, 2 * kPanelH);
  for (int panel = 0; panel < 2; ++panel)
    for (int dB = 12; dB >= -60; dB -= 6) {
      const int y = panel * kPanelH + TickRow(dB);
      // The search box spans columns 370 to 391 and so stops short of the tick column at 395;
      // otherwise the tick itself would count as a label.
      const int marks = CountMarks(bm, kMeterX - 30, y - 5, kMeterX - 8, y + 6);
      // Labels are expected at 12, 0, -12, -24, -36 and -48. The lower limit is needed because -60
      // is also a multiple of 12 but has no label.
      if (dB >= -48 && dB % 12 == 0)
        EXPECT_GT(marks, 5) << "panel " << panel << ": " << dB << " dB should be labelled";
      else
        EXPECT_EQ(marks, 0) << "panel " << panel << ": " << dB << " dB should have no label";
    }
}

TEST(EditorImages, BackgroundCaptionsSelectorsAndChannels) {
  const LICE_MemBitmap bm = LoadEmbedded(100);
  ASSERT_EQ(bm.h, 2 * kPanelH);
  const int selectorX[] = {13, 85, 157, 229, 301};
  for (int panel = 0; panel < 2; ++panel) {
    const int oy = panel * kPanelH;
    const int used = panel == 0 ? 5 : 3;  // the EBU panel has no meter mode or window setting
    for (int i = 0; i < 5; ++i) {
      // Searches the 12 rows from 23 to 34 of the panel, over the 64-pixel width of a selector
      // frame.
      const int marks = CountMarks(bm, selectorX[i], oy + 23, selectorX[i] + 64, oy + 35);
      if (i < used)
        EXPECT_GT(marks, 5) << "panel " << panel << ": selector at x " << selectorX[i] << " has a caption";
      else
        EXPECT_EQ(marks, 0) << "panel " << panel << ": nothing above the hidden control at x " << selectorX[i];
    }
    for (int k = 0; k < 6; ++k)
      EXPECT_GT(CountMarks(bm, kMeterX + kMeterPitch * k, oy + 54, kMeterX + kMeterPitch * (k + 1), oy + 70), 5)
          << "panel " << panel << ": channel " << k << " has a caption above its clip light";
    EXPECT_GT(CountMarks(bm, 0, oy, 200, oy + 22), 50) << "panel " << panel << " shows the product name";
  }
}

TEST(EditorImages, BackgroundValueBoxesSitBehindTheReadouts) {
  const LICE_MemBitmap bm = LoadEmbedded(100);
  ASSERT_EQ(bm.h, 2 * kPanelH);
  struct Panel {
    int count, top, height, pitch;
  };
  // Count, top, height and pitch of the boxes in each panel. Pitch less height leaves a gap of 6
  // rows in both, and the last boxes end before rows 302 and 286 of their panels.
  const Panel panels[] = {{6, 68, 34, 40}, {7, 68, 26, 32}};
  const int left = 298, right = 363, probe = 330;
  for (int panel = 0; panel < 2; ++panel) {
    const Panel& p = panels[panel];
    for (int i = 0; i < p.count; ++i) {
      const int top = panel * kPanelH + p.top + i * p.pitch, bottom = top + p.height, mid = (top + bottom) / 2;
      const std::string box = "panel " + std::to_string(panel) + " box " + std::to_string(i);
      // The top border supplies the reference colour. The other three borders must match it, and
      // the pixels just outside all four must differ, which fixes the box's position and size to
      // the pixel.
      const uint32_t edge = At(bm, probe, top);
      EXPECT_EQ(At(bm, probe, bottom - 1), edge) << box << ": bottom edge row " << bottom - 1;
      EXPECT_EQ(At(bm, left, mid), edge) << box << ": left edge column " << left;
      EXPECT_EQ(At(bm, right - 1, mid), edge) << box << ": right edge column " << right - 1;
      EXPECT_NE(At(bm, probe, top - 1), edge) << box << ": the box starts at row " << top;
      EXPECT_NE(At(bm, probe, bottom), edge) << box << ": the box ends before row " << bottom;
      EXPECT_NE(At(bm, left - 1, mid), edge) << box << ": the box starts at column " << left;
      EXPECT_NE(At(bm, right, mid), edge) << box << ": the box ends before column " << right;
      // White readout text must stand out: the box is dark where the text goes (x 303 to 357).
      int light = 0;
      // Skips 2 rows at the top and bottom to stay clear of the border. The limit of 40 is
      // stricter than the 70 used for finding marks.
      for (int y = top + 2; y < bottom - 2; ++y)
        for (int x = 303; x < 357; ++x) light += Luma(At(bm, x, y)) > 40;
      EXPECT_EQ(light, 0) << box << ": inside should be dark";
    }
  }
}

TEST(EditorImages, GeneratorReproducesTheCommittedFiles) {
  // The process id keeps test processes running at the same time out of each other's directory.
  // Ids get reused, so leftovers are removed before the generator runs.
  const fs::path dir = fs::temp_directory_path() / ("tolvane_images_" + std::to_string(getpid()));
  fs::remove_all(dir);
  // Both paths are quoted so that the shell keeps a path with spaces together as one argument.
  const std::string cmd = std::string("\"") + TOLVANE_MAKE_IMAGES + "\" \"" + dir.string() + "\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "the generator should run: " << cmd;
  for (const ImageEntry& s : kImages) {
    const std::vector<unsigned char> made = ReadFile(dir / s.name);
    // Needed beside the comparison below: two files that cannot be read both give empty vectors,
    // which would compare equal.
    EXPECT_FALSE(made.empty()) << s.name << " should be written";
    EXPECT_TRUE(made == ReadFile(fs::path(TOLVANE_IMAGE_DIR) / s.name))
        << s.name << " differs from the committed file: regenerate with tolvane_make_images resources/img";
  }
  fs::remove_all(dir);
}

}  // namespace
