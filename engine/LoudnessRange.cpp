#include "LoudnessRange.h"

#include <cmath>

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
  mCapacity = capacity >= 1 ? capacity : 1;
  delete[] mValues;
  mValues = nullptr;
  mValues = new double[mCapacity];
  delete[] mWork;
  mWork = nullptr;
  mWork = new double[mCapacity];
  delete[] mValueLoudness;
  mValueLoudness = nullptr;
  mValueLoudness = new double[mCapacity];
  mAbsoluteGate = -70.0;
  mRelativeGate = -20.0;
  mLowPercentile = 10.0;
  mHighPercentile = 95.0;
  delete[] mBegStack;
  mBegStack = nullptr;
  mBegStack = new int[kStackLevels];
  delete[] mEndStack;
  mEndStack = nullptr;
  mEndStack = new int[kStackLevels];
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
