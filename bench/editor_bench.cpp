// The editor's drawing: a full repaint (window opened, buffer lost) and a typical tick of the 40 ms
// timer while audio runs (six LED meters, six clip lights, six peak texts and the readouts of the
// panel changed since the last tick), on the real layout and images. Times in microseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Tolvane.h"
#include "igraphics/IGraphics.h"

namespace
{
class Editor
{
public:
  explicit Editor(int mode)
  {
    mPlug = std::make_unique<Tolvane>(IPlugInstanceInfo());
    mPlug->HostSetSampleRate(48000.0);
    mPlug->HostReset();
    mPlug->HostSetParam(kType, mode);
    mPlug->HostSetParam(kRmsChannelConfig, 1.0);  // six channels measured: every meter moves
    mPlug->HostSetParam(kEbuChannelConfig, 1.0);
    std::vector<double> in[6], out[6];
    double* pin[6];
    double* pout[6];
    for (int k = 0; k < 6; ++k)
    {
      in[k].resize(4800);
      out[k].resize(4800);
      for (int n = 0; n < 4800; ++n) in[k][n] = 0.5 * std::sin(0.01 * n * (k + 1));
      pin[k] = in[k].data();
      pout[k] = out[k].data();
    }
    for (int i = 0; i < 20; ++i) mPlug->HostProcess(pin, pout, 4800);
    Gui()->SetAllControlsDirty();
    Gui()->OnTimerTick(nullptr);  // fonts and glyphs made
  }
  IGraphics* Gui() { return mPlug->GetGUI(); }

  // What the road writes every 25 ms, with values that change from one tick to the next.
  void WriteAsTheRoadDoes(int step)
  {
    const bool ebu = mPlug->GetParam(kType)->Int() == 1;
    char text[32];
    for (int k = 0; k < 6; ++k)
    {
      const double db = -30.0 + 10.0 * std::sin(0.3 * step + k);
      Gui()->SetControlFromPlug(34 + 3 * k, (db + 60.0) / 72.0);
      Gui()->SetControlFromPlug(36 + 3 * k, (step / 8 + k) % 2);
      std::snprintf(text, sizeof(text), " %.1f", db + 5.0);
      static_cast<ITextControl*>(Gui()->GetControl(35 + 3 * k))->SetTextFromPlug(text);
    }
    const int first = ebu ? 27 : 21, count = ebu ? 7 : 6;
    for (int i = 0; i < count; ++i)
    {
      std::snprintf(text, sizeof(text), "%.1f", -23.0 + 0.1 * ((step * 7 + i * 3) % 50));
      static_cast<ITextControl*>(Gui()->GetControl(first + i))->SetTextFromPlug(text);
    }
  }

private:
  std::unique_ptr<Tolvane> mPlug;
};

void BM_FullRepaint(benchmark::State& state)
{
  Editor editor(static_cast<int>(state.range(0)));
  IRECT updated;
  for (auto _ : state)
  {
    editor.Gui()->SetAllControlsDirty();
    benchmark::DoNotOptimize(editor.Gui()->OnTimerTick(&updated));
  }
  state.SetLabel(state.range(0) ? "EBU R128 panel" : "RMS panel");
}
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TypicalTick(benchmark::State& state)
{
  Editor editor(static_cast<int>(state.range(0)));
  IRECT updated;
  int step = 0;
  for (auto _ : state)
  {
    editor.WriteAsTheRoadDoes(++step);
    benchmark::DoNotOptimize(editor.Gui()->OnTimerTick(&updated));
  }
  state.SetLabel(state.range(0) ? "EBU R128 panel" : "RMS panel");
}
BENCHMARK(BM_TypicalTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
