// Loudness range fed directly with short-term mean squares: percentile indices, the gates, the
// restart at capacity; SortValues and GateValues on their own; and bit-identity of the cached,
// n·log n route with the plain transcription (whose first-value pivot is quadratic on ordered data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BitExact.h"
#include "LoudnessRange.h"
#include "MeterTypes.h"
#include "reference_loudness.h"

namespace
{
  using reference::MeanSquareAtOrAbove;
  using reference::MeanSquareOf;

  using bitexact::Bits;
  using bitexact::SameValue;

  int FloorLog2(int n)
  {
    int l = 0;
    while (n > 1)
    {
      n >>= 1;
      ++l;
    }
    return l;
  }

  enum class Order { kRandom, kRising, kFalling, kEqual, kOrganPipe, kFewDistinct, kSawtooth, kWithInf };

  const char* NameOf(Order o)
  {
    switch (o)
    {
      case Order::kRandom: return "random";
      case Order::kRising: return "rising";
      case Order::kFalling: return "falling";
      case Order::kEqual: return "all equal";
      case Order::kOrganPipe: return "organ pipe";
      case Order::kFewDistinct: return "many duplicates";
      case Order::kSawtooth: return "sawtooth";
      case Order::kWithInf: return "random with inf";
    }
    return "?";
  }

  // n short-term mean squares between -40 and -10 LUFS in the given order.
  std::vector<double> MakeValues(Order order, int n, std::mt19937_64& rng)
  {
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i)
    {
      const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
      double l = -25.0;
      switch (order)
      {
        case Order::kRandom: l = -40.0 + 30.0 * uni(rng); break;
        case Order::kRising: l = -40.0 + 30.0 * t; break;
        case Order::kFalling: l = -10.0 - 30.0 * t; break;
        case Order::kEqual: l = -23.0; break;
        case Order::kOrganPipe: l = -40.0 + 30.0 * (t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t); break;
        case Order::kFewDistinct: l = -30.0 + 5.0 * static_cast<int>(4.0 * uni(rng)); break;
        case Order::kSawtooth: l = -40.0 + 3.0 * (i % 10); break;
        case Order::kWithInf: l = uni(rng) < 0.02 ? HUGE_VAL : -40.0 + 30.0 * uni(rng); break;
      }
      v[i] = std::isinf(l) ? l : MeanSquareOf(l);
    }
    return v;
  }

  const Order kAllOrders[] = {Order::kRandom, Order::kRising, Order::kFalling, Order::kEqual,
                              Order::kOrganPipe, Order::kFewDistinct, Order::kSawtooth, Order::kWithInf};

  class LoudnessRangeTest : public ::testing::Test
  {
  protected:
    void SetUp() override { mRecord.Init(3600); }
    void Add(const std::vector<double>& loudness)
    {
      for (double l : loudness)
        mRecord.AddValue(MeanSquareOf(l));
    }
    LoudnessRange mRecord;
  };
}

TEST_F(LoudnessRangeTest, FreshRecordIsEmpty)
{
  EXPECT_EQ(mRecord.mCount, 0);
  EXPECT_EQ(mRecord.GetRange(), 0.0);
  EXPECT_EQ(mRecord.mCapacity, 3600);
  EXPECT_EQ(mRecord.mAbsoluteGate, -70.0);
  EXPECT_EQ(mRecord.mRelativeGate, -20.0);
  EXPECT_EQ(mRecord.mLowPercentile, 10.0);
  EXPECT_EQ(mRecord.mHighPercentile, 95.0);
}

TEST_F(LoudnessRangeTest, GateCases)
{
  struct Case
  {
    const char* name;
    std::vector<double> loudness;  // LUFS of the offered values, in arrival order
    double range;
    int count;
    int gated;
  };
  const Case cases[] = {
    {"one value", {-23.0}, 0.0, 1, 1},
    {"-20 and -25", {-20.0, -25.0}, 5.0, 2, 2},
    {"ten values -30 to -21", {-30, -29, -28, -27, -26, -25, -24, -23, -22, -21}, 8.0, 10, 10},
    {"ten values arriving in another order", {-24, -21, -30, -26, -23, -29, -22, -28, -25, -27}, 8.0, 10, 10},
    {"below the absolute gate offered later leaves the range", {-20.0, -25.0, -80.0}, 5.0, 2, 2},
    {"more than 20 LU below the mean: counted, not ranged", {-20.0, -20.0, -45.0}, 0.0, 3, 2},
  };
  for (const Case& c : cases)
  {
    mRecord.Reset();
    Add(c.loudness);
    EXPECT_EQ(mRecord.GetRange(), c.range) << c.name;
    EXPECT_EQ(mRecord.mCount, c.count) << c.name;
    EXPECT_EQ(mRecord.mGatedCount, c.gated) << c.name;
  }

  mRecord.Reset();
  Add({-20.0, -25.0});
  EXPECT_NEAR(mRecord.mGateLoudness, -41.8, 0.05) << "relative gate of -20 and -25";
  mRecord.Reset();
  mRecord.AddValue(MeanSquareAtOrAbove(-70.0));
  EXPECT_EQ(mRecord.mCount, 1) << "exactly -70 LUFS is stored";
  mRecord.AddValue(std::nextafter(MeanSquareAtOrAbove(-70.0), 0.0));
  EXPECT_EQ(mRecord.mCount, 1) << "just below -70 LUFS is dropped";
  mRecord.Reset();
  EXPECT_EQ(mRecord.mCount, 0) << "Reset";
  EXPECT_EQ(mRecord.GetRange(), 0.0) << "Reset";
}

// With g values spread over 10 LU (all within the relative gate), the percentile loudness values
// are those of the sorted values at the tabled indices.
TEST_F(LoudnessRangeTest, PercentileIndices)
{
  struct Case
  {
    int g, low, high;
  };
  const Case cases[] = {{1, 0, 0},     {2, 0, 1},        {5, 0, 4},         {6, 1, 5},
                        {10, 1, 9},    {16, 2, 14},      {101, 10, 95},     {3600, 360, 3419}};
  std::mt19937_64 rng(23);
  for (const Case& c : cases)
  {
    std::vector<double> sorted(c.g);
    for (int j = 0; j < c.g; ++j)
      sorted[j] = MeanSquareOf(-30.0 + (c.g > 1 ? 10.0 * j / (c.g - 1) : 0.0));
    std::vector<double> arrival = sorted;
    std::shuffle(arrival.begin(), arrival.end(), rng);
    mRecord.Reset();
    for (double m : arrival)
      mRecord.AddValue(m);
    EXPECT_EQ(mRecord.mGatedCount, c.g) << "g " << c.g;
    EXPECT_EQ(mRecord.mLowLoudness, level::MeanSquareToLufs(sorted[c.low])) << "low index, g " << c.g;
    EXPECT_EQ(mRecord.mHighLoudness, level::MeanSquareToLufs(sorted[c.high])) << "high index, g " << c.g;
    EXPECT_EQ(mRecord.mRange, mRecord.mHighLoudness - mRecord.mLowLoudness) << "g " << c.g;
  }
}

// The 3600th stored value computes over all 3600 and empties the record; the next stored value
// starts afresh. Rising values: the order that made the first-value pivot quadratic.
TEST_F(LoudnessRangeTest, RestartAtCapacity)
{
  // 15 LU evenly spread, all within 20 LU of the mean.
  std::vector<double> values(3600);
  for (int i = 0; i < 3600; ++i)
    values[i] = MeanSquareOf(-25.0 + 15.0 * i / 3599);
  for (int i = 0; i < 3600; ++i)
  {
    mRecord.AddValue(values[i]);
    if (i % 500 == 0)
      mRecord.AddValue(1e-12);  // dropped: neither counts nor moves the restart
    ASSERT_EQ(mRecord.mCount, (i + 1) % 3600) << "value " << i;
  }
  EXPECT_EQ(mRecord.mTotal, 0.0) << "restart";
  EXPECT_EQ(mRecord.mGatedCount, 3600) << "all within 20 LU of the mean";
  EXPECT_EQ(mRecord.mLowLoudness, level::MeanSquareToLufs(values[360])) << "covers all 3600";
  EXPECT_EQ(mRecord.mHighLoudness, level::MeanSquareToLufs(values[3419])) << "covers all 3600";
  const double fullRange = mRecord.GetRange();
  EXPECT_EQ(fullRange, 12.7) << "95th minus 10th percentile: 15 LU · (3419 - 360) / 3599";

  mRecord.AddValue(1e-12);
  EXPECT_EQ(mRecord.GetRange(), fullRange) << "a dropped value after the restart keeps the range";
  mRecord.AddValue(MeanSquareOf(-30.0));
  EXPECT_EQ(mRecord.mCount, 1) << "new accumulation";
  EXPECT_EQ(mRecord.GetRange(), 0.0) << "one value of its own";
  EXPECT_EQ(mRecord.mUngatedLoudness, level::MeanSquareToLufs(MeanSquareOf(-30.0))) << "new mean";
}

TEST(LoudnessRangeGateValues, KeepsOrderAtThresholdAndLeavesTheRest)
{
  const double a = MeanSquareOf(-20.0), b = MeanSquareOf(-50.0), c = MeanSquareOf(-30.0), d = MeanSquareOf(-60.0);
  const double lc = level::MeanSquareToLufs(c);
  struct Case
  {
    const char* name;
    double threshold;
    std::vector<double> expected;  // the whole array after the call
    int kept;
  };
  const Case cases[] = {
    {"threshold at a value keeps it", lc, {a, c, c, d}, 2},
    {"threshold just above it drops it", std::nextafter(lc, 0.0), {a, b, c, d}, 1},
    {"threshold below all keeps all", -100.0, {a, b, c, d}, 4},
    {"threshold above all keeps none", 0.0, {a, b, c, d}, 0},
  };
  for (const Case& k : cases)
  {
    std::vector<double> v = {a, b, c, d};
    EXPECT_EQ(LoudnessRange::GateValues(v.data(), 4, k.threshold), k.kept) << k.name;
    EXPECT_EQ(v, k.expected) << k.name;
  }
  double none[1] = {a};
  EXPECT_EQ(LoudnessRange::GateValues(none, 0, -100.0), 0) << "count 0";
}

// Ascending in place for every order and size, using no more stack levels than floor(log2 n) + 1
// (the stacks are allocated at exactly that size, so AddressSanitizer builds catch any overrun);
// the same array as the transcription's quicksort and as std::sort.
TEST(LoudnessRangeSortValues, SortsEveryOrderWithinTheStackBound)
{
  std::mt19937_64 rng(31);
  for (int n : {0, 1, 2, 3, 16, 17, 18, 100, 1000, 3600, 20000})
  {
    for (Order order : kAllOrders)
    {
      std::vector<double> v = MakeValues(order, n, rng);
      const std::vector<double> input = v;
      std::vector<double> expected = v;
      std::sort(expected.begin(), expected.end());
      const int levels = n > 0 ? FloorLog2(n) + 1 : 1;
      std::vector<int> beg(levels), end(levels);
      LoudnessRange::SortValues(v.data(), n, beg.data(), end.data());
      const std::string where = std::string(NameOf(order)) + ", n " + std::to_string(n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(Bits(v[i]), Bits(expected[i])) << where << ", index " << i;
      if (n <= 3600)
      {
        std::vector<double> plain = input;
        std::vector<int> pb(300), pe(300);
        reference::SortValues(plain.data(), n, pb.data(), pe.data());
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(Bits(plain[i]), Bits(v[i])) << "against the transcription, " << where << ", index " << i;
      }
    }
  }
}

namespace
{
  // McIlroy's adversary ("A killer adversary for quicksort"): values stay undecided ("gas") until
  // a comparison forces them, and are then fixed so as to make the partitions as uneven as the
  // pivot choice allows. Freezing the decided values yields a concrete worst-case input.
  struct Adversary
  {
    explicit Adversary(int n) : mVal(n, n), mGas(n) {}
    bool Less(int x, int y)
    {
      ++mComparisons;
      if (mVal[x] == mGas && mVal[y] == mGas)
        mVal[x == mCandidate ? x : y] = mSolid++;
      if (mVal[x] == mGas)
        mCandidate = x;
      else if (mVal[y] == mGas)
        mCandidate = y;
      return mVal[x] < mVal[y];
    }
    std::vector<int> mVal;
    int mGas;
    int mSolid = 0;
    int mCandidate = 0;
    long long mComparisons = 0;
  };

  Adversary* gAdversary = nullptr;

  struct AdversarialItem
  {
    int index;
    bool operator<(const AdversarialItem& o) const { return gAdversary->Less(index, o.index); }
  };
}

// Against an adversary that picks every comparison's outcome to unbalance the splits, the sort
// falls back to heapsort and stays within a few n·log2 n comparisons (a first-value pivot would
// take about n²/2); the input the adversary leaves behind is sorted correctly as doubles.
TEST(LoudnessRangeSortValues, AdversaryCannotMakeItQuadratic)
{
  for (int n : {100, 1000, 3600, 20000})
  {
    Adversary adversary(n);
    gAdversary = &adversary;
    std::vector<AdversarialItem> items(n);
    for (int i = 0; i < n; ++i)
      items[i].index = i;
    std::vector<int> beg(FloorLog2(n) + 1), end(FloorLog2(n) + 1);
    boundedsort::Sort(items.data(), n, beg.data(), end.data());
    gAdversary = nullptr;
    const double nLogN = n * std::log2(static_cast<double>(n));
    EXPECT_LT(adversary.mComparisons, 6.0 * nLogN) << "n " << n;

    std::vector<double> values(n);
    for (int i = 0; i < n; ++i)
      values[i] = MeanSquareOf(-40.0 + 30.0 * adversary.mVal[i] / n);
    std::vector<double> expected = values;
    std::sort(expected.begin(), expected.end());
    LoudnessRange::SortValues(values.data(), n, beg.data(), end.data());
    EXPECT_EQ(values, expected) << "worst-case input, n " << n;
  }
}

TEST(LoudnessRangeSortValues, NotANumberEndsWithoutFault)
{
  std::mt19937_64 rng(37);
  std::vector<double> v = MakeValues(Order::kRandom, 1000, rng);
  for (int i = 0; i < 1000; i += 7)
    v[i] = std::numeric_limits<double>::quiet_NaN();
  std::vector<int> beg(300), end(300);
  LoudnessRange::SortValues(v.data(), 1000, beg.data(), end.data());
  int nans = 0;
  for (double x : v)
    nans += std::isnan(x) ? 1 : 0;
  EXPECT_EQ(nans, 143) << "the sort permutes, it loses no value";
}

// The cached, single-pass gate and the bounded sort against copy, gate with a logarithm per value
// and the first-value-pivot quicksort, on random and adversarial orders across several restarts.
TEST(LoudnessRangeEquivalence, BitIdenticalToPlainTranscription)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 rng(41);
  std::uniform_int_distribution<int> pick(0, 99);
  const double exactly70 = MeanSquareAtOrAbove(-70.0);
  for (Order order : kAllOrders)
  {
    for (int capacity : {1, 7, 250, 3600})
    {
      // The transcription's quicksort is quadratic on ordered data: the full capacity only at random.
      if (capacity == 3600 && order != Order::kRandom && order != Order::kWithInf)
        continue;
      const int offered = capacity == 3600 ? 1200 : 2 * capacity + 300;
      const std::vector<double> values = MakeValues(order, offered, rng);
      LoudnessRange fast;
      reference::PlainRange plain;
      fast.Init(capacity);
      plain.Init(capacity);
      for (int i = 0; i < offered; ++i)
      {
        const int r = pick(rng);
        const double m = r < 3 ? 1e-12 : r < 5 ? nan : r < 6 ? -1.0 : r < 8 ? exactly70 : values[i];
        fast.AddValue(m);
        plain.AddValue(m);
        const std::string where = std::string(NameOf(order)) + ", capacity " + std::to_string(capacity) +
                                  ", value " + std::to_string(i);
        ASSERT_EQ(fast.mCount, plain.count) << where;
        ASSERT_TRUE(SameValue(fast.mTotal, plain.total)) << where;
        ASSERT_TRUE(SameValue(fast.mRange, plain.range)) << where;
        ASSERT_TRUE(SameValue(fast.GetRange(), plain.GetRange())) << where;
        if (plain.count > 0 || plain.gatedCount > 0)
        {
          ASSERT_TRUE(SameValue(fast.mUngatedLoudness, plain.ungated)) << where;
          ASSERT_TRUE(SameValue(fast.mGateLoudness, plain.gate)) << where;
          ASSERT_EQ(fast.mGatedCount, plain.gatedCount) << where;
          ASSERT_TRUE(SameValue(fast.mLowLoudness, plain.low)) << where;
          ASSERT_TRUE(SameValue(fast.mHighLoudness, plain.high)) << where;
          for (int k = 0; k < plain.gatedCount; ++k)
            ASSERT_EQ(Bits(fast.mWork[k]), Bits(plain.work[k])) << where << ", sorted entry " << k;
        }
      }
    }
  }
}

// The ordered store against copy, gate and sort through the restart at the real capacity, for
// every order (the transcription sorts with the standard library here, since its own quicksort
// is quadratic on ordered data: every correct sort leaves the same array). The values are spread
// over 55 LU so that the relative gate cuts through them.
TEST(LoudnessRangeEquivalence, RestartsAtRealCapacity)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double exactly70 = MeanSquareAtOrAbove(-70.0);
  std::mt19937_64 rng(43);
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  const int capacity = 3600;
  const int offered = capacity + 600;
  for (Order order : kAllOrders)
  {
    std::vector<double> values = MakeValues(order, offered, rng);
    // Stretch -40..-10 LUFS to -65..-10, so that a share of every order falls below the gate.
    for (double& v : values)
      if (std::isfinite(v))
        v = MeanSquareOf(-10.0 + (level::MeanSquareToLufs(v) + 10.0) * 55.0 / 30.0);
    LoudnessRange fast;
    reference::PlainRange plain;
    fast.Init(capacity);
    plain.Init(capacity);
    plain.anySort = true;
    int restarts = 0;
    for (int i = 0; i < offered; ++i)
    {
      const int r = pick(rng);
      const double m = r < 2 ? 1e-12 : r < 3 ? nan : r < 4 ? exactly70 : values[i];
      const int before = fast.mCount;
      fast.AddValue(m);
      plain.AddValue(m);
      const std::string where = std::string(NameOf(order)) + ", value " + std::to_string(i);
      ASSERT_EQ(fast.mCount, plain.count) << where;
      ASSERT_TRUE(SameValue(fast.mTotal, plain.total)) << where;
      ASSERT_TRUE(SameValue(fast.mRange, plain.range)) << where;
      if (plain.count > 0 || plain.gatedCount > 0)
      {
        ASSERT_TRUE(SameValue(fast.mGateLoudness, plain.gate)) << where;
        ASSERT_EQ(fast.mGatedCount, plain.gatedCount) << where;
        ASSERT_TRUE(SameValue(fast.mLowLoudness, plain.low)) << where;
        ASSERT_TRUE(SameValue(fast.mHighLoudness, plain.high)) << where;
        ASSERT_EQ(std::memcmp(fast.mWork, plain.work.data(), sizeof(double) * plain.gatedCount), 0)
          << where << ": the gated, sorted copy";
      }
      if (before == capacity - 1 && fast.mCount == 0)
        ++restarts;
    }
    EXPECT_EQ(fast.mDisorder, 0) << NameOf(order) << ": the loudness rises along the stored order";
    EXPECT_EQ(restarts, 1) << NameOf(order) << ": the run passes the restart at 3600 stored values";
    EXPECT_GT(fast.mCount, 100) << NameOf(order) << ": and goes on into the next accumulation";
  }
}

// The gate-and-sort route that AddValue takes should the cached loudness ever fall along the
// stored order, forced here on every value, against the plain transcription.
TEST(LoudnessRangeEquivalence, GateAndSortRouteBitIdentical)
{
  std::mt19937_64 rng(47);
  for (Order order : kAllOrders)
  {
    const std::vector<double> values = MakeValues(order, 700, rng);
    LoudnessRange fast;
    reference::PlainRange plain;
    fast.Init(250);
    plain.Init(250);
    for (int i = 0; i < 700; ++i)
    {
      fast.mDisorder = 1;
      fast.AddValue(values[i]);
      plain.AddValue(values[i]);
      const std::string where = std::string(NameOf(order)) + ", value " + std::to_string(i);
      ASSERT_TRUE(SameValue(fast.mRange, plain.range)) << where;
      ASSERT_EQ(fast.mGatedCount, plain.gatedCount) << where;
      ASSERT_EQ(std::memcmp(fast.mWork, plain.work.data(), sizeof(double) * plain.gatedCount), 0) << where;
    }
  }
}
