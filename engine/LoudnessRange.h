// Loudness range (LRA, EBU R 128) in LU over the short-term values.
#pragma once

#include <cstdint>

// Stores every short-term value (a 3 s mean square) at or above the absolute gate of -70 LUFS. On
// every stored value it gates the stored values 20 LU below the loudness of their mean, sorts the
// gated ones and takes the difference between the loudness at the 95th and at the 10th percentile.
// At mCapacity stored values the accumulation starts over.
// Each stored value's loudness is kept beside it, computed once when the value is stored. The
// stored values are also kept in ascending order, each inserted where it belongs, so that the
// gated, sorted copy is the tail of that order at and above the gate: found by a binary search on
// the loudness and copied, with no pass over the values and no sort. That holds while the cached
// loudness does not fall anywhere along the order, as with any monotonic logarithm; the record
// counts the neighbours that disagree, and while there are any AddValue gates and sorts the copy
// as the plain form does.
// Lifecycle: created with null arrays; Init (allocates) must come first; Reset clears without
// allocating; the destructor frees. An Init whose allocation fails keeps the old arrays and
// capacity; while there are no arrays at all (the first Init failed) mCapacity is 0 and AddValue
// stores nothing.
class LoudnessRange
{
public:
  // Levels in each of the two sort stacks. SortValues never needs more than floor(log2(count)) + 1.
  static constexpr int kStackLevels = 300;
  // Capacity is cut to this many values (12 days of short-term values, 24 MiB of arrays), so that no
  // argument asks for memory without bound; the stacks hold the 21 levels its sort needs.
  static constexpr int kMaxCapacity = 1 << 20;

  LoudnessRange() = default;
  ~LoudnessRange();
  LoudnessRange(const LoudnessRange&) = delete;
  LoudnessRange& operator=(const LoudnessRange&) = delete;

  // Allocates room for capacity values (1 to kMaxCapacity) and the two stacks, then frees the old
  // arrays (keeping the old ones and their capacity when an allocation fails); sets every other
  // field. Never throws.
  void Init(int capacity);
  // Clears the accumulation; capacity, gates, percentiles and arrays stay.
  void Reset();
  // audio thread: offers one short-term value (a mean square). A stored value costs two binary
  // searches, the move of the ordered values above it, the copy of the gated ones and four
  // logarithms (the new value's loudness, the ungated mean's, and those at the low and the high
  // percentile); nothing is allocated.
  void AddValue(double meanSquare);
  // Moves the first count values whose loudness is at or above threshold to the front, in their
  // order, and returns how many there are; the values behind them are left as they were. This is the
  // plain form, a logarithm per value, and the metering does not call it: AddValue copies and gates
  // in one pass on the stored loudness, and the equivalence tests check that route bit for bit
  // against this plain form.
  static int GateValues(double* values, int count, double threshold);
  // Sorts the first count values ascending in place, without recursion, using only the two stacks
  // (room for floor(log2(count)) + 1 levels). Pivots near the median keep ordered, equal and
  // organ-pipe data at about n·log2(n) partition steps; after 2·n·(log2(n) + 1) steps any range still
  // waiting is heapsorted, so no order (however crafted) costs more than n·log n.
  static void SortValues(double* values, int count, int* begStack, int* endStack);
  // audio thread (readout): loudness range in LU, rounded to 0.1; 0.0 until the first value is stored.
  double GetRange() const;

  double* mValues = nullptr;        // mCapacity stored short-term mean squares in arrival order
  double* mWork = nullptr;          // mCapacity: the gated, sorted copy of the latest computation
  int mCapacity = 0;                // stored values at which the accumulation restarts; 0 without arrays
  double mAbsoluteGate = -70.0;     // LUFS
  double mRelativeGate = -20.0;     // LU below mUngatedLoudness
  double mLowPercentile = 10.0;
  double mHighPercentile = 95.0;
  int* mBegStack = nullptr;         // kStackLevels: first index of each range waiting in SortValues
  int* mEndStack = nullptr;         // kStackLevels: one past the last index of each waiting range
  double mRange = 0.0;              // LU, unrounded
  double mTotal = 0.0;              // sum of the stored mean squares since the last restart
  int mCount = 0;                   // values stored since the last restart
  double mUngatedLoudness = 0.0;    // loudness of the mean of the stored values, LUFS
  double mGateLoudness = 0.0;       // relative gate of the latest computation, LUFS
  int mGatedCount = 0;              // values at or above mGateLoudness in the latest computation
  double mLowLoudness = 0.0;        // loudness at the lower percentile, LUFS
  double mHighLoudness = 0.0;       // loudness at the upper percentile, LUFS

  // Loudness of mValues[i], LUFS, written when value i is stored.
  double* mValueLoudness = nullptr;
  // The first mCount stored values in ascending order, and the loudness of each.
  double* mSorted = nullptr;
  double* mSortedLoudness = nullptr;
  // Neighbours in mSorted whose loudness falls; 0 unless the logarithm were not monotonic.
  int mDisorder = 0;

private:
  // Puts the value stored last (with its loudness) into the first count + 1 entries of mSorted,
  // which hold the count values before it in ascending order.
  void Insert(int count, double value, double loudness);
};

// The sort behind LoudnessRange::SortValues, written over any element type with operator< so that
// tests can drive it with an adversarial comparison. Ascending, in place, without recursion; its
// only memory is the caller's two stacks of range bounds.
namespace boundedsort
{
  // Ranges this short are finished by insertion sort instead of being split further.
  constexpr int kInsertionMax = 16;

  template <typename T>
  void InsertionSort(T* v, int n)
  {
    for (int i = 1; i < n; ++i)
    {
      const T x = v[i];
      int j = i;
      while (j > 0 && x < v[j - 1])
      {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = x;
    }
  }

  // Restores the max-heap below root in v[0, n).
  template <typename T>
  void SiftDown(T* v, int root, int n)
  {
    const T x = v[root];
    int i = root;
    for (;;)
    {
      int child = 2 * i + 1;
      if (child >= n || child < 0)
        break;
      if (child + 1 < n && v[child] < v[child + 1])
        ++child;
      if (!(x < v[child]))
        break;
      v[i] = v[child];
      i = child;
    }
    v[i] = x;
  }

  template <typename T>
  void HeapSort(T* v, int n)
  {
    for (int i = n / 2 - 1; i >= 0; --i)
      SiftDown(v, i, n);
    for (int end = n - 1; end > 0; --end)
    {
      const T t = v[0];
      v[0] = v[end];
      v[end] = t;
      SiftDown(v, 0, end);
    }
  }

  // Index of the median of v[a], v[b], v[c].
  template <typename T>
  int MedianOfThree(const T* v, int a, int b, int c)
  {
    if (v[a] < v[b])
    {
      if (v[b] < v[c])
        return b;
      return v[a] < v[c] ? c : a;
    }
    if (v[a] < v[c])
      return a;
    return v[b] < v[c] ? c : b;
  }

  // Index of a pivot candidate near the median of v[beg, end): Tukey's ninther (median of three
  // medians of three) for longer ranges, the median of first, middle and last for short ones.
  // Rising, falling, organ-pipe and one-value-displaced orders all split near the middle with it.
  template <typename T>
  int PivotIndex(const T* v, int beg, int end)
  {
    const int n = end - beg;
    const int mid = beg + n / 2;
    const int last = end - 1;
    if (n < 40)
      return MedianOfThree(v, beg, mid, last);
    const int s = n / 8;
    const int a = MedianOfThree(v, beg, beg + s, beg + 2 * s);
    const int b = MedianOfThree(v, mid - s, mid, mid + s);
    const int c = MedianOfThree(v, last - 2 * s, last - s, last);
    return MedianOfThree(v, a, b, c);
  }

  inline int FloorLog2(int n)
  {
    int levels = 0;
    while (n > 1)
    {
      n >>= 1;
      ++levels;
    }
    return levels;
  }

  template <typename T>
  void Sort(T* values, int count, int* begStack, int* endStack)
  {
    if (count < 2)
      return;

    // Partition steps allowed before the waiting ranges are heapsorted: about twice what balanced
    // splits need, so ordinary data never reaches it and crafted data costs at most n·log n more.
    std::int64_t budget = 2 * static_cast<std::int64_t>(count) * (FloorLog2(count) + 1);

    begStack[0] = 0;
    endStack[0] = count;
    int k = 0;
    while (k >= 0)
    {
      const int beg = begStack[k];
      const int end = endStack[k];
      const int n = end - beg;
      if (n <= kInsertionMax)
      {
        InsertionSort(values + beg, n);
        --k;
        continue;
      }
      if (budget <= 0)
      {
        HeapSort(values + beg, n);
        --k;
        continue;
      }
      budget -= n;

      int left = beg;
      int right = end - 1;
      const int p = PivotIndex(values, beg, end);
      const T pivot = values[p];
      values[p] = values[left];

      // Hole partition around the pivot, the hole starting at values[left]. Both scans stop at
      // values equal to the pivot, so runs of equal values split in the middle, not one at a time.
      while (left < right)
      {
        while (left < right && pivot < values[right])
          --right;
        if (left < right)
          values[left++] = values[right];
        while (left < right && values[left] < pivot)
          ++left;
        if (left < right)
          values[right--] = values[left];
      }
      values[left] = pivot;

      // Level k keeps the part below the pivot, level k + 1 takes the part above it; the shorter
      // part goes on top and is sorted first, so each level holds at most half of the one below.
      begStack[k + 1] = left + 1;
      endStack[k + 1] = end;
      endStack[k] = left;
      ++k;
      if (endStack[k] - begStack[k] > endStack[k - 1] - begStack[k - 1])
      {
        const int b = begStack[k];
        const int e = endStack[k];
        begStack[k] = begStack[k - 1];
        endStack[k] = endStack[k - 1];
        begStack[k - 1] = b;
        endStack[k - 1] = e;
      }
    }
  }
}
