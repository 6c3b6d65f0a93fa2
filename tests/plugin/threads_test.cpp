// The audio thread, the GUI thread and a host thread at once: blocks run while the editor draws and
// reads every control and the user and the host change settings. Run under ThreadSanitizer this
// proves the hand-over, the drawing and the setting changes are race-free; in any build it proves
// that every text the editor read or drew is one the road wrote whole, never a mix of two writes.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PluginHarness.h"
#include "igraphics/IControl.h"

namespace
{
  // Per control index: the distinct texts seen (empty sets for controls without text).
  using TextsByControl = std::vector<std::set<std::string>>;

  // Adds the text each text control was last given by the road (the writer's side of the slot).
  void AddLastWritten(IGraphics* gui, TextsByControl* texts)
  {
    for (int i = 0; i < gui->GetNControls(); ++i)
      if (auto* t = dynamic_cast<ITextControl*>(gui->GetControl(i))) (*texts)[i].insert(t->LastTextFromPlug());
  }
}

TEST_F(PluginTest, ProcessingEditingAndDrawingAtOnceStayConsistent)
{
  StartAt(48000.0);
  IGraphics* gui = plug->GetGUI();
  const int nControls = gui->GetNControls();
  TextsByControl written(nControls), read(nControls);
  AddLastWritten(gui, &written);  // the texts the controls were made with
  std::atomic<bool> stop{false};
  std::atomic<long> editorPasses{0};
  long ticksDrawn = 0;

  std::thread editor([&] {
    char text[ITextControl::kTextSlotSize];
    while (!stop.load())
    {
      // The editor's timer: whatever is dirty is drawn, taking the texts it shows from their slots.
      IRECT updated;
      if (gui->OnTimerTick(&updated)) ++ticksDrawn;
      for (int i = 0; i < nControls; ++i)
        if (auto* t = dynamic_cast<ITextControl*>(gui->GetControl(i)))
          if (t->GetDrawnText()[0]) read[i].insert(t->GetDrawnText());
      for (int i = 0; i < nControls; ++i)
      {
        IControl* c = gui->GetControl(i);
        // Values and visibility are atomics; reading them here lets ThreadSanitizer see the accesses.
        (void)c->GetValue();
        (void)c->IsHidden();
        if (auto* t = dynamic_cast<ITextControl*>(c))
        {
          t->ReadTextForEditor(text, sizeof(text));
          read[i].insert(text);
        }
      }
      editorPasses++;
    }
  });

  // Until the editor has begun and ended a whole pass over the controls after this call.
  auto awaitEditorPass = [&] {
    const long from = editorPasses.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editorPasses.load() < from + 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return editorPasses.load() >= from + 2;
  };
  ASSERT_TRUE(awaitEditorPass()) << "the editor thread reads";

  std::thread user([&] {
    for (int n = 0; !stop.load(); ++n)
    {
      plug->SetParameterFromGUI(kType, (n / 7) % 2 ? 1.0 : 0.0);
      plug->SetParameterFromGUI(kRmsWindow, 0.1 * (n % 10));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::thread host([&] {
    for (int n = 0; !stop.load(); ++n)
    {
      plug->HostSetParam(kEbuChannelConfig, (n % 4) / 3.0);
      plug->HostSetParam(kSync, n % 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // The audio thread: a tone on two channels whose level jumps every 25 ms, for 10 s of audio. A
  // block of 256 frames holds at most one hand-over (every 1200 frames at 48 kHz), which gives each
  // text at most once, so the texts left in the controls after each block are every text the road
  // wrote. After each block the editor reads every control once more while the next block runs.
  Signal tone = [](long n, int ch) {
    const unsigned step = static_cast<unsigned>(n / 1200) * 2654435761u;
    const double level = 0.02 + 0.96 * static_cast<double>(step >> 24) / 255.0;
    return ch < 2 ? level * std::sin(0.05 * static_cast<double>(n)) : 0.0;
  };
  bool editorKeptUp = true;
  for (int block = 0; block < 48000 * 10 / 256 && editorKeptUp; ++block)
  {
    RunBlock(256, tone);
    AddLastWritten(gui, &written);
    editorKeptUp = awaitEditorPass();
  }

  stop.store(true);
  editor.join();
  user.join();
  host.join();
  ASSERT_TRUE(editorKeptUp) << "the editor thread made a pass after every block";

  std::size_t distinct = 0;
  for (int i = 0; i < nControls; ++i)
  {
    distinct += written[i].size();
    for (const std::string& text : read[i])
      EXPECT_EQ(written[i].count(text), 1u) << "control " << i << ": the editor read or drew \"" << text
                                             << "\", a text the road never wrote (a torn hand-over)";
    for (const std::string& text : written[i])
      EXPECT_EQ(read[i].count(text), 1u) << "control " << i << ": the road wrote \"" << text
                                          << "\", which never reached the editor (a lost hand-over)";
  }
  EXPECT_GT(distinct, 100u) << "the road wrote new texts all the time while the editor read them";
  EXPECT_GT(ticksDrawn, 100) << "the editor drew all the time too";
}
