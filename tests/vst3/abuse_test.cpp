// The bundle under a host that does what the strictest validators do: block sizes that change every
// block, every common rate from 8 to 384 kHz, activation and processing switched on and off between
// blocks, and parameter values at, beyond and between their ends from both sides of the plug-in.
// Throughout the audio passes bit for bit and the measurement is the one an orderly host gets.
#include <cmath>
#include <limits>
#include <random>

#include "Vst3TestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace {

class AbuseTest : public PlugTest {
 protected:
  void Fresh(double rate, int maxBlock, bool use64) {
    mInst.reset();
    SetUp();
    mFrames = 0;
    Setup(rate, maxBlock, use64);
  }

  // Runs the signal through in blocks of the given sizes, used in turn (and again from the first);
  // before each block `between` may poke the plug-in.
  template <class Between>
  RunOutput RunInBlocks(const Signal& in, const std::vector<int>& sizes, Between between) {
    RunOutput r;
    const size_t channels = in.size();
    const int frames = static_cast<int>(in[0].size());
    r.audio.assign(channels, std::vector<double>(static_cast<size_t>(frames)));
    int largest = 1;
    for (int n : sizes) largest = std::max(largest, n);
    std::vector<std::vector<float>> in32(channels, std::vector<float>(static_cast<size_t>(largest)));
    std::vector<std::vector<float>> out32 = in32;
    std::vector<std::vector<double>> in64(channels, std::vector<double>(static_cast<size_t>(largest)));
    std::vector<std::vector<double>> out64 = in64;
    std::vector<void*> inPtrs(channels), outPtrs(channels);
    for (size_t c = 0; c < channels; ++c) {
      inPtrs[c] = mUse64 ? static_cast<void*>(in64[c].data()) : static_cast<void*>(in32[c].data());
      outPtrs[c] = mUse64 ? static_cast<void*>(out64[c].data()) : static_cast<void*>(out32[c].data());
    }
    size_t next = 0;
    for (int start = 0; start < frames;) {
      const int n = std::min(sizes[next++ % sizes.size()], frames - start);
      between(start);
      for (size_t c = 0; c < channels; ++c)
        for (int f = 0; f < n; ++f) {
          const double x = in[c][static_cast<size_t>(start + f)];
          if (mUse64) in64[c][static_cast<size_t>(f)] = x;
          else in32[c][static_cast<size_t>(f)] = static_cast<float>(x);
        }
      EXPECT_TRUE(mInst->Process(inPtrs.data(), outPtrs.data(), n, true)) << "block of " << n << " at frame " << start;
      for (const tolvane_host::OutputPoint& p : mInst->LastOutputPoints())
        r.points.push_back(Point{p.id, mFrames + p.offset, p.value});
      for (size_t c = 0; c < channels; ++c)
        for (int f = 0; f < n; ++f)
          r.audio[c][static_cast<size_t>(start + f)] = mUse64 ? out64[c][static_cast<size_t>(f)] : out32[c][static_cast<size_t>(f)];
      mFrames += n;
      start += n;
    }
    return r;
  }
  RunOutput RunInBlocks(const Signal& in, const std::vector<int>& sizes) {
    return RunInBlocks(in, sizes, [](int) {});
  }
};

// Sizes from 1 to 8192, each block its own, small ones frequent.
std::vector<int> RandomSizes(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    const int bits = static_cast<int>(rng() % 14);  // 2^0 .. 2^13
    sizes.push_back(1 + static_cast<int>(rng() % (1u << bits)) % 8192);
  }
  sizes.push_back(8192);
  sizes.push_back(1);
  return sizes;
}

TEST_F(AbuseTest, BlockSizeChangingEveryBlock) {
  const Signal in = ThroughFloat(Concat(Noise(2, 72000, 0.6, 17), Sine(2, 72000, 48000.0, 997.0, 0.8)));
  for (bool use64 : {false, true}) {
    for (bool ebu : {false, true}) {
      SCOPED_TRACE(std::string(use64 ? "64-bit" : "32-bit") + (ebu ? ", EBU R128" : ", RMS"));
      Fresh(48000.0, 512, use64);
      if (ebu) Change(kType, 1.0);
      const RunOutput reference = Run(in, 512);
      ASSERT_FALSE(reference.points.empty());
      Fresh(48000.0, 8192, use64);
      if (ebu) Change(kType, 1.0);
      const RunOutput varying = RunInBlocks(in, RandomSizes(use64 * 2 + ebu + 1, 400));
      EXPECT_EQ(varying.points, reference.points) << "blocks of 1 to 8192 frames, a new size each block, report as blocks of 512";
      EXPECT_EQ(varying.audio, in) << "and pass every sample unchanged";
    }
  }
}

TEST_F(AbuseTest, EveryRateFrom8To384Kilohertz) {
  for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                      192000.0, 352800.0, 384000.0}) {
    const int frames = static_cast<int>(2.0 * rate);
    const Signal in = ThroughFloat(Sine(2, frames, rate, 997.0, 0.5));
    for (bool ebu : {false, true}) {
      Fresh(rate, 4096, false);
      if (ebu) Change(kType, 1.0);
      const RunOutput out = RunInBlocks(in, {4096, 333, 1});
      EXPECT_EQ(out.audio, in) << rate << " Hz: the audio passes unchanged";
      if (!ebu) {
        // A sine of amplitude 0.5 on both channels: mean square 1/8 each, summed -6.0 dBFS;
        // normalised over -60..12. Its true peak is -6.0 dB, the interpolator overshooting a little
        // at the lowest rates.
        EXPECT_NEAR(out.Last(kOutRmsIL), (-6.0 + 60.0) / 72.0, 1e-6) << rate << " Hz: RMS IL of the sine";
        EXPECT_NEAR(out.Last(kOutRmsTPMax), (-5.85 + 60.0) / 72.0, 0.151 / 72.0) << rate << " Hz: true peak of the sine";
      } else {
        // -6.0 dB - 0.691 + the K-weighting's gain near 1 kHz (+0.7 dB, a little less at 8 kHz).
        EXPECT_NEAR(out.Last(kOutEbuIL), (-6.0 + 60.0) / 72.0, 0.25 / 72.0) << rate << " Hz: EBU integrated loudness";
        EXPECT_NEAR(out.Last(kOutEbuML), out.Last(kOutEbuIL), 0.15 / 72.0) << rate << " Hz: momentary = integrated on a steady tone";
      }
    }
  }
}

TEST_F(AbuseTest, ActivationAndProcessingSwitchedBetweenBlocks) {
  const Signal in = ThroughFloat(Noise(2, 96000, 0.5, 23));
  Fresh(48000.0, 256, false);
  const RunOutput reference = Run(in, 256);
  Fresh(48000.0, 256, false);
  IComponent* comp = mInst->Component();
  IAudioProcessor* proc = mInst->Processor();
  std::mt19937 rng(5);
  int calls = 0;
  const RunOutput switched = RunInBlocks(in, {256}, [&](int) {
    // Any order, repeated, and with the same set-up given again (as hosts do on a restart).
    for (int k = static_cast<int>(rng() % 4); k > 0; --k, ++calls) {
      switch (rng() % 5) {
        case 0: EXPECT_EQ(comp->setActive(rng() % 2), kResultOk); break;
        case 1: EXPECT_EQ(proc->setProcessing(rng() % 2), kResultOk); break;
        case 2: comp->setActive(false); comp->setActive(true); break;
        case 3: proc->setProcessing(true); proc->setProcessing(true); break;
        case 4: {
          ProcessSetup s = {kRealtime, kSample32, 256, 48000.0};
          EXPECT_EQ(proc->setupProcessing(s), kResultOk);
          break;
        }
      }
    }
  });
  EXPECT_GT(calls, 300) << "the switches were made";
  EXPECT_EQ(switched.points, reference.points) << "switching on and off at an unchanged rate (Sync off) keeps the measurement";
  EXPECT_EQ(switched.audio, in) << "and the audio";
}

TEST_F(AbuseTest, ParameterValuesAtBeyondAndBetweenTheEnds) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, 1.0, -0.0, -1e-300, 1.0 + 1e-12, -1.0, 2.0, 1e300, -inf, inf, nan, 0.5, 0.999999};
  const ParamID ids[] = {kType, kSync, kRmsChannelConfig, kRmsMeterMode, kRmsWindow, kEbuChannelConfig, kOutRmsIL,
                         kOutEbuLRA, kBypassId, kPresetId, 19, 26, 0x7FFFFFFF, kNoParamId};
  Fresh(48000.0, 480, false);
  IEditController* c = mInst->Controller();
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const Signal block = ThroughFloat(Sine(2, 480, 48000.0, 440.0, 0.7));
  String128 text = {};
  auto checkAll = [&](const char* how, ParamID id, double v) {
    for (ParamID p = 0; p < kNumParams; ++p) {
      const double n = c->getParamNormalized(p);
      ASSERT_TRUE(n >= 0.0 && n <= 1.0) << how << " " << id << " = " << v << ": parameter " << p << " reads " << n;
      ASSERT_EQ(c->getParamStringByValue(p, n, text), kResultOk) << "parameter " << p;
    }
    for (ParamID p : {kBypassId, kPresetId}) {
      const double n = c->getParamNormalized(p);
      ASSERT_TRUE(n >= 0.0 && n <= 1.0) << how << " " << id << " = " << v << ": parameter " << p << " reads " << n;
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (ParamID id : ids) {
      for (double v0 : values) {
        const double v = round == 0 ? v0 : unit(rng);
        // From the host's main thread, and with a block from the audio thread.
        c->setParamNormalized(id, v);
        checkAll("setParamNormalized", id, v);
        Change(id, v);
        const RunOutput out = Run(block, 480);
        ASSERT_EQ(out.audio, block) << "after " << id << " = " << v << ": the audio passes";
        for (const Point& p : out.points)
          ASSERT_TRUE(p.value >= 0.0 && p.value <= 1.0) << "after " << id << " = " << v << ": output " << p.id << " = " << p.value;
        checkAll("a block change of", id, v);
        // Conversions the host may ask with the same value.
        const double plain = c->normalizedParamToPlain(id, v);
        const double back = c->plainParamToNormalized(id, plain);
        if (id < kNumParams) {
          ASSERT_TRUE(std::isfinite(plain)) << id << " = " << v << " converts to the plain " << plain;
          ASSERT_TRUE(back >= 0.0 && back <= 1.0) << id << ": " << plain << " converts back to " << back;
        }
        c->getParamStringByValue(id, v, text);
      }
    }
  }
  // Still an orderly plug-in afterwards.
  c->setParamNormalized(kBypassId, 0.0);
  Change(kBypassId, 0.0);
  c->setParamNormalized(kPresetId, 1.0);
  c->setParamNormalized(kPresetId, 0.0);
  const RunOutput out = Run(ThroughFloat(Sine(2, 48000, 48000.0, 997.0, 0.5)), 480);
  EXPECT_NEAR(out.Last(kOutRmsIL), (-6.0 + 60.0) / 72.0, 1e-6) << "the Default preset measures the sine again";
}

}  // namespace
