// Allocation failure while the plug-in is made: whatever fails, the constructor either completes or
// throws std::bad_alloc, and a constructor that throws leaves nothing allocated behind. Allocation
// failure while the host sets the plug-in up for a new rate: Reset never lets an exception reach
// the host, and the instance meters on in both modes with whatever buffers its engines kept (run
// under AddressSanitizer, a null or too short buffer shows up here, and a leak at exit).
#include <new>
#include <string>

#include "TestAllocator.h"
#include "PluginHarness.h"

using tolvane_test::ScopedAllocationFailure;

TEST(ConstructionTest, EachFailedAllocationLeavesNothingBehind)
{
  // A first instance fills whatever the process keeps once (locale, caches), so that only the
  // instance's own blocks are counted below.
  delete new TolvaneProbe();
  std::size_t throws = 0;
  for (std::size_t n = 0;; ++n)
  {
    const std::ptrdiff_t liveBefore = tolvane_test::ThreadLiveAllocationCount();
    bool threw = false;
    std::size_t failures = 0;
    {
      ScopedAllocationFailure fail(n, 1);
      try
      {
        delete new TolvaneProbe();
      }
      catch (const std::bad_alloc&)
      {
        threw = true;
      }
      failures = fail.Failures();
    }
    const std::ptrdiff_t leaked = tolvane_test::ThreadLiveAllocationCount() - liveBefore;
    if (failures == 0)
    {
      EXPECT_GT(n, 100u) << "the constructor allocates its editor, controls and images";
      break;
    }
    throws += threw;
    ASSERT_EQ(leaked, 0) << "allocation " << n << " of the constructor failed"
                         << (threw ? " and it threw" : " and it completed") << ": blocks left behind";
  }
  EXPECT_GT(throws, 0u) << "some failures reach the caller as std::bad_alloc";
}

class AllocationFailureTest : public PluginTest
{
};

TEST_F(AllocationFailureTest, ResetAtANewRateSurvivesEachFailedAllocation)
{
  for (std::size_t n = 0;; ++n)
  {
    SetUp();
    frame = 0;
    Run(4410, Constant(0.5));
    plug->HostSetSampleRate(48000.0);
    bool threw = false;
    std::size_t failures = 0;
    {
      ScopedAllocationFailure fail(n, 1);
      try
      {
        plug->HostReset();
      }
      catch (...)
      {
        threw = true;
      }
      failures = fail.Failures();
    }
    if (failures == 0)
    {
      EXPECT_GE(n, 2u) << "the set-up allocates the buffers of both engines";
      break;
    }
    const std::string what = "allocation " + std::to_string(n) + " of the set-up failed";
    EXPECT_FALSE(threw) << what << ": no exception reaches the host";
    EXPECT_EQ(plug->mSampleRate, 48000.0) << what;

    const Signal tone = Sine(997.0, 0.5, 48000.0);
    Run(48000, tone);
    EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << what << ": the RMS mode's meters run on";
    SetParam(kType, kModeEbu);
    Run(4 * 48000, tone);
    // Whichever loudness record kept its 44.1 kHz buffers measures a steady tone all the same.
    EXPECT_EQ(Text(plug->mEbuTextCtrls[0]), "-9.0") << what << ": EBU IL";
    EXPECT_EQ(Text(plug->mEbuTextCtrls[3]), "-9.0") << what << ": EBU SL";
  }
}
