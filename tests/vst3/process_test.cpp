// Audio blocks through the built bundle: the output parameters' cadence and offsets, 32- and
// 64-bit processing, block sizes and rates, transport and bypass, hostile process calls, no
// allocation in process, and whole instance lifecycles.
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "MallocCounter.h"
#include "TestAllocator.h"
#include "Vst3TestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace {

// In these tests the two id lists are opposites: while one mode is measured, its ids must report
// and the other list's ids must stay quiet. An output missing from both lists goes unchecked here.
const ParamID kRmsOutputs[] = {kOutRmsIL, kOutRmsML, kOutRmsMLMax, kOutRmsPeakMax, kOutRmsTPMax, kOutRmsCrest};
const ParamID kEbuOutputs[] = {kOutEbuIL, kOutEbuML, kOutEbuMLMax, kOutEbuSL, kOutEbuSLMax, kOutEbuTPMax, kOutEbuLRA};

// Drops id and value but keeps the order and any duplicates, so comparing the result with
// EveryPeriod also catches a point that is reported twice or out of order.
std::vector<int64_t> Frames(const std::vector<Point>& points) {
  std::vector<int64_t> f;
  for (const Point& p : points) f.push_back(p.frame);
  return f;
}

// Lists the last frame of each full period, counted from 0. With period 2400 and total 48000 that
// is 2399, 4799 and so on up to 47999, 20 entries. A tail shorter than a period adds nothing. The
// period must be positive, or the loop never ends.
std::vector<int64_t> EveryPeriod(int64_t period, int64_t total) {
  std::vector<int64_t> f;
  for (int64_t t = period - 1; t < total; t += period) f.push_back(t);
  return f;
}

using OutputTest = PlugTest;

TEST_F(OutputTest, RmsOutputsEvery2400FramesAcrossBlocks) {
  Setup(48000.0, 512, false);
  // 2400 is no multiple of 512, so the points land at changing offsets. The first one, frame 2399,
  // is offset 351 of the fifth block (4 * 512 = 2048).
  const RunOutput out = Run(Sine(2, 48000, 48000.0, 1000.0, 0.25), 512);
  for (ParamID id : kRmsOutputs) {
    EXPECT_EQ(Frames(out.Of(id)), EveryPeriod(2400, 48000))
        << "output " << id << ": one point every 2400 frames (50 ms at 48 kHz), at its frame within the block";
    EXPECT_EQ(out.Last(id), Normalized(id)) << "the controller answers the last reported value of " << id;
  }
  for (ParamID id : kEbuOutputs) EXPECT_TRUE(out.Of(id).empty()) << "the other mode's output " << id << " is quiet";
  // Zeros reported at the right frames would satisfy the checks above, so this one requires a real
  // level.
  EXPECT_GT(out.Last(kOutRmsIL), 0.5) << "the sine was measured";
}

TEST_F(OutputTest, EbuOutputsInEbuMode) {
  Setup(48000.0, 480, true);
  // Selects the EBU mode before any audio runs, so no RMS point can come from an earlier block.
  Change(kType, 1.0);
  // Here the period is a multiple of the block size: five blocks of 480 make 2400 frames, so a
  // point belongs on the very last frame of a block (2399 = 4 * 480 + 479). An update pushed into
  // the following block would show.
  const RunOutput out = Run(Sine(2, 96000, 48000.0, 1000.0, 0.25), 480);
  for (ParamID id : kEbuOutputs)
    EXPECT_EQ(Frames(out.Of(id)), EveryPeriod(2400, 96000)) << "EBU output " << id;
  for (ParamID id : kRmsOutputs) EXPECT_TRUE(out.Of(id).empty()) << "RMS output " << id << " is quiet";
}

TEST_F(OutputTest, SameReportsForEveryBlockSize) {
  const Signal in = Noise(2, 24000, 0.4, 11);
  Setup(48000.0, 512, false);
  const RunOutput reference = Run(in, 512);
  // Two empty lists compare equal, so without this the loop below could pass with nothing
  // reported.
  ASSERT_FALSE(reference.points.empty());
  // The sizes cover different cases: with 1, a point can only sit at offset 0; 7 and 441 do not
  // divide 2400; the first block of 8192 must carry three updates, at 2399, 4799 and 7199.
  for (int block : {1, 7, 64, 441, 4096, 8192}) {
    // Each size needs a fresh instance, since measurements left over from the previous run would
    // change the values. The fixture's frame counter goes back to 0 as well, so that both runs
    // count from the same start.
    mInst.reset();
    SetUp();
    mFrames = 0;
    Setup(48000.0, block, false);
    const RunOutput out = Run(in, block);
    EXPECT_EQ(out.points, reference.points) << "blocks of " << block << " frames report as blocks of 512";
    // The noise is made in double precision but processed as 32-bit, so the expected audio is the
    // input rounded to float.
    EXPECT_EQ(out.audio, ThroughFloat(in)) << "blocks of " << block << ": the audio passes unchanged";
  }
}

TEST_F(OutputTest, BlocksLongerThanAnnouncedArePiecedTogether) {
  // Rounded to float first, because the reference runs in 64-bit and the second run in 32-bit.
  // Unrounded noise would give the two runs slightly different samples to measure.
  const Signal in = ThroughFloat(Noise(2, 30000, 0.4, 5));
  Setup(48000.0, 3000, true);
  const RunOutput reference = Run(in, 3000);
  mInst.reset();
  SetUp();
  mFrames = 0;
  Setup(48000.0, 64, false);  // announces 64, then sends 3000 at a time
  const RunOutput out = Run(in, 3000);
  // Frame 4799, for example, must come back as offset 1799 of the second 3000-frame block. An
  // offset counted from the start of an inner piece would give a different frame and fail here.
  EXPECT_EQ(out.points, reference.points) << "the pieces report at their frames within the host's block";
  EXPECT_EQ(out.audio, in) << "every piece passes unchanged";
}

TEST_F(OutputTest, ThirtyTwoAndSixtyFourBitAreBitIdentical) {
  // The float rounding makes every sample exact in both sizes, so audio and reports can be
  // compared for equality with no tolerance.
  const Signal in = ThroughFloat(Concat(Noise(2, 24000, 0.7, 2), Sine(2, 24000, 48000.0, 3000.0, 0.9)));
  Setup(48000.0, 512, false);
  Change(kType, 1.0);
  const RunOutput out32 = Run(in, 512);
  mInst.reset();
  SetUp();
  mFrames = 0;
  Setup(48000.0, 512, true);
  Change(kType, 1.0);
  const RunOutput out64 = Run(in, 512);
  EXPECT_EQ(out32.audio, in) << "32-bit audio passes bit for bit";
  EXPECT_EQ(out64.audio, in) << "64-bit audio passes bit for bit";
  ASSERT_FALSE(out64.points.empty());
  EXPECT_EQ(out32.points, out64.points) << "the same samples measure the same in both sample sizes";
}

TEST_F(OutputTest, AHugeBlockEndsWithTheNewestValues) {
  // 50 s at 8 kHz in one 64-bit block: 1000 updates of six outputs, more points than the wrapper
  // keeps for one block. The host must still get each output's newest value at its frame.
  const int frames = 400000;
  Setup(8000.0, frames, true);
  RawBlock b(2, frames, true, 2048);
  const Signal noise = Noise(2, frames, 0.5, 21);
  // The assignment replaces the vector's size along with its contents, so the noise must hold as
  // many samples as the block has frames. Only the 64-bit buffers are filled, since the block is a
  // 64-bit one.
  for (size_t c = 0; c < 2; ++c) b.mIn64[c] = noise[c];
  ASSERT_EQ(b.Process(mInst->Processor()), kResultOk);
  for (ParamID id : kRmsOutputs) {
    // The queue is looked up by id because the order in which outputs get their queues is not part
    // of what is tested.
    tolvane_host::ParamValueQueue* queue = nullptr;
    for (int q = 0; q < b.mOutChanges.getParameterCount(); ++q)
      if (b.mOutChanges.Queue(q)->getParameterId() == id) queue = b.mOutChanges.Queue(q);
    ASSERT_NE(queue, nullptr) << "output " << id << " is reported";
    ASSERT_GT(queue->getPointCount(), 0);
    const tolvane_host::ParamValueQueue::Point& last = queue->PointAt(queue->getPointCount() - 1);
    // 400000 frames are exactly 1000 periods of 400, so the final update falls on frame 399999. If
    // points were dropped from the end once the store was full, the last offset would be smaller.
    EXPECT_EQ(last.offset, frames - 1) << "output " << id << ": the last update (every 400 frames) is the block's last point";
    EXPECT_EQ(last.value, Normalized(id)) << "output " << id << ": the host's last point is the plug-in's newest value";
  }
}

TEST_F(OutputTest, PeriodFollowsTheSampleRate) {
  for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0}) {
    mInst.reset();
    SetUp();
    mFrames = 0;
    Setup(rate, 512, false);
    // The cast cuts off fractions: 11025 Hz gives 551.25, so 551 frames, and 22050 Hz gives
    // 1102.5, so 1102. The whole number then repeats without making up the fraction: at 11025 Hz
    // the points are at 550, 1101 and 1652.
    const int64_t period = static_cast<int64_t>(50.0 * 0.001 * rate);
    const int frames = static_cast<int>(period * 3);
    const RunOutput out = Run(Sine(2, frames, rate, 440.0, 0.5), 512);
    EXPECT_EQ(Frames(out.Of(kOutRmsIL)), EveryPeriod(period, frames)) << "at " << rate << " Hz";
  }
}

TEST_F(OutputTest, SyncFollowsTheTransport) {
  Setup();
  Change(kSync, 1.0);
  const RunOutput stopped = Run(Sine(2, 24000, 48000.0, 1000.0, 0.5), 512, false);
  EXPECT_EQ(stopped.Last(kOutRmsIL), 0.0) << "with Sync on and the transport stopped the RMS readouts stay";
  // The same instance and the same sine as before, with Sync still on, so only the transport flag
  // can account for the difference.
  const RunOutput playing = Run(Sine(2, 24000, 48000.0, 1000.0, 0.5), 512, true);
  EXPECT_GT(playing.Last(kOutRmsIL), 0.5) << "they move once the transport plays (kPlaying)";
}

TEST_F(OutputTest, BypassCopiesAndMeasuresNothing) {
  Setup();
  const Signal in = ThroughFloat(Noise(2, 9600, 0.5, 9));
  Change(kBypassId, 1.0);
  const RunOutput bypassed = Run(in, 512);
  EXPECT_EQ(bypassed.audio, in) << "bypassed audio passes unchanged";
  EXPECT_TRUE(bypassed.points.empty()) << "nothing is measured or reported while bypassed";
  Change(kBypassId, 0.0);
  // The same noise goes through again, so the returning reports come from bypass being off and not
  // from a different input.
  const RunOutput live = Run(in, 512);
  EXPECT_FALSE(live.points.empty()) << "reports resume after bypass";
}

// ---- Hostile process calls

class HostileTest : public PlugTest {};

TEST_F(HostileTest, ProcessBeforeSetupAndOnZeroOrNegativeFrames) {
  for (bool use64 : {false, true}) {
    for (int frames : {512, 4096}) {
      // No Setup call comes before this, so the instance has been told neither a sample rate nor a
      // block size.
      RawBlock b(2, frames, use64);
      b.FillInput(0.25);
      ASSERT_EQ(b.Process(mInst->Processor()), kResultOk) << "process before setupProcessing";
      // The last frame is read because a copy that stopped early would miss it. 0.25 is exact in
      // float and double, so one literal serves both sizes.
      EXPECT_EQ(use64 ? b.mOut64[1][static_cast<size_t>(frames - 1)] : b.mOut32[1][static_cast<size_t>(frames - 1)], 0.25)
          << (use64 ? "64" : "32") << "-bit, " << frames << " frames: passed through before set-up";
    }
  }
  RawBlock zero(2, 0, false);
  // VST3 hosts use blocks of zero frames to deliver parameter changes while no audio runs, so
  // returning early on an empty block must not skip the change list.
  zero.mInChanges.Add(kType, 0, 1.0);
  EXPECT_EQ(zero.Process(mInst->Processor()), kResultOk);
  EXPECT_EQ(Plain(kType), 1.0) << "a block of zero frames still applies its changes";
  EXPECT_EQ(zero.mOutChanges.getParameterCount(), 0) << "and reports nothing";
  RawBlock negative(2, 16, false);
  // The block is built with 16 real frames and only the count is spoiled afterwards, so the count
  // is the one thing wrong with it.
  negative.mData.numSamples = -5;
  EXPECT_EQ(negative.Process(mInst->Processor()), kResultOk) << "a negative frame count does nothing";
}

TEST_F(HostileTest, MissingBusesAndBuffers) {
  Setup();
  struct Case {
    const char* what;
    // Runs on a block that is already built and filled, and breaks one aspect of it. The lambdas
    // capture nothing, which is what lets them convert to a plain function pointer.
    void (*tamper)(RawBlock&);
    // False where the case takes away an output, and also in the last case, where the input is
    // intact and the audio should pass.
    bool outputZero;  // the output the host gave must read silence
  } cases[] = {
      {"no input bus", [](RawBlock& b) { b.mData.numInputs = 0; b.mData.inputs = nullptr; }, true},
      {"an input count without buses", [](RawBlock& b) { b.mData.inputs = nullptr; }, true},
      {"no output bus", [](RawBlock& b) { b.mData.numOutputs = 0; b.mData.outputs = nullptr; }, false},
      {"input bus without channel buffers", [](RawBlock& b) { b.mInBus.channelBuffers32 = nullptr; }, true},
      {"output bus without channel buffers", [](RawBlock& b) { b.mOutBus.channelBuffers32 = nullptr; }, false},
      {"input bus with no channels", [](RawBlock& b) { b.mInBus.numChannels = 0; }, true},
      {"a null input channel", [](RawBlock& b) { b.mInPtrs[0] = nullptr; b.mInPtrs[1] = nullptr; }, true},
      {"a null output channel", [](RawBlock& b) { b.mOutPtrs[0] = nullptr; }, false},
      {"no parameter lists or context",
       [](RawBlock& b) {
         b.mData.inputParameterChanges = nullptr;
         b.mData.outputParameterChanges = nullptr;
         b.mData.processContext = nullptr;
       },
       false},
  };
  // Clearing channelBuffers32 covers the 64-bit round too, because AudioBusBuffers keeps the 32-
  // and 64-bit pointers in one union.
  for (bool use64 : {false, true}) {
    for (const Case& k : cases) {
      RawBlock b(2, 4800, use64);
      b.FillInput(0.5);
      // Outputs start at 9.0 so that a buffer the plug-in never wrote cannot be mistaken for
      // silence.
      for (auto& ch : b.mOut32) std::fill(ch.begin(), ch.end(), 9.0f);
      for (auto& ch : b.mOut64) std::fill(ch.begin(), ch.end(), 9.0);
      k.tamper(b);
      EXPECT_EQ(b.Process(mInst->Processor()), kResultOk) << k.what;
      if (k.outputZero) {
        EXPECT_EQ(use64 ? b.mOut64[1][100] : b.mOut32[1][100], 0.0) << k.what << ": an output without input is silent";
      }
    }
  }
}

TEST_F(HostileTest, ChannelCountsOtherThanArranged) {
  Setup();
  for (bool use64 : {false, true}) {
    RawBlock one(1, 512, use64);  // arranged for six
    one.FillInput(0.125);
    ASSERT_EQ(one.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(use64 ? one.mOut64[0][511] : one.mOut32[0][511], 0.125) << "one channel of six passes";

    RawBlock eight(8, 512, use64);
    eight.FillInput(0.25);
    for (auto& ch : eight.mOut32) std::fill(ch.begin(), ch.end(), 9.0f);
    for (auto& ch : eight.mOut64) std::fill(ch.begin(), ch.end(), 9.0);
    ASSERT_EQ(eight.Process(mInst->Processor()), kResultOk);
    // Channels 0 to 5 must carry 0.25. Channels 6 and 7 must have been cleared, since they would
    // still read 9.0 if the plug-in had merely left them alone.
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(use64 ? eight.mOut64[static_cast<size_t>(c)][7] : eight.mOut32[static_cast<size_t>(c)][7], c < 6 ? 0.25 : 0.0)
          << "of eight channels, channel " << c << (c < 6 ? " passes" : " (beyond six) is silent");

    RawBlock wide(6, 512, use64);
    wide.FillInput(0.5);
    // Only the bus's channel count shrinks; the buffers of channels 2 to 5 still hold 0.5. Reading
    // past the count would therefore put 0.5 on channel 4 where silence is expected.
    wide.mInBus.numChannels = 2;
    ASSERT_EQ(wide.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(use64 ? wide.mOut64[1][3] : wide.mOut32[1][3], 0.5) << "2 in / 6 out: channel 1 passes";
    EXPECT_EQ(use64 ? wide.mOut64[4][3] : wide.mOut32[4][3], 0.0) << "2 in / 6 out: channel 4 is silent";

    RawBlock inPlace(2, 512, use64);
    inPlace.FillInput(0.75);
    // Both buses now use the same memory; the pointers share a union, so this works for 32-bit as
    // well. Clearing the output before reading the input would wipe the samples, and the check
    // below would find 0 in place of 0.75.
    inPlace.mOutBus.channelBuffers64 = inPlace.mInBus.channelBuffers64;
    ASSERT_EQ(inPlace.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(use64 ? inPlace.mIn64[1][200] : inPlace.mIn32[1][200], 0.75) << "shared in/out buffers are left as they were";
  }
}

TEST_F(HostileTest, SilenceFlagsClaimSilenceOnlyWhereThereIsSilence) {
  Setup();
  for (bool use64 : {false, true}) {
    const char* size = use64 ? "64-bit" : "32-bit";
    RawBlock eight(8, 512, use64);
    eight.FillInput(0.25);
    // Starts with all flags set, so a plug-in that never writes them fails. One bit stands for one
    // channel: 0xC0 is bits 6 and 7, the two channels beyond six.
    eight.mOutBus.silenceFlags = ~uint64_t(0);
    ASSERT_EQ(eight.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(eight.mOutBus.silenceFlags, 0xC0u)
        << size << ": the six measured channels carry audio; the two beyond six were silenced and say so";

    // Bypassed, the audio is the input's, and so is its silence.
    RawBlock bypassed(2, 512, use64);
    bypassed.FillInput(0.25);
    if (use64) std::fill(bypassed.mIn64[1].begin(), bypassed.mIn64[1].end(), 0.0);
    else std::fill(bypassed.mIn32[1].begin(), bypassed.mIn32[1].end(), 0.0f);
    // The input marks channel 1 silent, which is true as it was just zeroed, while the output
    // starts with a stale bit for channel 0. The flags must be replaced: merging them would give
    // 0x3 instead of 0x2.
    bypassed.mInBus.silenceFlags = 0x2;
    bypassed.mOutBus.silenceFlags = 0x1;
    bypassed.mInChanges.Add(kBypassId, 0, 1.0);
    ASSERT_EQ(bypassed.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(bypassed.mOutBus.silenceFlags, 0x2u) << size << ": bypassed, channel 1 passes the input's silence";
    // Channel 1 still holds zeros and its input flag is still set, yet no silence may be claimed
    // once processing resumes. Turning bypass off also matters for the 64-bit round, which uses
    // the same instance.
    bypassed.mInChanges.Add(kBypassId, 0, 0.0);
    ASSERT_EQ(bypassed.Process(mInst->Processor()), kResultOk);
    EXPECT_EQ(bypassed.mOutBus.silenceFlags, 0u) << size << ": processed channels are never claimed silent";
  }
}

TEST_F(HostileTest, SamplesThatAreNotNumbers) {
  Setup();
  for (bool use64 : {false, true}) {
    // The instance is not reset between values, so each block also meets whatever the earlier bad
    // samples left in the measurements.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
      RawBlock b(2, 4800, use64);
      b.FillInput(bad);
      ASSERT_EQ(b.Process(mInst->Processor()), kResultOk);
      const double out = use64 ? b.mOut64[0][10] : b.mOut32[0][10];
      const double in = use64 ? b.mIn64[0][10] : b.mIn32[0][10];
      // Compared as bytes because a NaN is never equal to itself, so EXPECT_EQ would fail even on
      // an exact copy.
      EXPECT_TRUE(std::memcmp(&out, &in, sizeof out) == 0) << "the sample " << bad << " passes as it came";
      for (int q = 0; q < b.mOutChanges.getParameterCount(); ++q) {
        auto* queue = b.mOutChanges.Queue(q);
        for (int k = 0; k < queue->getPointCount(); ++k) {
          const double v = queue->PointAt(k).value;
          // Both comparisons are false for a NaN, so this rejects NaN as well as values out of
          // range.
          EXPECT_TRUE(v >= 0.0 && v <= 1.0) << "output " << queue->getParameterId() << " after " << bad << " reads " << v;
        }
      }
    }
  }
}

TEST_F(HostileTest, OddSetups) {
  IAudioProcessor* p = mInst->Processor();
  // One struct is reused, and each bad field is put right before the next is spoiled, so every
  // refusal has a single cause.
  ProcessSetup s = {kRealtime, kSample32, 512, 0.0};
  EXPECT_EQ(p->setupProcessing(s), kInvalidArgument) << "a sample rate of 0";
  s.sampleRate = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(p->setupProcessing(s), kInvalidArgument) << "a sample rate that is no number";
  s.sampleRate = 48000.0;
  s.symbolicSampleSize = 9;
  EXPECT_NE(p->setupProcessing(s), kResultOk) << "an unknown sample size";
  s.symbolicSampleSize = kSample32;
  // The block below is 70000 frames, far longer than the first three announcements and far shorter
  // than the last. The announced size must limit neither how much is passed nor whether set-up
  // succeeds.
  for (int32 maxBlock : {0, -1, 1, 1 << 30}) {
    s.maxSamplesPerBlock = maxBlock;
    EXPECT_EQ(p->setupProcessing(s), kResultOk) << "largest block announced as " << maxBlock;
    RawBlock b(2, 70000, false);
    b.FillInput(0.5);
    ASSERT_EQ(b.Process(p), kResultOk);
    EXPECT_EQ(b.mOut32[1][69999], 0.5f) << "70000 frames after announcing " << maxBlock;
  }
  RawBlock unknown(2, 64, false);
  unknown.mData.symbolicSampleSize = 7;
  EXPECT_EQ(unknown.Process(p), kResultOk) << "an unknown sample size in process touches no buffer";
}

// ---- Allocation and lifecycle

TEST_F(PlugTest, ProcessAllocatesNothing) {
  {
    tolvane_test::ScopedAllocationCounter allocs;
    tolvane_test::ScopedMallocCounter calls;
    tolvane_host::PluginInstance probe(&mHost);
    std::string error;
    ASSERT_TRUE(probe.Create(Bundle(), PlugClass(), &error));
    ASSERT_GT(allocs.Count(), 0u) << "the counter sees the module's allocations (else this test proves nothing)";
    ASSERT_TRUE(tolvane_test::MallocCallsCounted()) << "this build counts the C allocator's calls";
    ASSERT_GT(calls.Count(), allocs.Count()) << "the C allocator's counter sees the module's calls, frees included";
  }
  for (bool use64 : {false, true}) {
    Setup(48000.0, 512, use64);
    RawBlock b(2, 512, use64);
    RawBlock longer(2, 3000, use64);
    b.FillInput(0.3);
    longer.FillInput(0.2);
    // Blocks are built and one is processed before the counters start, so construction and
    // first-call work are left out of the count.
    ASSERT_EQ(b.Process(mInst->Processor()), kResultOk);
    tolvane_test::ScopedAllocationCounter allocs;
    tolvane_test::ScopedMallocCounter calls;
    // 200 rounds run the 25-step pattern eight times. EBU mode lasts from step 3 to step 8, bypass
    // covers steps 17 and 18, and offsets 5 and 100 place changes inside a block. Adding a change
    // happens while counting, so the host's lists must not allocate either.
    for (int i = 0; i < 200; ++i) {
      switch (i % 25) {
        case 3: b.mInChanges.Add(kType, 5, 1.0); break;
        case 8: b.mInChanges.Add(kType, 0, 0.0); break;
        case 11: b.mInChanges.Add(kRmsWindow, 100, 0.7); break;
        case 14: b.mInChanges.Add(kPresetId, 0, 1.0); break;
        case 17: b.mInChanges.Add(kBypassId, 0, 1.0); break;
        case 19: b.mInChanges.Add(kBypassId, 0, 0.0); break;
        case 21: b.mInChanges.Add(kPresetId, 0, 0.0); break;
        default: break;
      }
      ASSERT_EQ(b.Process(mInst->Processor()), kResultOk);
      // Rounds 0, 50, 100 and 150 also send 3000 frames after only 512 were announced, so
      // oversized blocks fall under the same rule.
      if (i % 50 == 0) {
        ASSERT_EQ(longer.Process(mInst->Processor()), kResultOk);
      }
    }
    // Both counts are read before either check, so that anything the test framework allocates
    // while reporting the first is not counted in the second.
    const size_t newCalls = allocs.Count(), mallocCalls = calls.Count();
    EXPECT_EQ(newCalls, 0u) << (use64 ? "64" : "32")
                            << "-bit blocks with setting changes, preset recalls and bypass allocate nothing";
    EXPECT_EQ(mallocCalls, 0u) << (use64 ? "64" : "32")
                               << "-bit blocks: no call of malloc, calloc, realloc or free either, from any code";
  }
}

TEST(LifecycleTest, HundredCyclesLeaveNoReference) {
  tolvane_host::HostApplication host;
  tolvane_host::ComponentHandler handler;
  IPluginFactory* factory = Bundle().Factory();
  ASSERT_NE(factory, nullptr);
  // addRef returns the count after adding, so subtracting 1 gives the count before it. The release
  // on the next line restores that count.
  const uint32 factoryRefs = factory->addRef() - 1;
  factory->release();
  for (int cycle = 0; cycle < 100; ++cycle) {
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(PlugClass().cid, IComponent::iid, &obj), kResultOk);
    auto* comp = static_cast<IComponent*>(obj);
    IAudioProcessor* proc = nullptr;
    IEditController* ctrl = nullptr;
    // Each successful queryInterface adds a reference, so the object now has three to give back:
    // one from creation and two from these calls.
    ASSERT_EQ(comp->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&proc)), kResultOk);
    ASSERT_EQ(comp->queryInterface(IEditController::iid, reinterpret_cast<void**>(&ctrl)), kResultOk);
    // As Ardour: once per role.
    ASSERT_EQ(comp->initialize(&host), kResultOk);
    ASSERT_EQ(ctrl->initialize(&host), kResultOk);
    ctrl->setComponentHandler(&handler);
    ProcessSetup setup = {kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(proc->setupProcessing(setup), kResultOk);
    // Activation comes before processing starts, and the shutdown below undoes the two in reverse
    // order, as VST3 expects.
    comp->setActive(true);
    proc->setProcessing(true);
    RawBlock b(2, 256, false);
    ASSERT_EQ(b.Process(proc), kResultOk);
    proc->setProcessing(false);
    comp->setActive(false);
    // Two initialize calls need two terminate calls, whichever interface they come through.
    EXPECT_EQ(ctrl->terminate(), kResultOk);
    EXPECT_EQ(comp->terminate(), kResultOk);
    EXPECT_EQ(comp->terminate(), kResultFalse) << "a third terminate has nothing to end";
    // Checked while the object is still alive, so the host context and the handler must be dropped
    // by terminate and not merely by the destructor.
    EXPECT_EQ(host.ExtraRefs(), 0) << "cycle " << cycle << ": the host context is let go after the last terminate";
    EXPECT_EQ(handler.ExtraRefs(), 0) << "cycle " << cycle << ": the component handler is let go";
    // The component is released last so that its return value is the object's final count. A
    // reference kept anywhere inside would make it greater than 0.
    ctrl->release();
    proc->release();
    ASSERT_EQ(comp->release(), 0u) << "cycle " << cycle << ": the last release ends the object";
  }
  EXPECT_EQ(factory->addRef() - 1, factoryRefs) << "instances hold no factory reference";
  factory->release();
}

TEST_F(PlugTest, ControllerReadsWhileTheAudioThreadProcesses) {
  Setup(48000.0, 128, false);
  std::atomic<bool> done{false};
  // Change and Run work on the fixture's own state, such as its frame counter, so while this
  // thread runs the main thread keeps to the controller and calls neither.
  std::thread audio([&] {
    const Signal s = Noise(2, 128, 0.5, 4);
    // 2000 blocks with a recall at every 40th make 50 recalls, going round 0, 0.5 and 1.0: i = 40
    // sends 0.5, i = 80 sends 1.0 and i = 120 sends 0 again.
    for (int i = 0; i < 2000; ++i) {
      // Automation of Preset: the audio thread recalls presets now and then.
      if (i % 40 == 0) Change(kPresetId, (i / 40) % 3 * 0.5);
      Run(s, 128);
    }
    done = true;
  });
  IEditController* c = mInst->Controller();
  String128 text = {};
  while (!done) {
    for (ParamID id = 0; id < kNumParams; ++id) {
      const double v = c->getParamNormalized(id);
      ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << id << " reads " << v;
      c->getParamStringByValue(id, v, text);
    }
    const double preset = c->getParamNormalized(kPresetId);
    // The three values sent are exact in binary, so plain equality is enough. Anything else would
    // mean a read caught the parameter in between.
    ASSERT_TRUE(preset == 0.0 || preset == 0.5 || preset == 1.0) << "Preset reads " << preset;
    c->getParamStringByValue(kPresetId, preset, text);
    // Hosts hand output values and the current preset back meanwhile.
    c->setParamNormalized(kOutRmsIL, 0.5);
    // The audio thread may have recalled another preset since this value was read, so the
    // controller can be handed one that is already out of date.
    c->setParamNormalized(kPresetId, preset);
  }
  // The thread uses the fixture and the local flag by reference, so it must finish before the test
  // returns and they are destroyed.
  audio.join();
}

}  // namespace
