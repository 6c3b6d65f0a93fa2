// Allocation failure at Init, injected through a replaced operator new: each loudness record either
// takes all of its new buffers or keeps all of its old ones (with their sizes), never throws, and
// stays usable; a record whose first Init failed measures nothing and touches no buffer. The frames
// after each failure run over whatever the record kept, so under AddressSanitizer a null, stale or
// too short buffer shows up, and LeakSanitizer catches a half-made set of buffers left behind.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "EbuMeter.h"
#include "TestAllocator.h"
#include "IntegratedLoudness.h"
#include "LoudnessRange.h"
#include "LoudnessWindow.h"
#include "RmsMeter.h"
#include "reference_loudness.h"

namespace
{
  using reference::MeanSquareOf;
  using tolvane_test::ScopedAllocationFailure;

  struct InitRun
  {
    bool threw = false;
    std::size_t failures = 0;
    std::size_t largestRequest = 0;
  };

  // Runs init while the allocations numbered [first, first + count) fail.
  InitRun RunFailing(std::size_t first, std::size_t count, const std::function<void()>& init)
  {
    InitRun run;
    {
      ScopedAllocationFailure fail(first, count);
      try
      {
        init();
      }
      catch (...)
      {
        run.threw = true;
      }
      run.failures = fail.Failures();
      run.largestRequest = fail.LargestRequest();
    }
    return run;
  }

  // For n = 0, 1, ...: a record from make(), init on it with allocation n alone failing, then
  // check(record, what), until an init meets no failure. Returns how many allocations were failed.
  template <class Record>
  std::size_t EachFailingAllocation(const std::function<std::unique_ptr<Record>()>& make,
                                    const std::function<void(Record&)>& init,
                                    const std::function<void(Record&, const std::string&)>& check)
  {
    for (std::size_t n = 0;; ++n)
    {
      std::unique_ptr<Record> record = make();
      const InitRun run = RunFailing(n, 1, [&] { init(*record); });
      if (run.failures == 0)
        return n;
      const std::string what = "allocation " + std::to_string(n) + " of Init failed";
      EXPECT_FALSE(run.threw) << what << ": Init never throws";
      check(*record, what);
    }
  }

  // Frames of y0 alone into the window; the 1-based frame of the first value, 0 if none came.
  int FirstValueFrame(LoudnessWindow& w, int frames, double y0)
  {
    int first = 0;
    for (int n = 1; n <= frames; ++n)
      if (w.AddSample(y0, 0, 0, 0, 0, 0, kEbu20Stereo) != 0 && first == 0)
        first = n;
    return first;
  }

  // A 1 kHz sine of amplitude 0.5 on channel 0: about -9.0 LUFS.
  void FeedSine(EbuMeter& m, double rate, double seconds)
  {
    const int frames = static_cast<int>(seconds * rate);
    for (int n = 0; n < frames; ++n)
    {
      const double x = 0.5 * std::sin(2.0 * M_PI * 1000.0 * n / rate);
      m.ProcessPeaks(x, 0, 0, 0, 0, 0, kEbu51Surround);
      m.ProcessSample(x, 0, 0, 0, 0, 0, kEbu51Surround, 1);
    }
  }
}

TEST(AllocationFailure, LoudnessWindowKeepsItsRing)
{
  using W = LoudnessWindow;
  const auto fresh = [] { return std::make_unique<W>(); };
  const auto running = [] {
    auto w = std::make_unique<W>();
    w->Init(400.0, 0.75, 48000.0);
    FirstValueFrame(*w, 5000, 0.5);
    return w;
  };
  const auto initAt96k = [](W& w) { w.Init(400.0, 0.75, 96000.0); };

  EachFailingAllocation<W>(fresh, initAt96k, [](W& w, const std::string& what) {
    EXPECT_EQ(w.mRing, nullptr) << what;
    EXPECT_EQ(w.mLength, 0) << what;
    EXPECT_EQ(FirstValueFrame(w, 40000, 1.0), 0) << what << ": no ring, no value";
    EXPECT_EQ(w.GetLoudness(), -144.0) << what;
    w.Init(400.0, 0.75, 96000.0);
    EXPECT_EQ(FirstValueFrame(w, 38400, 1.0), 38400) << what << ": a later Init brings the window";
  });

  const std::size_t points = EachFailingAllocation<W>(running, initAt96k, [](W& w, const std::string& what) {
    EXPECT_NE(w.mRing, nullptr) << what;
    EXPECT_EQ(w.mLength, 19200) << what << ": the 48 kHz window stays";
    EXPECT_EQ(w.mFull + w.mPos + w.mSinceLast, 0) << what << ": cleared as Init clears";
    EXPECT_EQ(w.mSum, 0.0) << what;
    EXPECT_EQ(FirstValueFrame(w, 19200, 1.0), 19200) << what << ": the kept ring runs";
    EXPECT_EQ(w.mMeanSquare, 1.0) << what;
  });
  EXPECT_GE(points, 1u) << "Init allocates the ring";

  // An absurd rate asks for no more than the capped ring, and fails without harm.
  W w;
  const InitRun run = RunFailing(0, ScopedAllocationFailure::kAll, [&] { w.Init(3000.0, 0.75, 1e300); });
  EXPECT_FALSE(run.threw);
  EXPECT_LE(run.largestRequest, sizeof(double) * static_cast<std::size_t>(W::kMaxLength))
      << "ring capped at " << W::kMaxLength << " frames";
}

TEST(AllocationFailure, IntegratedLoudnessKeepsItsBuffers)
{
  using R = IntegratedLoudness;
  const auto fresh = [] { return std::make_unique<R>(); };
  const auto running = [] {
    auto r = std::make_unique<R>();
    r->Init(50);
    for (int i = 0; i < 20; ++i)
      r->AddBlock(MeanSquareOf(-20.0));
    return r;
  };
  const auto init = [](R& r) { r.Init(1000); };

  EachFailingAllocation<R>(fresh, init, [](R& r, const std::string& what) {
    EXPECT_EQ(r.mBlocks, nullptr) << what;
    EXPECT_EQ(r.mBlockLoudness, nullptr) << what;
    EXPECT_EQ(r.mCapacity, 0) << what;
    for (int i = 0; i < 100; ++i)
      r.AddBlock(MeanSquareOf(-20.0));
    EXPECT_EQ(r.mCount, 0) << what << ": nothing is stored without a buffer";
    EXPECT_EQ(r.GetLoudness(), -141.0) << what;
  });

  const std::size_t points = EachFailingAllocation<R>(running, init, [](R& r, const std::string& what) {
    EXPECT_NE(r.mBlocks, nullptr) << what;
    EXPECT_NE(r.mBlockLoudness, nullptr) << what;
    EXPECT_EQ(r.mCapacity, 50) << what << ": the old capacity stays with the old buffers";
    EXPECT_EQ(r.mCount, 0) << what;
    EXPECT_EQ(r.GetLoudness(), -141.0) << what << ": cleared as Init clears";
    for (int i = 0; i < 120; ++i)
      r.AddBlock(MeanSquareOf(-30.0));
    EXPECT_EQ(r.mCount, 20) << what << ": restarts at 50 and 100";
    EXPECT_EQ(r.GetLoudness(), -30.0) << what;
  });
  EXPECT_GE(points, 1u) << "Init allocates the buffers";

  R r;
  const InitRun run = RunFailing(0, ScopedAllocationFailure::kAll, [&] { r.Init(INT_MAX); });
  EXPECT_FALSE(run.threw);
  EXPECT_LE(run.largestRequest, sizeof(double) * static_cast<std::size_t>(R::kMaxCapacity))
      << "capacity capped at " << R::kMaxCapacity << " blocks";
}

TEST(AllocationFailure, LoudnessRangeKeepsItsArrays)
{
  using R = LoudnessRange;
  const auto fresh = [] { return std::make_unique<R>(); };
  const auto running = [] {
    auto r = std::make_unique<R>();
    r->Init(5);
    for (int i = 0; i < 3; ++i)
      r->AddValue(MeanSquareOf(-20.0 - i));
    return r;
  };
  const auto init = [](R& r) { r.Init(100); };

  EachFailingAllocation<R>(fresh, init, [](R& r, const std::string& what) {
    EXPECT_EQ(r.mValues, nullptr) << what;
    EXPECT_EQ(r.mWork, nullptr) << what;
    EXPECT_EQ(r.mValueLoudness, nullptr) << what;
    EXPECT_EQ(r.mBegStack, nullptr) << what;
    EXPECT_EQ(r.mEndStack, nullptr) << what;
    EXPECT_EQ(r.mCapacity, 0) << what;
    for (int i = 0; i < 10; ++i)
      r.AddValue(MeanSquareOf(-20.0 - i));
    EXPECT_EQ(r.mCount, 0) << what << ": nothing is stored without arrays";
    EXPECT_EQ(r.GetRange(), 0.0) << what;
  });

  const std::size_t points = EachFailingAllocation<R>(running, init, [](R& r, const std::string& what) {
    EXPECT_NE(r.mValues, nullptr) << what;
    EXPECT_NE(r.mWork, nullptr) << what;
    EXPECT_NE(r.mValueLoudness, nullptr) << what;
    EXPECT_NE(r.mBegStack, nullptr) << what;
    EXPECT_NE(r.mEndStack, nullptr) << what;
    EXPECT_EQ(r.mCapacity, 5) << what << ": the old capacity stays with the old arrays";
    EXPECT_EQ(r.mCount, 0) << what;
    EXPECT_EQ(r.GetRange(), 0.0) << what << ": cleared as Init clears";
    r.AddValue(MeanSquareOf(-20.0));
    r.AddValue(MeanSquareOf(-25.0));
    EXPECT_EQ(r.GetRange(), 5.0) << what;
    for (int i = 0; i < 10; ++i)
      r.AddValue(MeanSquareOf(-20.0 - i));
    EXPECT_EQ(r.mCount, 2) << what << ": restarts at 5 and 10";
  });
  EXPECT_GE(points, 1u) << "Init allocates the arrays";

  R r;
  const InitRun run = RunFailing(0, ScopedAllocationFailure::kAll, [&] { r.Init(INT_MAX); });
  EXPECT_FALSE(run.threw);
  EXPECT_LE(run.largestRequest, sizeof(double) * static_cast<std::size_t>(R::kMaxCapacity))
      << "capacity capped at " << R::kMaxCapacity << " values";
}

// The whole EBU engine: whichever of its allocations fails, Init returns and the meter measures on
// (a record that kept its 48 kHz buffers measures over a shorter window, which a steady tone does
// not show); a meter whose first Init failed keeps its true peaks and reads no loudness.
TEST(AllocationFailure, EbuMeterMeasuresOnAfterAFailedInit)
{
  const auto fresh = [] { return std::make_unique<EbuMeter>(); };
  const auto running = [] {
    auto m = std::make_unique<EbuMeter>();
    m->Init(48000.0);
    FeedSine(*m, 48000.0, 0.5);
    return m;
  };
  const auto initAt96k = [](EbuMeter& m) { m.Init(96000.0); };

  const std::size_t points = EachFailingAllocation<EbuMeter>(running, initAt96k, [](EbuMeter& m, const std::string& what) {
    FeedSine(m, 96000.0, 3.2);
    EXPECT_NEAR(m.mMomentary.GetLoudness(), -9.0, 0.2) << what;
    EXPECT_NEAR(m.mShortTerm.GetLoudness(), -9.0, 0.2) << what;
    EXPECT_NEAR(m.mIntegrated.GetLoudness(), -9.0, 0.2) << what;
    EXPECT_NEAR(m.mLoudnessRange.GetRange(), 0.0, 0.2) << what;
    EXPECT_NEAR(m.GetTPMax(), -6.0, 0.1) << what;
  });
  EXPECT_GE(points, 4u) << "Init allocates the buffers of four records";

  auto m = fresh();
  const InitRun run = RunFailing(0, ScopedAllocationFailure::kAll, [&] { m->Init(48000.0); });
  EXPECT_FALSE(run.threw) << "every allocation failed: Init never throws";
  FeedSine(*m, 48000.0, 3.2);
  EXPECT_EQ(m->mMomentary.mFull + m->mShortTerm.mFull, 0) << "no window without a ring";
  EXPECT_EQ(m->mIntegrated.GetLoudness(), -141.0);
  EXPECT_EQ(m->mLoudnessRange.GetRange(), 0.0);
  EXPECT_NEAR(m->GetTPMax(), -6.0, 0.1) << "the true peaks need no buffer";
}

// The RMS engine: a failed ring allocation at a later Init keeps the old ring and its capacity, so
// the window (cut to that capacity) still measures; with no ring at all only the peaks run.
TEST(AllocationFailure, RmsMeterKeepsItsRingWhenANewOneCannotBeHad)
{
  const auto feed = [](RmsMeter& m, double rate, double seconds) {
    const long frames = static_cast<long>(rate * seconds);
    for (long n = 0; n < frames; ++n)
    {
      const double x = 0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(n) / rate);
      m.ProcessPeaks(x, x, 0.0, 0.0, 0.0, 0.0, kRmsStereo);
      m.ProcessSample(x, x, 0.0, 0.0, 0.0, 0.0, kRmsStereo);
    }
  };

  RmsMeter m;
  m.Init(10.0, 3000.0, 0.75, 48000.0);
  const InitRun later = RunFailing(0, ScopedAllocationFailure::kAll, [&] { m.Init(10.0, 3000.0, 0.75, 96000.0); });
  EXPECT_FALSE(later.threw);
  EXPECT_EQ(m.mCapacity, 144000) << "the 48 kHz ring stays";
  m.SetWindowMs(3000.0);
  EXPECT_LE(m.mLength, m.mCapacity) << "the window is cut to the ring it has";
  feed(m, 96000.0, 2.0);
  EXPECT_NEAR(m.GetML(), -6.0, 0.1) << "a 0.5 sine on two channels, window cut to 1.5 s";
  delete[] m.mRing;

  RmsMeter none;
  const InitRun first = RunFailing(0, ScopedAllocationFailure::kAll, [&] { none.Init(10.0, 3000.0, 0.75, 48000.0); });
  EXPECT_FALSE(first.threw);
  EXPECT_EQ(none.mCapacity, 0);
  none.SetWindowMs(300.0);
  feed(none, 48000.0, 0.5);
  EXPECT_EQ(none.GetML(), -144.0) << "no window without a ring";
  EXPECT_NEAR(none.GetPeakMax(), -6.0, 0.1) << "the peaks need no ring";
  delete[] none.mRing;
}
