// Compares a PNG of the editor window (tolvane-host --screenshot) with the offscreen render of a new
// plug-in instance: exit 0 when every pixel is equal, 1 (saying where) when not.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "MakePlug.h"
#include "Tolvane.h"
#include "igraphics/IGraphics.h"
#include "lice/lice.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_screenshot_compare SHOT.png\n");
    // Exit code 2 keeps a wrong call apart from the 1 that stands for a failed comparison.
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  LICE_MemBitmap shot;
  if (bytes.empty() || !LICE_LoadPNGFromMemory(bytes.data(), static_cast<int>(bytes.size()), &shot)) {
    std::fprintf(stderr, "%s is no PNG\n", argv[1]);
    return 1;
  }
  Tolvane* plug = MakePlug();
  IGraphics* g = plug->GetGUI();
  // Marks the whole editor for drawing, so that the one timer tick below fills the bitmap that is
  // compared.
  g->SetAllControlsDirty();
  IRECT r;
  g->OnTimerTick(&r);
  const LICE_MemBitmap& s = *g->GetDrawBitmap();
  int status = 0;
  // The loop below uses one index for both bitmaps, which is valid only when their sizes agree.
  if (shot.w != s.w || shot.h != s.h) {
    std::fprintf(stderr, "the screenshot is %d x %d, the editor %d x %d\n", shot.w, shot.h, s.w, s.h);
    status = 1;
  } else {
    int differ = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const size_t i = static_cast<size_t>(y * s.w + x);
        // The mask leaves out the top byte, so only colour counts. The increment runs only for a
        // differing pixel: it counts each one and lets only the first be printed.
        if ((shot.pixels[i] & 0xFFFFFFu) != (s.pixels[i] & 0xFFFFFFu) && differ++ == 0)
          std::fprintf(stderr, "first difference at (%d, %d): screenshot 0x%06X, render 0x%06X\n", x, y,
                       shot.pixels[i] & 0xFFFFFFu, s.pixels[i] & 0xFFFFFFu);
      }
    std::printf("%d of %d pixels differ from the offscreen render\n", differ, s.w * s.h);
    status = differ == 0 ? 0 : 1;
  }
  static_cast<Steinberg::Vst::IComponent*>(plug)->release();
  return status;
}
