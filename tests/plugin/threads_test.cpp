// The audio thread, the GUI thread and a host thread at once: blocks run while the editor reads every
// control and the user and the host change settings. Run under ThreadSanitizer this proves the
// hand-over and the setting changes are race-free; in any build it checks that no text tears.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "PluginHarness.h"
#include "igraphics/IControl.h"

namespace
{
  // Every text the road writes: "-inf", "---", or a number with one decimal (with a leading blank on
  // the peak texts). A torn text would mix two of them.
  bool IsWellFormedReadout(const char* s)
  {
    if (!std::strcmp(s, "-inf") || !std::strcmp(s, "---")) return true;
    if (*s == ' ') ++s;
    if (*s == '-') ++s;
    const char* digits = s;
    while (*s >= '0' && *s <= '9') ++s;
    if (s == digits || *s != '.') return false;
    ++s;
    return s[0] >= '0' && s[0] <= '9' && s[1] == '\0';
  }
}

TEST_F(PluginTest, ProcessingEditingAndDrawingAtOnceStayConsistent)
{
  StartAt(48000.0);
  std::atomic<bool> stop{false};
  std::atomic<int> tornTexts{0};  // texts or values that no writer wrote

  std::thread editor([&] {
    IGraphics* gui = plug->GetGUI();
    char text[64];
    while (!stop.load())
    {
      for (int i = 0; i < gui->GetNControls(); ++i)
      {
        IControl* c = gui->GetControl(i);
        const double v = c->GetValue();
        if (!(v >= 0.0 && v <= 1.0)) tornTexts++;
        (void)c->IsHidden();
        if (auto* t = dynamic_cast<ITextControl*>(c))
        {
          t->ReadTextForEditor(text, sizeof(text));
          // The version text is the only one the road never writes.
          if (i != gui->GetNControls() - 1 && !IsWellFormedReadout(text)) tornTexts++;
        }
      }
    }
  });

  std::thread user([&] {
    for (int n = 0; !stop.load(); ++n)
    {
      plug->SetParameterFromGUI(kType, (n / 7) % 2 ? 1.0 : 0.0);
      plug->SetParameterFromGUI(kRmsWindow, 0.1 * (n % 10));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  std::thread host([&] {
    for (int n = 0; !stop.load(); ++n)
    {
      plug->HostSetParam(kEbuChannelConfig, (n % 4) / 3.0);
      plug->HostSetParam(kSync, n % 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  // The audio thread: a loud tone on two channels, in blocks of 256 frames, for 2 s of audio.
  Signal tone = [](long n, int ch) { return ch < 2 ? 0.9 * std::sin(0.05 * static_cast<double>(n)) : 0.0; };
  Run(48000L * 2, tone, 256);

  stop.store(true);
  editor.join();
  user.join();
  host.join();
  EXPECT_EQ(tornTexts.load(), 0) << "the editor read a text or value that mixes two writes";
}
