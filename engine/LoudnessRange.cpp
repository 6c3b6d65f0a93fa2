#include "LoudnessRange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "MeterTypes.h"

LoudnessRange::~LoudnessRange()
{
  delete[] mValues;
  delete[] mWork;
  delete[] mBegStack;
  delete[] mEndStack;
  delete[] mValueLoudness;
  delete[] mSorted;
  delete[] mSortedLoudness;
}

void LoudnessRange::Init(int capacity)
{
  // At least one slot, so that a stored value always has room before the restart.
  const int n = capacity < 1 ? 1 : capacity > kMaxCapacity ? kMaxCapacity : capacity;
  const std::size_t size = static_cast<std::size_t>(n);

  // Every new array exists before the old ones go: when any allocation fails the record keeps its
  // old arrays and capacity, whole and usable, and nothing is half replaced.
  double* values = new (std::nothrow) double[size];
  double* work = new (std::nothrow) double[size];
  double* valueLoudness = new (std::nothrow) double[size];
  double* sorted = new (std::nothrow) double[size];
  double* sortedLoudness = new (std::nothrow) double[size];
  int* begStack = new (std::nothrow) int[kStackLevels];
  int* endStack = new (std::nothrow) int[kStackLevels];
  if (values && work && valueLoudness && sorted && sortedLoudness && begStack && endStack)
  {
    delete[] mValues;
    delete[] mWork;
    delete[] mValueLoudness;
    delete[] mSorted;
    delete[] mSortedLoudness;
    delete[] mBegStack;
    delete[] mEndStack;
    mValues = values;
    mWork = work;
    mValueLoudness = valueLoudness;
    mSorted = sorted;
    mSortedLoudness = sortedLoudness;
    mBegStack = begStack;
    mEndStack = endStack;
    mCapacity = n;
  }
  else
  {
    delete[] values;
    delete[] work;
    delete[] valueLoudness;
    delete[] sorted;
    delete[] sortedLoudness;
    delete[] begStack;
    delete[] endStack;
  }

  mAbsoluteGate = -70.0;
  mRelativeGate = -20.0;
  mLowPercentile = 10.0;
  mHighPercentile = 95.0;
  mRange = 0.0;
  mTotal = 0.0;
  mCount = 0;
  mDisorder = 0;
}

void LoudnessRange::Reset()
{
  mCount = 0;
  mRange = 0.0;
  mTotal = 0.0;
  mDisorder = 0;
}

void LoudnessRange::AddValue(double meanSquare)
{
  if (mValues == nullptr)
    return;  // no Init has allocated the arrays yet: nothing can be stored
  const double loudness = level::MeanSquareToLufs(meanSquare);
  // A dropped value leaves the stored values, mTotal and mCount as the last stored value left them,
  // so recomputing would give every result field again bit for bit: a drop costs nothing.
  if (!(loudness >= mAbsoluteGate))
    return;

  const int index = mCount;
  mTotal += meanSquare;
  mValues[index] = meanSquare;
  mValueLoudness[index] = loudness;
  mCount += 1;
  mUngatedLoudness = level::MeanSquareToLufs(mTotal / mCount);
  Insert(index, meanSquare, loudness);

  mGateLoudness = mUngatedLoudness + mRelativeGate;
  int g = 0;
  if (mDisorder == 0)
  {
    // The loudness rises along mSorted, so the values at or above the gate are its tail, already
    // in the order the sort would give them (stored values are positive or +inf: values that
    // compare equal have the same bits).
    const double* first = std::lower_bound(mSortedLoudness, mSortedLoudness + mCount, mGateLoudness);
    const int from = static_cast<int>(first - mSortedLoudness);
    g = mCount - from;
    std::copy(mSorted + from, mSorted + mCount, mWork);
  }
  else
  {
    // Copy and gate in one pass on the cached loudness: mWork[0, g) then holds what copying all
    // values and running GateValues would leave there. The entries behind g are not read.
    for (int i = 0; i < mCount; ++i)
    {
      if (mValueLoudness[i] >= mGateLoudness)
        mWork[g++] = mValues[i];
    }
    SortValues(mWork, g, mBegStack, mEndStack);
  }
  mGatedCount = g;

  // The loudest stored value is at least as loud as the mean, so g >= 1, unless the sum of finite
  // values overflowed to infinity (a gate of +inf passes no finite value): then the range stays.
  if (g > 0)
  {
    const int low = static_cast<int>(std::floor(mLowPercentile * (g - 1) / 100.0 + 0.5));
    const int high = static_cast<int>(std::floor(mHighPercentile * (g - 1) / 100.0 + 0.5));
    mLowLoudness = level::MeanSquareToLufs(mWork[low]);
    mHighLoudness = level::MeanSquareToLufs(mWork[high]);
    mRange = mHighLoudness - mLowLoudness;
  }

  // The range over the full buffer stays until the next stored value starts the new accumulation.
  if (mCount == mCapacity)
  {
    mTotal = 0.0;
    mCount = 0;
    mDisorder = 0;
  }
}

void LoudnessRange::Insert(int count, double value, double loudness)
{
  const int at = static_cast<int>(std::upper_bound(mSorted, mSorted + count, value) - mSorted);
  if (at > 0 && at < count)
    mDisorder -= mSortedLoudness[at] < mSortedLoudness[at - 1] ? 1 : 0;
  std::copy_backward(mSorted + at, mSorted + count, mSorted + count + 1);
  std::copy_backward(mSortedLoudness + at, mSortedLoudness + count, mSortedLoudness + count + 1);
  mSorted[at] = value;
  mSortedLoudness[at] = loudness;
  if (at > 0)
    mDisorder += loudness < mSortedLoudness[at - 1] ? 1 : 0;
  if (at < count)
    mDisorder += mSortedLoudness[at + 1] < loudness ? 1 : 0;
}

int LoudnessRange::GateValues(double* values, int count, double threshold)
{
  int kept = 0;
  for (int i = 0; i < count; ++i)
  {
    if (level::MeanSquareToLufs(values[i]) >= threshold)
      values[kept++] = values[i];
  }
  return kept;
}

void LoudnessRange::SortValues(double* values, int count, int* begStack, int* endStack)
{
  boundedsort::Sort(values, count, begStack, endStack);
}

double LoudnessRange::GetRange() const
{
  return level::RoundTenth(mRange);
}
