/*
 * Drives a small plug-in through the headless host and checks channel layouts, presets, saved
 * state, locking, edits, block processing and the link to the editor. TestPlug overrides the
 * parameter, report and processing hooks to log what reaches it, and passes reports and audio on
 * to the base classes, so tests can read both its own event list and the host's record. A GUI edit
 * goes from the stored value to OnParamChange and then to the host report, while a host edit is
 * not reported back. Presets, state data and the expected vectors share the parameter index order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "TestAllocator.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "iplug/IPlugHeadless.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
using tolvane_test::ScopedAllocationCounter;
using Report = IPlugHeadless::HostReport;

// These values are parameter indices and also fix the order of the doubles in saved state and in
// the vectors the tests compare, {mode, window, level}. Reordering them changes all of those.
enum { kMode, kWindow, kLevel, kNumTestParams };
// Not zero, so it can be told from an offset cleared at the start of a block, and below 8, the
// smallest non-empty block used here.
constexpr int kLevelPublishFrame = 5;

// A small plug-in with the three parameter kinds the meter uses. It records every OnParamChange
// and host report in fixed arrays (no allocation) and, in each block, publishes kLevel once before
// and once after choosing an output frame offset.
class TestPlug : public IPlugHeadless
{
public:
  struct Event
  {
    enum EKind { kParamChange, kInform } mKind;
    int mIdx;
    double mValue;      // the parameter's value when the event happened
    double mNormalized; // the value reported, for kInform
  };

  // GetParam works in the body because the base constructor has already received kNumTestParams
  // and created the parameters. The preset slots start uninitialised, and tests that need presets
  // fill them.
  TestPlug(const char* channelIO = "1-1 2-2 4-4 5-5 6-6", int nPresets = 3)
    : IPlugHeadless(IPlugInstanceInfo(), kNumTestParams, channelIO, nPresets, "Test", "", "Maker", 0x10300,
                    0x54535435, 0x5453544D, 0, false, false, false, kNumTestParams, 0)
  {
    GetParam(kMode)->InitEnum("Type", 0, 2);
    GetParam(kMode)->SetDisplayText(0, "RMS");
    GetParam(kMode)->SetDisplayText(1, "EBU R128");
    GetParam(kWindow)->InitDouble("RMS Window", 300.0, 10.0, 3000.0, 1.0, "ms", 1.0);
    GetParam(kWindow)->SetShape(2.5);
    GetParam(kLevel)->InitDouble("OUT:RMS IL", -60.0, -60.0, 12.0, 0.1, "dBFS", 1.0);
  }

  // Logs the value the parameter holds at the time of the call, which lets tests show that callers
  // store first and notify afterwards. An index without a parameter is logged with 0.0 instead of
  // being dereferenced.
  void OnParamChange(int idx) override
  {
    IMutexLock lock(this);
    Push({Event::kParamChange, idx, GetParam(idx) ? GetParam(idx)->Value() : 0.0, 0.0});
    if (mCheckLockFromOtherThread)
    {
      std::thread other([this] {
        if (mMutex.TryEnter())
        {
          mLockWasFree = true;
          mMutex.Leave();
        }
      });
      other.join();
    }
  }

  // Takes no lock itself, so the probe sees whatever the caller holds. The base call at the end
  // puts the report into the host's record; without it GetReports would miss these entries.
  void InformHostOfParamChange(int idx, double normalized) override
  {
    Push({Event::kInform, idx, GetParam(idx) ? GetParam(idx)->Value() : 0.0, normalized});
    if (mCheckLockInInform)
    {
      // The probe needs a second thread: the mutex is reentrant, so TryEnter on a thread that
      // already owns it would succeed. The join makes sure the flag is written before the test
      // reads it.
      std::thread other([this] {
        mLockWasFreeInInform = mMutex.TryEnter();
        if (mLockWasFreeInInform) mMutex.Leave();
      });
      other.join();
    }
    IPlugHeadless::InformHostOfParamChange(idx, normalized);
  }

  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override
  {
    ++mBlocksMeasured;
    ITimeInfo t;
    GetTime(&t);
    mLastTime = t;
#if defined(__SSE__) || defined(__x86_64__)
    // Read inside the callback because the floating-point mode is changed for the block alone and
    // is back to the caller's when HostProcess returns.
    mCsrInBlock = _mm_getcsr();
    // 1e-310 lies below the smallest normal double, about 2.2e-308. The volatile variables force
    // the multiplication to happen at run time, under the mode set for the block, instead of being
    // folded into a constant.
    volatile double denormal = 1e-310;
    volatile double one = 1.0;
    mDenormalTimesOne = denormal * one;
#endif
    // Sent before this block picks an offset: if the 5 from the previous block survived, this
    // report would carry it.
    InformHostOfParamChange(kLevel, 0.25);
    SetOutputFrameOffset(kLevelPublishFrame);
    InformHostOfParamChange(kLevel, 0.5);
    IPlugBase::ProcessDoubleReplacing(inputs, outputs, nFrames);
  }

  // Once 64 events are stored, further ones are dropped, so logging never allocates on the audio
  // path. A test that counts events has to clear the log first if its set-up has logged any.
  void Push(const Event& e)
  {
    if (mNEvents < kMaxEvents) mEvents[mNEvents++] = e;
  }
  void ClearEvents() { mNEvents = 0; }

  static constexpr int kMaxEvents = 64;
  Event mEvents[kMaxEvents];
  int mNEvents = 0;
  int mBlocksMeasured = 0;
  ITimeInfo mLastTime;
  unsigned mCsrInBlock = 0;
  // Starts at -1.0 so that the expected 0.0 can come only from a block that ran.
  double mDenormalTimesOne = -1.0;
  bool mCheckLockFromOtherThread = false;
  bool mLockWasFree = false;
  bool mCheckLockInInform = false;
  bool mLockWasFreeInInform = false;
};

// Six channels of input and output, frames each.
struct Buffers
{
  // Entries 0 to 5 of data are inputs and 6 to 11 are outputs, which start at zero. The inputs are
  // ramps that differ by channel, so a mixed-up channel shows: channel 2, frame 3 holds 0.001 * 3
  // * 4 = 0.012.
  explicit Buffers(int frames) : data(12, std::vector<double>(frames))
  {
    for (int c = 0; c < 6; ++c)
      for (int i = 0; i < frames; ++i) data[c][i] = 0.001 * (c + 1) * (i + 1);
    // The pointers refer into data, so its inner vectors must not be resized, and a copied Buffers
    // would still point at the samples of the original.
    for (int c = 0; c < 6; ++c) in[c] = data[c].data(), out[c] = data[6 + c].data();
  }
  std::vector<std::vector<double>> data;
  double* in[6];
  double* out[6];
};

std::vector<double> Values(IPlugBase& plug)
{
  std::vector<double> v;
  for (int i = 0; i < plug.NParams(); ++i) v.push_back(plug.GetParam(i)->Value());
  return v;
}

TEST(PlugBase, ChannelIOListAndLegalPairs)
{
  TestPlug plug;
  EXPECT_EQ(plug.NChannelIO(), 5);
  EXPECT_EQ(plug.NInChannels(), 6) << "largest input count";
  EXPECT_EQ(plug.NOutChannels(), 6) << "largest output count";
  ASSERT_NE(plug.GetChannelIO(2), nullptr);
  EXPECT_EQ(plug.GetChannelIO(2)->mIn, 4);
  EXPECT_EQ(plug.GetChannelIO(5), nullptr) << "past the list";

  // -1 leaves its side open: -1 to 4 passes because the list has 4-4, and -1 to 3 fails because no
  // pair has 3 outputs. Counts are matched as pairs, so 2 in with 1 out fails although both counts
  // occur in the list.
  struct Case { int in, out; bool legal; } cases[] = {
    {1, 1, true}, {2, 2, true}, {4, 4, true}, {5, 5, true}, {6, 6, true}, {3, 3, false}, {2, 1, false},
    {0, 0, false}, {7, 7, false}, {-1, 4, true}, {4, -1, true}, {-1, 3, false}, {-1, -1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(plug.LegalIO(c.in, c.out), c.legal) << c.in << "-" << c.out;

  // The pair before the bad one is kept, and the well-formed 4-4 after it is not reached.
  TestPlug odd("2-2 x-1 4-4");
  EXPECT_EQ(odd.NChannelIO(), 1) << "parsing stops at a malformed pair";
  TestPlug none("");
  EXPECT_EQ(none.NInChannels(), 0);
  EXPECT_FALSE(none.LegalIO(-1, -1)) << "an empty list allows nothing";
}

TEST(PlugBase, IdentityAndInitialHostConfiguration)
{
  TestPlug plug;
  EXPECT_EQ(plug.GetEffectVersion(false), 0x10300);
  // Each hex byte becomes two decimal digits: 0x01, 0x03 and 0x00 give 1 * 10000 + 3 * 100 + 0.
  EXPECT_EQ(plug.GetEffectVersion(true), 10300) << "1.3.0 as decimal";
  EXPECT_STREQ(plug.GetEffectName(), "Test");
  EXPECT_STREQ(plug.GetMfrName(), "Maker");
  EXPECT_EQ(plug.GetUniqueID(), 0x54535435);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0) << "rate at construction";
  EXPECT_EQ(plug.GetBlockSize(), 1024) << "block size at construction";
  EXPECT_EQ(plug.GetParam(kNumTestParams), nullptr) << "index past the parameters";
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  EXPECT_EQ(plug.GetAPI(), kAPIHeadless);
  // Both bad rates go in before the good one, so it is the construction rate of 44100 that has to
  // outlast them.
  plug.HostSetSampleRate(std::numeric_limits<double>::quiet_NaN());
  plug.HostSetSampleRate(-48000.0);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0) << "a rate that is not positive and finite is ignored";
  plug.HostSetSampleRate(48000.0);
  EXPECT_EQ(plug.GetSampleRate(), 48000.0);
}

struct Presets : ::testing::Test
{
  TestPlug plug;
  void SetUp() override
  {
    plug.MakeDefaultPreset("Default", 1);
    // The 2 counts the index and value pairs that follow. The mode is passed as an int and the
    // window as a double, to suit the kind of each parameter. The level is not named, so its
    // current -60 is stored.
    plug.MakePresetFromNamedParams("RMS 300 ML", 2, kMode, 0, kWindow, 300.0);
    // A preset stores the current value of any parameter it doesn't name. Moving the window to
    // 1234 before the next preset, which names the mode alone, makes that capture visible; the
    // last line puts the live value back to 300.
    plug.GetParam(kWindow)->Set(1234.0);
    plug.MakePresetFromNamedParams("EBU R128", 1, kMode, 1);
    plug.GetParam(kWindow)->Set(300.0);
  }
};

TEST_F(Presets, SlotsFillInOrderAndExtraPresetsAreIgnored)
{
  ASSERT_EQ(plug.NPresets(), 3);
  EXPECT_STREQ(plug.GetPresetName(0), "Default");
  EXPECT_STREQ(plug.GetPresetName(1), "RMS 300 ML");
  EXPECT_STREQ(plug.GetPresetName(2), "EBU R128");
  // SetUp has used the three slots, so these calls find none free. The failed recall of "Fourth"
  // below shows that its name was not kept either.
  plug.MakePresetFromNamedParams("Fourth", 1, kMode, 1);
  plug.MakeDefaultPreset("Fifth");
  EXPECT_STREQ(plug.GetPresetName(2), "EBU R128") << "all slots in use: nothing changes";
  EXPECT_STREQ(plug.GetPresetName(3), "") << "no slot 3";
  EXPECT_FALSE(plug.RestorePreset(3));
  EXPECT_FALSE(plug.RestorePreset("Fourth"));

  TestPlug empty;
  EXPECT_FALSE(empty.RestorePreset(0)) << "an uninitialised slot cannot be recalled";
}

TEST_F(Presets, RecallRestoresNamedValuesAndCurrentValuesForTheRest)
{
  // Gives the level a value no preset holds, so the -60 after the recall must come from the
  // preset.
  plug.GetParam(kLevel)->Set(3.0);
  plug.ClearEvents();
  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(Values(plug), (std::vector<double>{1.0, 1234.0, -60.0}))
      << "enum named as int, unnamed window took the value current when the preset was made";
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);
  ASSERT_EQ(plug.mNEvents, kNumTestParams) << "a recall runs OnParamChange for every index";
  for (int i = 0; i < kNumTestParams; ++i) EXPECT_EQ(plug.mEvents[i].mIdx, i) << "in index order";

  ASSERT_TRUE(plug.RestorePreset("RMS 300 ML"));
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 300.0, -60.0})) << "named double read as double";
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 300.0, -60.0})) << "the defaults";
}

TEST(PresetValues, OutOfRangeAndNonFiniteNamedValuesRestoreClampedOrAsDefault)
{
  TestPlug plug("2-2", 2);
  plug.MakePresetFromNamedParams("wide", 2, kWindow, 5000.0, kLevel, -100.0);
  // The NaN window comes back as its default of 300, not its minimum of 10. That is how Set treats
  // NaN, unlike a normalised NaN, which maps to the bottom of the range.
  plug.MakePresetFromNamedParams("nan", 2, kWindow, std::numeric_limits<double>::quiet_NaN(), kMode, 7);
  ASSERT_TRUE(plug.RestorePreset("wide"));
  EXPECT_EQ(Values(plug), (std::vector<double>{0.0, 3000.0, -60.0})) << "clamped on recall";
  ASSERT_TRUE(plug.RestorePreset("nan"));
  EXPECT_EQ(Values(plug), (std::vector<double>{1.0, 300.0, -60.0})) << "NaN recalls the default, 7 clamps to 1";
}

TEST_F(Presets, RecallPushesValuesToTheEditor)
{
  IGraphics* pGraphics = new IGraphics(&plug, 100, 100);
  // The control is bound by parameter index, and the recall has to reach it without the test
  // asking for a redraw.
  const int mode = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kMode));
  plug.AttachGraphics(pGraphics);
  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(pGraphics->GetControl(mode)->GetValue(), 1.0) << "the mode control shows the recalled mode";
}

TEST(PlugState, SerializeWritesLittleEndianDoublesInIndexOrder)
{
  TestPlug plug;
  plug.GetParam(kMode)->Set(1);
  ByteChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(&chunk));
  ASSERT_EQ(chunk.Size(), 8 * kNumTestParams);
  const double expected[] = {1.0, 300.0, -60.0};
  unsigned char bytes[sizeof(expected)];
  for (int i = 0; i < kNumTestParams; ++i)
  {
    // The expected bytes are built by shifting, so the comparison holds whatever the byte order of
    // the machine. memcpy reads the bits of the double without breaking the aliasing rules.
    uint64_t bits;
    std::memcpy(&bits, &expected[i], 8);
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
  EXPECT_EQ(std::memcmp(chunk.GetBytes(), bytes, sizeof(bytes)), 0) << "8-byte little-endian doubles";
}

TEST(PlugState, UnserializeClampsRestoresDefaultsForNonFiniteAndCallsOnParamChangeForAll)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { const char* what; std::vector<double> stored; std::vector<double> restored; } cases[] = {
    {"round trip", {1.0, 1234.5, -3.2}, {1.0, 1234.5, -3.2}},
    {"above the range", {5.0, 5000.0, 100.0}, {1.0, 3000.0, 12.0}},
    {"below the range", {-1.0, 2.0, -100.0}, {0.0, 10.0, -60.0}},
    {"not finite", {nan, inf, -inf}, {0.0, 300.0, -60.0}},
    {"not rounded to the step", {0.6, 300.4, -1.234}, {0.6, 300.4, -1.234}},
  };
  for (const Case& c : cases)
  {
    TestPlug plug;
    // Mode and level are moved off their defaults, so in the non-finite row the expected 0.0 and
    // -60.0 can't be values left over from construction.
    plug.GetParam(kMode)->Set(1);
    plug.GetParam(kLevel)->Set(0.0);
    ByteChunk chunk;
    // An int of 4 bytes in front makes the parameter block start at 4. The answer must therefore
    // be a position in the chunk, 4 + 24 = 28, and not the length read.
    const int junk = 7;
    chunk.Put(&junk);
    for (double v : c.stored) chunk.Put(&v);
    plug.mCheckLockFromOtherThread = true;
    EXPECT_EQ(plug.UnserializeParams(&chunk, 4), 4 + 8 * kNumTestParams) << c.what << ": position after the last";
    EXPECT_EQ(Values(plug), c.restored) << c.what;
    ASSERT_EQ(plug.mNEvents, kNumTestParams) << c.what;
    for (int i = 0; i < kNumTestParams; ++i)
    {
      EXPECT_EQ(plug.mEvents[i].mIdx, i) << c.what << ": OnParamChange in index order";
      EXPECT_EQ(plug.mEvents[i].mValue, c.restored[i]) << c.what << ": every value stored before the first call";
    }
    EXPECT_FALSE(plug.mLockWasFree) << c.what << ": restore runs under the plug-in lock";
  }
}

TEST(PlugState, ShortDataAppliesWhatIsThereAndAnswersMinusOne)
{
  TestPlug plug;
  plug.GetParam(kLevel)->Set(-1.0);
  ByteChunk chunk;
  const double v[] = {1.0, 20.0};
  chunk.Put(&v[0]);
  chunk.Put(&v[1]);
  // The chunk now holds 8 + 8 + 3 = 19 bytes. The level would need bytes 16 to 23, so it keeps its
  // -1.0 while mode and window are applied.
  chunk.PutBytes("abc", 3);
  EXPECT_EQ(plug.UnserializeParams(&chunk, 0), -1) << "the data ran out";
  EXPECT_EQ(Values(plug), (std::vector<double>{1.0, 20.0, -1.0})) << "values wholly present are applied";
  EXPECT_EQ(plug.mNEvents, kNumTestParams) << "OnParamChange still runs for every index";

  ByteChunk empty;
  EXPECT_EQ(plug.UnserializeParams(&empty, 0), -1);
  EXPECT_EQ(plug.UnserializeParams(&chunk, -8), -1) << "negative start";
  EXPECT_EQ(plug.UnserializeParams(nullptr, 0), -1) << "no chunk";

  ByteChunk state;
  ASSERT_TRUE(plug.HostGetState(&state));
  EXPECT_EQ(state.Size(), 8 * kNumTestParams) << "the headless state is the parameter block";
  // One byte short of 24 leaves the last value incomplete.
  state.Resize(8 * kNumTestParams - 1);
  EXPECT_FALSE(plug.HostSetState(&state)) << "truncated state";
}

TEST(PlugLock, ReentrantOnOneThreadExclusiveAcrossThreads)
{
  TestPlug plug;
  // Makes the attempt on a new thread, since the reentrant mutex would let the owning thread in
  // again. get() waits for the answer, so a lock taken by the attempt is released before the test
  // goes on.
  auto otherThreadCanTake = [&plug] {
    return std::async(std::launch::async, [&plug] {
      if (!plug.mMutex.TryEnter()) return false;
      plug.mMutex.Leave();
      return true;
    }).get();
  };
  {
    IMutexLock outer(&plug);
    {
      IMutexLock inner(&plug);
      IMutexLock innermost(&plug.mMutex);
      EXPECT_FALSE(otherThreadCanTake()) << "held three times";
    }
    EXPECT_FALSE(otherThreadCanTake()) << "still held by the outer lock";
    // The destructor of outer still runs at the closing brace below, so the check after the block
    // covers a scope exit that follows an early release.
    outer.Destroy();
    EXPECT_TRUE(otherThreadCanTake()) << "released early by Destroy";
  }
  EXPECT_TRUE(otherThreadCanTake()) << "released on scope exit";
  // A lock on a null plug-in has to get through construction and destruction without a mutex. The
  // cast selects the plug-in overload, because a bare nullptr would fit the mutex pointer as well.
  IMutexLock none(static_cast<IPlugBase*>(nullptr));
}

TEST(PlugEdits, SetParameterFromGUIAppliesTheEditThenInformsTheHostOutsideTheLock)
{
  TestPlug plug;
  plug.mCheckLockInInform = true;
  plug.SetParameterFromGUI(kWindow, plug.GetParam(kWindow)->ToNormalizedParam(1000.0));
  ASSERT_EQ(plug.mNEvents, 2);
  EXPECT_EQ(plug.mEvents[0].mKind, TestPlug::Event::kParamChange) << "the plug-in applies the edit first";
  EXPECT_EQ(plug.mEvents[0].mIdx, kWindow);
  EXPECT_NEAR(plug.mEvents[0].mValue, 1000.0, 1e-9) << "the value is set before OnParamChange";
  EXPECT_EQ(plug.mEvents[1].mKind, TestPlug::Event::kInform) << "then the host hears";
  EXPECT_NEAR(plug.mEvents[1].mNormalized, plug.GetParam(kWindow)->GetNormalized(), 1e-15);
  EXPECT_TRUE(plug.mLockWasFreeInInform) << "the host is told with the plug-in lock released";

  plug.ClearEvents();
  // 0.7 rounds to mode 1, whose normalised position is 1.0. The host is sent that instead of the
  // raw 0.7, so both sides agree on the value.
  plug.SetParameterFromGUI(kMode, 0.7);
  ASSERT_EQ(plug.mNEvents, 2);
  EXPECT_EQ(plug.GetParam(kMode)->Value(), 1.0) << "enum rounded";
  EXPECT_EQ(plug.mEvents[1].mNormalized, 1.0) << "the host gets the parameter's normalised value";

  plug.ClearEvents();
  plug.SetParameterFromGUI(kNumTestParams, 0.5);
  plug.SetParameterFromGUI(-1, 0.5);
  EXPECT_EQ(plug.mNEvents, 0) << "an index without a parameter does nothing";
}

TEST(Headless, RecordsReportsWithFrameOffsetAndBlockNumber)
{
  TestPlug plug;
  Buffers b(64);
  // Begin comes before the first block and End after the second, with two reports from each block
  // between them: 1 + 2 * 2 + 1 = 6 entries. The pair of block blk sits at 1 + 2 * blk and 2 + 2 *
  // blk.
  plug.BeginInformHostOfParamChange(kWindow);
  plug.HostProcess(b.in, b.out, 64);
  plug.HostProcess(b.in, b.out, 64);
  plug.EndInformHostOfParamChange(kWindow);
  const std::vector<Report> r = plug.GetReports();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].mKind, IPlugHeadless::kReportBegin);
  EXPECT_EQ(r[0].mBlock, -1) << "outside a block";
  for (int blk = 0; blk < 2; ++blk)
  {
    const Report& first = r[1 + 2 * blk];
    const Report& second = r[2 + 2 * blk];
    EXPECT_EQ(first.mKind, IPlugHeadless::kReportPerform);
    EXPECT_EQ(first.mIdx, kLevel);
    EXPECT_EQ(first.mValue, 0.25);
    EXPECT_EQ(first.mFrameOffset, 0) << "offset cleared at the start of block " << blk;
    EXPECT_EQ(first.mBlock, blk);
    EXPECT_EQ(second.mFrameOffset, kLevelPublishFrame) << "block " << blk;
    EXPECT_EQ(second.mValue, 0.5);
    EXPECT_EQ(second.mBlock, blk);
  }
  EXPECT_EQ(r[5].mKind, IPlugHeadless::kReportEnd);
  EXPECT_EQ(plug.NBlocksProcessed(), 2);

  plug.ClearReports();
  EXPECT_EQ(plug.NReports(), 0);
  // Two blocks make four reports, so with room for three the second report of the last block is
  // dropped. ClearReports doesn't restart the block count: these are blocks 2 and 3, so entry 2
  // belongs to block 3.
  plug.SetReportCapacity(3);
  plug.HostProcess(b.in, b.out, 64);
  plug.HostProcess(b.in, b.out, 64);
  EXPECT_EQ(plug.NReports(), 3) << "the record keeps its capacity";
  EXPECT_EQ(plug.NDroppedReports(), 1) << "and drops the rest";
  EXPECT_EQ(plug.GetReport(2).mBlock, 3);
  EXPECT_EQ(plug.GetReport(3).mIdx, -1) << "past the record";
}

TEST(Headless, HostSetParamSetsPushesToTheEditorAndDoesNotReportBack)
{
  TestPlug plug;
  IGraphics* pGraphics = new IGraphics(&plug, 100, 100);
  const int c = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kMode));
  plug.AttachGraphics(pGraphics);
  plug.ClearEvents();
  // 0.9 rounds to mode 1. The single event counted below shows that the change does not bounce
  // back to its sender.
  plug.HostSetParam(kMode, 0.9);
  EXPECT_EQ(plug.GetParam(kMode)->Value(), 1.0);
  EXPECT_EQ(pGraphics->GetControl(c)->GetValue(), 1.0) << "the control follows the host";
  ASSERT_EQ(plug.mNEvents, 1);
  EXPECT_EQ(plug.mEvents[0].mKind, TestPlug::Event::kParamChange) << "a host change is not reported to the host";
  plug.HostSetParam(99, 0.5);
  EXPECT_EQ(plug.mNEvents, 1) << "unknown index ignored";
}

TEST(Headless, TransportReachesGetTimeOnlyInsideABlock)
{
  TestPlug plug;
  Buffers b(32);
  ITimeInfo outside;
  plug.GetTime(&outside);
  EXPECT_FALSE(outside.mTransportIsRunning);
  EXPECT_EQ(outside.mSamplePos, -1.0) << "defaults before any block";

  // A stopped block doesn't move the position: after these 32 frames the first running block still
  // reports 0, and the next one reports 32.
  plug.HostProcess(b.in, b.out, 32);
  EXPECT_FALSE(plug.mLastTime.mTransportIsRunning) << "stopped by default";
  plug.HostSetTransport(true);
  plug.HostProcess(b.in, b.out, 32);
  EXPECT_TRUE(plug.mLastTime.mTransportIsRunning);
  EXPECT_EQ(plug.mLastTime.mSamplePos, 0.0);
  plug.HostProcess(b.in, b.out, 32);
  EXPECT_EQ(plug.mLastTime.mSamplePos, 32.0) << "position advances while running";
  plug.HostSetTransport(false);
  plug.HostProcess(b.in, b.out, 32);
  EXPECT_FALSE(plug.mLastTime.mTransportIsRunning);

  plug.HostSetTransport(true);
  plug.HostProcess(b.in, b.out, 32);
  // Calls the processing entry directly, without the time info HostProcess supplies. The transport
  // was running in the block before, so the false expected here shows that time info is not
  // carried over.
  plug.ProcessBuffersFromHost(b.in, b.out, 32);
  EXPECT_FALSE(plug.mLastTime.mTransportIsRunning) << "a block without time info from the host sees defaults";
}

TEST(Headless, BypassCopiesAudioWithoutMeasuring)
{
  TestPlug plug;
  Buffers b(16);
  // A null input channel must give silence. The outputs are filled with 9.0 first, so both the
  // zeros and the copied samples have to be written by the bypassed block.
  b.in[3] = nullptr;
  for (int c = 0; c < 6; ++c) std::fill(b.data[6 + c].begin(), b.data[6 + c].end(), 9.0);
  plug.HostSetBypass(true);
  EXPECT_TRUE(plug.GetIsBypassed());
  plug.HostProcess(b.in, b.out, 16);
  EXPECT_EQ(plug.mBlocksMeasured, 0) << "nothing is measured while bypassed";
  for (int c = 0; c < 6; ++c)
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(b.out[c][i], c == 3 ? 0.0 : b.data[c][i]) << "channel " << c << " frame " << i;

  std::vector<double> inPlace = b.data[0];
  // Channel 0 uses one buffer for input and output, and the other five channels have neither, so
  // bypass has to cope with null pointers on both sides.
  double* same[6] = {b.data[0].data(), nullptr, nullptr, nullptr, nullptr, nullptr};
  plug.HostProcess(same, same, 16);
  EXPECT_EQ(b.data[0], inPlace) << "shared in/out buffer left as it is";

  plug.HostSetBypass(false);
  plug.HostProcess(b.in, b.out, 16);
  EXPECT_EQ(plug.mBlocksMeasured, 1);
  plug.HostProcess(b.in, b.out, 0);
  EXPECT_EQ(plug.mBlocksMeasured, 1) << "an empty block is not handed on";
}

#if defined(__SSE__) || defined(__x86_64__)
TEST(Headless, DenormalsFlushInsideABlockAndTheCallersModeReturns)
{
  constexpr unsigned kFtzDaz = 0x8040u;
  constexpr unsigned kStatusFlags = 0x3Fu;  // sticky exception flags, set by any denormal operand
  const unsigned saved = _mm_getcsr();
  TestPlug plug;
  Buffers b(8);
  // One caller has both bits clear and the other has FTZ set, so the restore can't pass by always
  // clearing or always setting the mode.
  for (unsigned callerMode : {saved & ~kFtzDaz, saved | 0x8000u})
  {
    _mm_setcsr(callerMode);
    plug.HostProcess(b.in, b.out, 8);
    const unsigned after = _mm_getcsr();
    // The test's own mode goes back before the expectations run, so they don't execute under the
    // mode being tried.
    _mm_setcsr(saved);
    EXPECT_EQ(after & ~kStatusFlags, callerMode & ~kStatusFlags) << "caller's mode restored";
    EXPECT_EQ(plug.mCsrInBlock & kFtzDaz, kFtzDaz) << "FTZ and DAZ set for the block";
    EXPECT_EQ(plug.mDenormalTimesOne, 0.0) << "a denormal input reads as zero in the block";
  }
  _mm_setcsr(saved);
}
#endif

TEST(PlugEditor, AttachGraphicsPushesNormalisedValuesAndSetsDefaults)
{
  TestPlug plug;
  IGraphics* pGraphics = new IGraphics(&plug, 100, 100);
  // Two controls share one parameter, so the push has to reach both and not stop at the first
  // match. The third is given no parameter index and must keep its negative default.
  const int w = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kWindow));
  const int w2 = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kWindow));
  const int free = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10)));
  plug.AttachGraphics(pGraphics);
  EXPECT_EQ(plug.GetGUI(), pGraphics);
  for (int c : {w, w2})
  {
    EXPECT_NEAR(pGraphics->GetControl(c)->GetValue(), 0.3933, 5e-5) << "control " << c;
    EXPECT_NEAR(pGraphics->GetControl(c)->GetDefaultValue(), 0.3933, 5e-5) << "default set by the first push";
  }
  EXPECT_LT(pGraphics->GetControl(free)->GetDefaultValue(), 0.0) << "unbound control untouched";

  // A later push changes the value alone: 3000 ms is the top of the range, position 1.0.
  plug.GetParam(kWindow)->Set(3000.0);
  plug.RedrawParamControls();
  EXPECT_EQ(pGraphics->GetControl(w)->GetValue(), 1.0);
  EXPECT_NEAR(pGraphics->GetControl(w)->GetDefaultValue(), 0.3933, 5e-5) << "the default stays";
}

TEST(AudioPaths, AllocateNothing)
{
  TestPlug plug;
  IGraphics* pGraphics = new IGraphics(&plug, 100, 100);
  const int c = pGraphics->AttachControl(new IControl(&plug, IRECT(0, 0, 10, 10), kLevel));
  plug.AttachGraphics(pGraphics);
  plug.HostSetTransport(true);
  Buffers b(256);
  ByteChunk state;
  // Reserving and serialising once before the counting starts leaves the chunk with room for the
  // 24-byte state.
  state.Reserve(1024);
  plug.SerializeParams(&state);

  // Set-up that may allocate has to stay above this line. The count is not reset between the
  // checks, so the first one to fail tells which group of calls allocated.
  ScopedAllocationCounter allocs;
  for (int i = 0; i < 8; ++i) plug.HostProcess(b.in, b.out, 256);
  EXPECT_EQ(allocs.Count(), 0u) << "blocks with reports and GetTime";
  plug.HostSetBypass(true);
  plug.HostProcess(b.in, b.out, 256);
  EXPECT_EQ(allocs.Count(), 0u) << "bypassed block";
  plug.GetParam(kLevel)->Set(std::numeric_limits<double>::quiet_NaN());
  plug.GetParam(kWindow)->SetNormalized(0.3);
  { IMutexLock a(&plug); IMutexLock b2(&plug); }
  EXPECT_EQ(allocs.Count(), 0u) << "IParam::Set and the lock";
  plug.SetParameterFromGUI(kLevel, 0.5);
  plug.HostSetParam(kMode, 1.0);
  pGraphics->SetControlFromPlug(c, 0.75);
  // -12.0 is a plain level, as the false says, unlike the normalised 0.75 in the line above.
  pGraphics->SetParameterFromPlug(kLevel, -12.0, false);
  EXPECT_EQ(allocs.Count(), 0u) << "edits and pushes to the editor";
  EXPECT_EQ(plug.UnserializeParams(&state, 0), state.Size());
  // Clear has to keep the capacity reserved earlier, or the next SerializeParams would allocate.
  state.Clear();
  plug.SerializeParams(&state);
  EXPECT_EQ(allocs.Count(), 0u) << "state into a chunk of sufficient capacity";
}
}  // namespace
