// Drives a Tolvane through the headless wrapper as a host would, and reads back its controls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Tolvane.h"
#include "igraphics/IGraphics.h"

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Tolvane with its fields and engines open to the tests.
class TolvaneProbe : public Tolvane
{
public:
  TolvaneProbe() : Tolvane(IPlugInstanceInfo()) {}

  using Tolvane::mBackgroundCtrl;
  using Tolvane::mClipCtrls;
  using Tolvane::mEbuChannelConfig;
  using Tolvane::mEbuTextCtrls;
  using Tolvane::mGUIPeriodSamples;
  using Tolvane::mLedCtrls;
  using Tolvane::mMode;
  using Tolvane::mOutCtrls;
  using Tolvane::mOutputPeriodSamples;
  using Tolvane::mPeakTextCtrls;
  using Tolvane::mRmsChannelConfig;
  using Tolvane::mRmsMeterMode;
  using Tolvane::mRmsTextCtrls;
  using Tolvane::mRmsWindowMs;
  using Tolvane::mSampleRate;
  using Tolvane::mSync;

  const RmsMeter& Rms() const { return *mRmsMeter; }
  const EbuMeter& Ebu() const { return *mEbuMeter; }
};

// A sample of channel ch at the frame's index since the harness started.
using Signal = std::function<double(long frame, int ch)>;

inline Signal Silence()
{
  return [](long, int) { return 0.0; };
}

// amplitude on the given channel, silence elsewhere.
inline Signal Constant(double amplitude, int channel = 0)
{
  return [=](long, int ch) { return ch == channel ? amplitude : 0.0; };
}

// A sine of the given frequency and amplitude on one channel.
inline Signal Sine(double hz, double amplitude, double sampleRate, int channel = 0)
{
  return [=](long n, int ch) {
    return ch == channel ? amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / sampleRate) : 0.0;
  };
}

// The amplitude whose level, through the engine's own conversion, is at least db dB.
inline double AmplitudeAtLeast(double db)
{
  double a = std::exp(db / level::kDbPerNeper);
  while (level::AmplitudeToDb(a) < db) a = std::nextafter(a, 2.0 * a);
  return a;
}

class PluginTest : public ::testing::Test
{
protected:
  static constexpr int kChannels = 6;

  void SetUp() override
  {
    plug = std::make_unique<TolvaneProbe>();
    for (int k = 0; k < kChannels; ++k)
    {
      inputs[k].assign(kMaxBlock, 0.0);
      outputs[k].assign(kMaxBlock, 0.0);
    }
  }

  // The host's set-up: a rate, then the reset.
  void StartAt(double sampleRate)
  {
    plug->HostSetSampleRate(sampleRate);
    plug->HostReset();
  }

  void SetParam(int idx, double plainValue)
  {
    plug->HostSetParam(idx, plug->GetParam(idx)->ToNormalizedParam(plainValue));
  }

  // Runs frames of the signal in blocks of blockSize frames; the frame count runs on across calls.
  void Run(long frames, const Signal& signal, int blockSize = 512)
  {
    while (frames > 0)
    {
      const int n = static_cast<int>(std::min<long>(frames, blockSize));
      RunBlock(n, signal);
      frames -= n;
    }
  }

  void RunBlock(int n, const Signal& signal)
  {
    ASSERT_LE(n, kMaxBlock);
    double* in[kChannels];
    double* out[kChannels];
    for (int k = 0; k < kChannels; ++k)
    {
      for (int u = 0; u < n; ++u) inputs[k][u] = signal(frame + u, k);
      in[k] = inputs[k].data();
      out[k] = outputs[k].data();
    }
    plug->HostProcess(in, out, n);
    frame += n;
  }

  IGraphics* Gui() const { return plug->GetGUI(); }
  IControl* Control(int idx) const { return Gui()->GetControl(idx); }
  double Value(int ctrlIdx) const { return Control(ctrlIdx)->GetValue(); }

  std::string Text(int ctrlIdx) const
  {
    auto* text = dynamic_cast<ITextControl*>(Control(ctrlIdx));
    if (!text) return "<no text control>";
    char buf[ITextControl::kTextSlotSize];
    text->ReadTextForEditor(buf, sizeof(buf));
    return buf;
  }

  double ParamValue(int idx) const { return plug->GetParam(idx)->Value(); }

  // The last value reported to the host for idx in the record, NAN when none.
  double LastReport(int idx, IPlugHeadless::HostReport* pReport = nullptr)
  {
    double value = NAN;
    for (const auto& r : plug->GetReports())
      if (r.mKind == IPlugHeadless::kReportPerform && r.mIdx == idx)
      {
        value = r.mValue;
        if (pReport) *pReport = r;
      }
    return value;
  }

  static constexpr int kMaxBlock = 8192;
  std::unique_ptr<TolvaneProbe> plug;
  std::vector<double> inputs[kChannels];
  std::vector<double> outputs[kChannels];
  long frame = 0;
};
