// Ten seconds of three threads at once, as a host and a user drive the plug-in: the audio thread
// processes blocks of changing sizes; the host's main thread changes settings, recalls presets,
// saves the state and restores saved states; the GUI thread clicks every kind of control through
// the editor's event entry (menus chosen and dismissed, text entries committed with good and bad
// numbers, meter clicks), repaints on the editor's tick and reads every control. Under
// ThreadSanitizer this proves those paths free of data races; in every build it checks that the
// audio passes unchanged and that every readout, parameter and saved state seen meanwhile is sane.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PluginHarness.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphicsHeadless.h"
#include "igraphics/IGraphicsStructs.h"

namespace
{
  // "-inf", "---", or a number with one decimal (a leading blank on the peak texts).
  bool IsReadout(const char* s)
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

  constexpr auto kRunTime = std::chrono::seconds(10);
}

TEST_F(PluginTest, TenSecondsOfAudioHostAndEditorThreadsAtOnce)
{
  StartAt(48000.0);
  IGraphics* gui = plug->GetGUI();
  const int nControls = gui->GetNControls();
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0}, hostRounds{0}, clicks{0}, ticks{0}, repaints{0};
  // Each thread counts what it found wrong; the test reports them at the end (no assertion runs
  // off the main thread).
  std::atomic<long> badAudio{0}, badParams{0}, badStates{0}, badReadouts{0}, badValues{0};
  std::atomic<long> badReadoutControl{-1};

  std::thread audio([&] {
    std::mt19937 rng(1);
    std::vector<double> in[kChannels], out[kChannels];
    double* ins[kChannels];
    double* outs[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
      in[c].resize(4096);
      out[c].resize(4096);
      ins[c] = in[c].data();
      outs[c] = out[c].data();
    }
    long n = 0;
    while (!stop.load())
    {
      const int frames = 1 + static_cast<int>(rng() % 4096);
      const double amplitude = (blocks.load() / 50) % 3 == 0 ? 0.0 : 0.9;  // loud and silent stretches
      for (int c = 0; c < kChannels; ++c)
        for (int f = 0; f < frames; ++f) in[c][f] = amplitude * std::sin(0.031 * static_cast<double>(n + f) + c);
      plug->HostProcess(ins, outs, frames);
      for (int c = 0; c < kChannels; ++c)
        if (std::memcmp(in[c].data(), out[c].data(), sizeof(double) * frames) != 0) badAudio++;
      n += frames;
      blocks++;
    }
  });

  std::thread host([&] {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ByteChunk saved;
    while (!stop.load())
    {
      switch (rng() % 5)
      {
        case 0: plug->HostSetParam(static_cast<int>(rng() % kNumParams), unit(rng)); break;
        case 1: plug->RestorePreset(static_cast<int>(rng() % 3)); break;
        case 2:
        {
          ByteChunk state;
          if (!plug->HostGetState(&state) || state.Size() != 8 * kNumParams) badStates++;
          for (int i = 0; i < kNumParams && state.Size() == 8 * kNumParams; ++i)
          {
            double v;
            state.Get(&v, 8 * i);
            const IParam* p = plug->GetParam(i);
            if (!p || !(v >= p->GetMin() && v <= p->GetMax())) badStates++;
          }
          saved = state;
          break;
        }
        case 3:
          if (saved.Size() > 0 && !plug->HostSetState(&saved)) badStates++;
          break;
        case 4: plug->ClearReports(); break;
      }
      for (int i = 0; i < kNumParams; ++i)
      {
        const IParam* p = plug->GetParam(i);
        if (!p) continue;
        const double v = p->Value();
        if (!(v >= p->GetMin() && v <= p->GetMax())) badParams++;
      }
      hostRounds++;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::thread editor([&] {
    std::mt19937 rng(3);
    IGraphicsHeadless* headless = gui->GetHeadless();
    const char* typed[] = {"250", " 1000 ", "3000", "10", "abc", "", "1e999", "nan", "-5", "99999"};
    unsigned timeMs = 0;
    char text[ITextControl::kTextSlotSize];
    auto nextTick = std::chrono::steady_clock::now();
    while (!stop.load())
    {
      // A click (press and release) at the middle of a random control, now and then doubled.
      IControl* target = gui->GetControl(static_cast<int>(rng() % nControls));
      const IRECT* r = target->GetRECT();
      IEditorEvent e;
      e.x = (r->L + r->R) / 2;
      e.y = (r->T + r->B) / 2;
      e.button = rng() % 8 == 0 ? 3 : 1;
      headless->SetMenuChoice(static_cast<int>(rng() % 7) - 2);
      for (int k = rng() % 4 == 0 ? 2 : 1; k > 0; --k)
      {
        timeMs += 30 + rng() % 500;
        e.type = IEditorEvent::kPress;
        e.timeMs = timeMs;
        e.mod = IMouseMod(e.button == 1, e.button == 3);
        gui->OnEvent(e);
        e.type = IEditorEvent::kMotion;
        e.y += 3;
        gui->OnEvent(e);
        e.type = IEditorEvent::kRelease;
        e.mod = IMouseMod();
        gui->OnEvent(e);
        clicks++;
      }
      if (rng() % 5 == 0)
      {
        e.type = IEditorEvent::kWheel;
        e.wheel = static_cast<int>(rng() % 5) - 2;
        gui->OnEvent(e);
      }
      if (headless->EntryOpen())
      {
        if (rng() % 4 == 0) gui->CancelTextEntry();
        else gui->CommitTextEntry(typed[rng() % (sizeof(typed) / sizeof(typed[0]))]);
      }
      // The editor's timer, at its own pace, and now and then a full repaint (an expose).
      if (std::chrono::steady_clock::now() >= nextTick)
      {
        nextTick += std::chrono::milliseconds(1000 / gui->FPS());
        if (rng() % 10 == 0) gui->SetAllControlsDirty();
        IRECT updated;
        if (gui->OnTimerTick(&updated)) repaints++;
        ticks++;
      }
      for (int i = 0; i < nControls; ++i)
      {
        IControl* c = gui->GetControl(i);
        const double v = c->GetValue();
        if (!(v >= 0.0 && v <= 1.0)) badValues++;
        if (auto* t = dynamic_cast<ITextControl*>(c))
        {
          t->ReadTextForEditor(text, sizeof(text));
          // The version text ("V1.3 Build: ...") is the one text the road never writes.
          if (std::strncmp(text, "V1.3", 4) != 0 && !IsReadout(text))
          {
            badReadouts++;
            badReadoutControl = i;
          }
        }
      }
    }
  });

  std::this_thread::sleep_for(kRunTime);
  stop = true;
  audio.join();
  host.join();
  editor.join();

  std::printf("%ld blocks, %ld host rounds, %ld clicks, %ld ticks (%ld repaints)\n", blocks.load(), hostRounds.load(),
              clicks.load(), ticks.load(), repaints.load());
  EXPECT_GT(blocks.load(), 100) << "the audio thread ran";
  EXPECT_GT(hostRounds.load(), 100) << "the host thread ran";
  EXPECT_GT(clicks.load(), 100) << "the editor was clicked";
  EXPECT_GT(ticks.load(), 20) << "and repainted on its timer";
  EXPECT_GT(repaints.load(), 0) << "which drew something";
  EXPECT_EQ(badAudio.load(), 0) << "blocks whose audio did not pass unchanged";
  EXPECT_EQ(badParams.load(), 0) << "parameter values seen outside their range";
  EXPECT_EQ(badStates.load(), 0) << "saved states not whole or out of range, or refused on restore";
  EXPECT_EQ(badValues.load(), 0) << "control values seen outside 0 to 1";
  EXPECT_EQ(badReadouts.load(), 0) << "texts that are no readout, last at control " << badReadoutControl.load();
  for (const IPlugHeadless::HostReport& r : plug->GetReports())
    EXPECT_TRUE(r.mValue >= 0.0 && r.mValue <= 1.0) << "report of " << r.mIdx << " reads " << r.mValue;

  // Afterwards an orderly plug-in: the Default preset measures a tone as on a fresh instance.
  plug->RestorePreset(0);
  Run(48000, Sine(997.0, 0.5, 48000.0, 0), 512);
  EXPECT_EQ(ParamValue(kOutRmsPeakMax), -6.0) << "Peak Max of a sine of amplitude 0.5";
}
