// Gated integrated loudness fed directly with block mean squares: the absolute and relative gates,
// the restart at capacity, GatedMean's empty case, and bit-identity of the cached-loudness route
// with the plain transcription (a logarithm per stored block on every block).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "IntegratedLoudness.h"
#include "MeterTypes.h"
#include "reference_loudness.h"

namespace
{
  using reference::MeanSquareAtOrAbove;
  using reference::MeanSquareOf;

  using bitexact::Bits;
  using bitexact::SameValue;

  class IntegratedLoudnessTest : public ::testing::Test
  {
  protected:
    // 36000 is the capacity EbuMeter uses, so the restart test runs at the real size; tests that
    // need a smaller record call Init again.
    void SetUp() override { mRecord.Init(36000); }
    IntegratedLoudness mRecord;
  };
}

TEST_F(IntegratedLoudnessTest, FreshRecordIsEmpty)
{
  EXPECT_EQ(mRecord.mCount, 0);
  EXPECT_EQ(mRecord.GetLoudness(), -141.0) << "not the silence floor -144";
  EXPECT_EQ(mRecord.mUngatedLoudness, -141.0);
  EXPECT_EQ(mRecord.mCapacity, 36000);
  EXPECT_EQ(mRecord.mAbsoluteGate, -70.0);
  EXPECT_EQ(mRecord.mRelativeGate, -10.0);
}

TEST_F(IntegratedLoudnessTest, GateCases)
{
  // This is the lowest mean square that still reads -70: the next double towards zero already
  // falls below the gate, as one of the cases checks.
  const double exactly70 = MeanSquareAtOrAbove(-70.0);
  ASSERT_EQ(level::MeanSquareToLufs(exactly70), -70.0) << "a mean square of loudness exactly -70 exists";
  struct Case
  {
    const char* name;
    std::vector<double> blocks;  // mean squares, in arrival order
    double readout;
    int count;
  };
  // For -20 and -35 the mean power is about -22.9, so the relative gate lies at -32.9 and drops
  // the -35. For -20 and -28 the mean is -22.37 with the gate at -32.4, so both stay and the
  // readout rounds to -22.4.
  const Case cases[] = {
    {"nothing offered", {}, -141.0, 0},
    {"silence and quiet blocks", {0.0, MeanSquareOf(-75.0), MeanSquareOf(-144.0), 1e-20}, -141.0, 0},
    {"exactly -70 is stored", {exactly70}, -70.0, 1},
    {"just below -70 is dropped", {std::nextafter(exactly70, 0.0)}, -141.0, 0},
    {"one block", {MeanSquareOf(-23.0)}, -23.0, 1},
    {"-20 and -35: -35 below the relative gate", {MeanSquareOf(-20.0), MeanSquareOf(-35.0)}, -20.0, 2},
    {"-20 and -28: both pass", {MeanSquareOf(-20.0), MeanSquareOf(-28.0)}, -22.4, 2},
    {"drops in between", {MeanSquareOf(-80.0), MeanSquareOf(-20.0), 0.0, MeanSquareOf(-28.0), -1.0}, -22.4, 2},
    {"not a number and negative blocks are dropped",
     {std::numeric_limits<double>::quiet_NaN(), -0.5, MeanSquareOf(-30.0)}, -30.0, 1},
  };
  for (const Case& c : cases)
  {
    mRecord.Reset();
    for (double m : c.blocks)
      mRecord.AddBlock(m);
    EXPECT_EQ(mRecord.GetLoudness(), c.readout) << c.name;
    // The count follows the absolute gate alone: -20 and -35 give 2 although the relative gate
    // leaves the second block out of the readout.
    EXPECT_EQ(mRecord.mCount, c.count) << c.name;
  }

  mRecord.Reset();
  mRecord.AddBlock(MeanSquareOf(-20.0));
  mRecord.AddBlock(MeanSquareOf(-35.0));
  EXPECT_NEAR(mRecord.mUngatedLoudness, -22.9, 0.05) << "ungated loudness of -20 and -35";
  EXPECT_NEAR(mRecord.mIntegratedLoudness, -20.0, 1e-9) << "only the -20 block passes";
}

TEST(IntegratedLoudnessGatedMean, AtTheThresholdCountsAndEmptyGivesFloor)
{
  const double a = MeanSquareOf(-20.0);
  const double b = MeanSquareOf(-27.0);
  const double values[] = {a, b};
  // The threshold comes from the same conversion that the gating uses, so the first case really
  // meets equality and not a value one rounding step away.
  const double lb = level::MeanSquareToLufs(b);
  struct Case
  {
    const char* name;
    int count;
    double threshold;
    double expected;
  };
  // The loudness is negative, so nextafter towards 0.0 raises the threshold by one step and
  // towards -HUGE_VAL lowers it. If nothing passes, the result is the floor -144, not a division
  // of zero by zero.
  const Case cases[] = {
    {"threshold at the quieter value: both count", 2, lb, level::MeanSquareToLufs((a + b) / 2.0)},
    {"threshold just below it: both count", 2, std::nextafter(lb, -HUGE_VAL), level::MeanSquareToLufs((a + b) / 2.0)},
    {"threshold just above it: only the louder counts", 2, std::nextafter(lb, 0.0), level::MeanSquareToLufs(a / 1.0)},
    {"threshold above every value", 2, -10.0, -144.0},
    {"count 0", 0, -100.0, -144.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IntegratedLoudness::GatedMean(values, c.count, c.threshold), c.expected) << c.name;
}

// The 36000th stored block computes over all 36000 and empties the record; the next stored block
// starts an accumulation of its own.
TEST_F(IntegratedLoudnessTest, RestartAtCapacity)
{
  for (int i = 0; i < 36000; ++i)
  {
    mRecord.AddBlock(MeanSquareOf(i < 18000 ? -20.0 : -26.0));
    if (i % 1000 == 0)
      mRecord.AddBlock(1e-12);  // dropped: neither counts nor moves the restart
    // The remainder turns the expected count into 0 at the last block, the moment of the restart.
    ASSERT_EQ(mRecord.mCount, (i + 1) % 36000) << "block " << i;
  }
  // The restart sets the count back but leaves the buffer as it is, so all 36000 blocks can still
  // be read here. Their mean is about -22.04, which puts the gate near -32 and lets both levels
  // pass.
  const double full = IntegratedLoudness::GatedMean(mRecord.mBlocks, 36000,
                                                    level::MeanSquareToLufs(
                                                      (18000 * MeanSquareOf(-20.0) + 18000 * MeanSquareOf(-26.0)) /
                                                      36000) - 10.0);
  EXPECT_NEAR(mRecord.mIntegratedLoudness, full, 1e-9) << "the value covers all 36000 blocks";
  EXPECT_EQ(mRecord.GetLoudness(), -22.0) << "mean of -20 and -26 LUFS halves";
  EXPECT_EQ(mRecord.mTotal, 0.0) << "restart";

  // A dropped block must not trigger a new calculation: the record is empty at this point, and the
  // finished value has to stay readable until the next stored block.
  mRecord.AddBlock(1e-12);
  EXPECT_EQ(mRecord.GetLoudness(), -22.0) << "a dropped block after the restart keeps the value";
  mRecord.AddBlock(MeanSquareOf(-40.0));
  EXPECT_EQ(mRecord.mCount, 1) << "new accumulation";
  EXPECT_EQ(mRecord.GetLoudness(), -40.0) << "the new accumulation covers only the new block";
}

// Cached loudness against a logarithm per block per pass, on random and adversarial sequences,
// across several restarts (a small capacity) and at the real capacity.
TEST(IntegratedLoudnessEquivalence, BitIdenticalToPlainTranscription)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> loud(-90.0, 0.0);
  std::uniform_int_distribution<int> pick(0, 99);

  struct Case
  {
    const char* name;
    int capacity;
    int blocks;
    // Selects the rule in the switch below that makes the mean squares.
    int kind;
  };
  // The small capacities make the restart happen within a short run: 900 blocks that all pass the
  // gate restart a record of 400 twice.
  const Case cases[] = {
    {"random levels, many restarts", 257, 2000, 0},
    {"random levels with special values", 300, 1500, 1},
    {"rising", 400, 900, 2},
    {"falling", 400, 900, 3},
    {"all equal", 400, 900, 4},
    {"few distinct levels", 400, 900, 5},
    {"real capacity", 36000, 2500, 1},
  };
  const double exactly70 = MeanSquareAtOrAbove(-70.0);
  for (const Case& c : cases)
  {
    IntegratedLoudness fast;
    reference::PlainIntegrated plain;
    fast.Init(c.capacity);
    plain.Init(c.capacity);
    for (int i = 0; i < c.blocks; ++i)
    {
      double m = 0.0;
      switch (c.kind)
      {
        case 0: m = MeanSquareOf(loud(rng)); break;
        case 1:
        {
          const int r = pick(rng);
          // Of 100 draws, 2 each stand for infinity, NaN, the exact gate value and zero, and 1 for
          // a negative value; the other 91 give a random level.
          m = r < 2 ? inf : r < 4 ? nan : r < 6 ? exactly70 : r < 8 ? 0.0 : r < 9 ? -1e-3 : MeanSquareOf(loud(rng));
          break;
        }
        // The level climbs from -60 to about -15, so blocks that once passed fall below the
        // relative gate as the mean rises. The falling case runs from -10 to about -55, where the
        // new blocks are the ones to drop out.
        case 2: m = MeanSquareOf(-60.0 + 0.05 * i); break;
        case 3: m = MeanSquareOf(-10.0 - 0.05 * i); break;
        case 4: m = MeanSquareOf(-23.0); break;
        // Gives -20, -25, -30 or -35, so many stored blocks share the same loudness and lie on the
        // same side of the gate together.
        default: m = MeanSquareOf(-20.0 - 5.0 * (pick(rng) % 4)); break;
      }
      fast.AddBlock(m);
      plain.AddBlock(m);
      const std::string where = std::string(c.name) + ", block " + std::to_string(i);
      ASSERT_EQ(fast.mCount, plain.count) << where;
      ASSERT_TRUE(SameValue(fast.mTotal, plain.total)) << where;
      ASSERT_TRUE(SameValue(fast.mUngatedLoudness, plain.ungated)) << where;
      ASSERT_TRUE(SameValue(fast.mIntegratedLoudness, plain.integrated)) << where;
      ASSERT_TRUE(SameValue(fast.GetLoudness(), plain.GetLoudness())) << where;
      // The count is 0 before the first stored block and right after a restart, when there is no
      // last entry and the index would be -1.
      if (fast.mCount > 0)
      {
        ASSERT_TRUE(SameValue(fast.mBlocks[fast.mCount - 1], plain.blocks[plain.count - 1])) << where;
      }
    }
  }
}

TEST_F(IntegratedLoudnessTest, ResetAndInitStartAfresh)
{
  for (int i = 0; i < 50; ++i)
    mRecord.AddBlock(MeanSquareOf(-10.0));
  mRecord.Reset();
  EXPECT_EQ(mRecord.mCount, 0);
  EXPECT_EQ(mRecord.mTotal, 0.0);
  EXPECT_EQ(mRecord.GetLoudness(), -141.0);
  EXPECT_EQ(mRecord.mUngatedLoudness, -141.0);
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(mRecord.mBlocks[i], 0.0) << "buffer entry " << i << " cleared";
  mRecord.AddBlock(MeanSquareOf(-30.0));
  EXPECT_EQ(mRecord.GetLoudness(), -30.0) << "nothing from before the reset";

  mRecord.Init(10);
  EXPECT_EQ(mRecord.mCapacity, 10) << "Init reallocates for the new capacity";
  EXPECT_EQ(mRecord.mCount, 0);
  EXPECT_EQ(mRecord.GetLoudness(), -141.0);
  // With room for one block, the first stored block also fills the record: its value is calculated
  // and the count goes straight back to 0.
  mRecord.Init(0);
  EXPECT_EQ(mRecord.mCapacity, 1) << "a capacity below 1 still leaves room for one block";
  mRecord.AddBlock(MeanSquareOf(-30.0));
  EXPECT_EQ(mRecord.mCount, 0) << "restart after every block";
  EXPECT_EQ(mRecord.GetLoudness(), -30.0);
}

// A reset clears only the stored blocks; the entries past them, left from before a restart at
// capacity, are rewritten before any gating pass reads them, so the record reads bit for bit as a
// fresh one.
TEST(IntegratedLoudnessReset, ClearsOnlyTheStoredBlocks)
{
  IntegratedLoudness used;
  used.Init(50);
  // Blocks 0 to 49 fill the record and restart it; blocks 50 to 69 then overwrite entries 0 to 19.
  // Entries 20 to 49 still hold the first round.
  for (int i = 0; i < 70; ++i)
    used.AddBlock(MeanSquareOf(-10.0 - 0.1 * i));
  ASSERT_EQ(used.mCount, 20) << "restarted at 50";
  used.Reset();
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(used.mBlocks[i], 0.0) << "stored block " << i << " cleared";
  // Entry 20 keeps the -12 LUFS block of the first round, because Reset goes by the count of 20.
  // The cached loudness behaves the same way, as its last entry shows.
  EXPECT_EQ(used.mBlocks[20], MeanSquareOf(-10.0 - 0.1 * 20)) << "the entry past the stored blocks is left as it was";
  EXPECT_EQ(used.mBlockLoudness[49], level::MeanSquareToLufs(MeanSquareOf(-10.0 - 0.1 * 49))) << "the last entry is left as it was";

  IntegratedLoudness fresh;
  fresh.Init(50);
  // 120 blocks restart both records twice and leave 20 in the third round. Within the first 50,
  // each leftover entry of the used record is overwritten, so a pass that read one too early would
  // differ from the fresh record.
  for (int i = 0; i < 120; ++i)
  {
    const double m = MeanSquareOf(-40.0 + 0.37 * (i % 50));
    used.AddBlock(m);
    fresh.AddBlock(m);
    ASSERT_EQ(used.mCount, fresh.mCount) << "block " << i;
    ASSERT_TRUE(SameValue(used.mUngatedLoudness, fresh.mUngatedLoudness)) << "block " << i;
    ASSERT_TRUE(SameValue(used.mIntegratedLoudness, fresh.mIntegratedLoudness)) << "block " << i;
  }
}

// The running gated sum with its checkpoints against the plain transcription through the restart
// at the real capacity, on histories whose levels lie on both sides of the relative gate in random
// order: the gate moves past stored blocks near the start, the middle and the end of the buffer,
// so every route (extension, a sum again from a checkpoint, from the first block) is taken. At
// some blocks the value is also checked against GatedMean as written, a logarithm per block.
TEST(IntegratedLoudnessEquivalence, RestartsAtRealCapacity)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double exactly70 = MeanSquareAtOrAbove(-70.0);
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> uni(0.0, 1.0);

  struct Case
  {
    const char* name;
    int kind;
  };
  // Uniform levels with drops and special values; half at -20 LUFS and half spread around where
  // the gate settles (about -32.8 LUFS), so that the gate crosses some block on nearly every block.
  const Case cases[] = {{"uniform levels with special values", 0}, {"levels around the gate", 1}};
  const int capacity = 36000;
  const int blocks = capacity + 6000;
  for (const Case& c : cases)
  {
    IntegratedLoudness fast;
    reference::PlainIntegrated plain;
    fast.Init(capacity);
    plain.Init(capacity);
    plain.logOnce = true;
    int restarts = 0;
    for (int i = 0; i < blocks; ++i)
    {
      double m;
      if (c.kind == 0)
      {
        const double r = uni(rng);
        // An infinite block sends the mean and the gate to +inf for the rest of its accumulation:
        // one, late before the restart.
        m = i == 35000 ? inf : r < 0.004 ? nan : r < 0.01 ? exactly70 : r < 0.03 ? 1e-9
                                                                   : MeanSquareOf(-75.0 + 70.0 * uni(rng));
      }
      else
      {
        m = uni(rng) < 0.5 ? MeanSquareOf(-20.0) : MeanSquareOf(-35.8 + 6.0 * uni(rng));
      }
      const int before = fast.mCount;
      fast.AddBlock(m);
      plain.AddBlock(m);
      const std::string where = std::string(c.name) + ", block " + std::to_string(i);
      ASSERT_EQ(fast.mCount, plain.count) << where;
      ASSERT_TRUE(SameValue(fast.mTotal, plain.total)) << where;
      ASSERT_TRUE(SameValue(fast.mUngatedLoudness, plain.ungated)) << where;
      ASSERT_TRUE(SameValue(fast.mIntegratedLoudness, plain.integrated)) << where;
      if (before == capacity - 1 && fast.mCount == 0)
      {
        ++restarts;
        // The value over all 36000 blocks, as GatedMean computes it with a logarithm per block.
        const double threshold = plain.ungated + -10.0;
        EXPECT_TRUE(SameValue(fast.mIntegratedLoudness, reference::GatedMean(plain.blocks.data(), capacity, threshold)))
          << where << ": the value at the restart";
      }
      else if (fast.mCount > 0 && fast.mCount % 9000 == 0)
      {
        EXPECT_TRUE(SameValue(fast.mIntegratedLoudness,
                              reference::GatedMean(plain.blocks.data(), plain.count, plain.ungated + -10.0)))
          << where << ": against GatedMean as written";
      }
    }
    EXPECT_EQ(restarts, 1) << c.name << ": the run passes the restart at 36000 stored blocks";
    EXPECT_GT(fast.mCount, 1000) << c.name << ": and goes on into the next accumulation";
  }
}
