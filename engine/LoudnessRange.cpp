#include "LoudnessRange.h"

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
  int* begStack = new (std::nothrow) int[kStackLevels];
  int* endStack = new (std::nothrow) int[kStackLevels];
  if (values && work && valueLoudness && begStack && endStack)
  {
    delete[] mValues;
    delete[] mWork;
    delete[] mValueLoudness;
    delete[] mBegStack;
    delete[] mEndStack;
    mValues = values;
    mWork = work;
    mValueLoudness = valueLoudness;
    mBegStack = begStack;
    mEndStack = endStack;
    mCapacity = n;
  }
  else
  {
    delete[] values;
    delete[] work;
    delete[] valueLoudness;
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
}

void LoudnessRange::Reset()
{
  mCount = 0;
  mRange = 0.0;
  mTotal = 0.0;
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

  mTotal += meanSquare;
  mValues[mCount] = meanSquare;
  mValueLoudness[mCount] = loudness;
  mCount += 1;
  mUngatedLoudness = level::MeanSquareToLufs(mTotal / mCount);

  // Copy and gate in one pass on the cached loudness: mWork[0, g) then holds what copying all values
  // and running GateValues would leave there. The entries behind g are not read.
  mGateLoudness = mUngatedLoudness + mRelativeGate;
  int g = 0;
  for (int i = 0; i < mCount; ++i)
  {
    if (mValueLoudness[i] >= mGateLoudness)
      mWork[g++] = mValues[i];
  }
  mGatedCount = g;
  SortValues(mWork, g, mBegStack, mEndStack);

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
  }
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
