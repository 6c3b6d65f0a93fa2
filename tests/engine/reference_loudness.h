// Plain, slow transcriptions of the loudness records exactly as their algorithms are written: a
// logarithm per stored block or value on every pass, the gate run on every offered block or value,
// the copy-gate-sort of the loudness range with its first-value-pivot quicksort (quadratic on
// ordered data), and the division by a0n in the filter. The tests check the engine's faster
// routes against these bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace reference
{
  inline double Loudness(double m)
  {
    return std::fabs(m) > 4.667e-15 ? 4.342944819 * std::log(m) - 0.691 : -144.0;
  }

  inline double Round(double x) { return std::floor(10.0 * x + 0.5) / 10.0; }

  // m = 10^((L + 0.691) / 10): a mean square of loudness about L.
  inline double MeanSquareOf(double loudness) { return std::pow(10.0, (loudness + 0.691) / 10.0); }

  // The smallest mean square whose loudness is at or above target, so exactly at a gate or at a
  // rounding half when some mean square reaches it, else the nearest loudness above.
  inline double MeanSquareAtOrAbove(double target)
  {
    double m = MeanSquareOf(target);
    while (Loudness(m) >= target)
      m = std::nextafter(m, 0.0);
    while (Loudness(m) < target)
      m = std::nextafter(m, HUGE_VAL);
    return m;
  }

  struct PlainBiquad
  {
    double x1 = 0, x2 = 0, x0 = 0, y1 = 0, y2 = 0, y0 = 0;
    double a0n = 1, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;

    // c is the stage's held product π·f0.
    void Init(double fs, double c, double Vb, double Vl, double Vh, double Q)
    {
      const double K = std::tan(c / fs);
      const double K2 = K * K;
      const double r = K / Q;
      const double a0 = (r + K2) + 1;
      b0 = ((Vl * K2 + Vb * r) + Vh) / a0;
      b1 = 2 * (Vl * K2 - Vh) / a0;
      b2 = ((Vl * K2 - Vb * r) + Vh) / a0;
      a1 = 2 * (K2 - 1) / a0;
      a2 = ((K2 - r) + 1) / a0;
      a0n = 1.0;
      x1 = x2 = x0 = y1 = y2 = y0 = 0.0;
    }

    double Process(double x)
    {
      double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      y = y / a0n;
      x2 = x1;
      x1 = x;
      x0 = x;
      y2 = y1;
      y1 = y;
      y0 = y;
      return y;
    }
  };

  struct PlainWindow
  {
    std::vector<double> ring;
    int length = 0;
    double overlap = 0;
    int pos = 0;
    double sum = 0, leaving = 0, meanSquare = 0, maxMeanSquare = 0;
    int full = 0, ready = 0, sinceLast = 0;

    void Init(double lengthMs, double ov, double fs)
    {
      length = static_cast<int>(lengthMs * 0.001 * fs);
      ring.assign(length, 0.0);
      overlap = ov;
      Reset();
    }

    void Reset()
    {
      for (double& r : ring)
        r = 0.0;
      sum = leaving = meanSquare = maxMeanSquare = 0.0;
      pos = full = ready = sinceLast = 0;
    }

    int AddSample(double y0, double y1, double y2, double y3, double y4, double y5, int config)
    {
      double w3 = 1.0, w4 = 1.0, w5 = 1.0;
      if (config == 2)
      {
        w3 = 1.41;
        w4 = 1.41;
        w5 = 0.0;
      }
      else if (config == 3)
      {
        w3 = 0.0;
        w4 = 1.41;
        w5 = 1.41;
      }
      const double p = y0 * y0 + y1 * y1 + y2 * y2 + w3 * (y3 * y3) + w4 * (y4 * y4) + w5 * (y5 * y5);
      ready = 0;
      sum += p;
      leaving = ring[pos];
      ring[pos] = p;
      sinceLast += 1;
      pos += 1;
      if (pos == length)
      {
        pos = 0;
        if (full == 0)
        {
          maxMeanSquare = sum / length;
          full = 1;
        }
      }
      if (full == 1)
      {
        sum -= leaving;
        if (sum < 0.0)
          sum = 0.0;
        if (sinceLast > (1.0 - overlap) * length)
        {
          meanSquare = sum / length;
          sinceLast = 0;
          maxMeanSquare = maxMeanSquare < meanSquare ? meanSquare : maxMeanSquare;
          ready = 1;
        }
      }
      return ready;
    }

    double GetLoudness() const { return Round(Loudness(meanSquare)); }
    double GetMaxLoudness() const { return Round(Loudness(maxMeanSquare)); }
  };

  inline double GatedMean(const double* values, int count, double threshold)
  {
    double sum = 0.0, n = 0.0;
    for (int i = 0; i < count; ++i)
    {
      if (Loudness(values[i]) >= threshold)
      {
        sum += values[i];
        n += 1.0;
      }
    }
    if (n == 0.0)
      return -144.0;
    return Loudness(sum / n);
  }

  // GatedMean with the loudness of each value given beside it (loud[i] = Loudness(values[i])):
  // the same comparisons and additions, without the logarithms.
  inline double GatedMeanOfLoudness(const double* values, const double* loud, int count, double threshold)
  {
    double sum = 0.0, n = 0.0;
    for (int i = 0; i < count; ++i)
    {
      if (loud[i] >= threshold)
      {
        sum += values[i];
        n += 1.0;
      }
    }
    if (n == 0.0)
      return -144.0;
    return Loudness(sum / n);
  }

  struct PlainIntegrated
  {
    double total = 0, ungated = -141.0;
    std::vector<double> blocks;
    int capacity = 0, count = 0;
    double integrated = -141.0;
    // With this set, each block's loudness is taken once when it is stored and the gate reads it
    // from there: the logarithm is a pure function, so nothing else changes, and a run through the
    // real capacity takes seconds instead of an hour of logarithms.
    bool logOnce = false;
    std::vector<double> loud;

    void Init(int cap)
    {
      capacity = cap;
      blocks.assign(cap, 0.0);
      loud.assign(cap, 0.0);
      Reset();
    }

    void Reset()
    {
      for (double& b : blocks)
        b = 0.0;
      count = 0;
      total = 0.0;
      ungated = integrated = -141.0;
    }

    void AddBlock(double m)
    {
      if (Loudness(m) >= -70.0)
      {
        total += m;
        blocks[count] = m;
        loud[count] = Loudness(m);
        count += 1;
      }
      if (count > 0)
      {
        ungated = Loudness(total / count);
        integrated = logOnce ? GatedMeanOfLoudness(blocks.data(), loud.data(), count, ungated + -10.0)
                             : GatedMean(blocks.data(), count, ungated + -10.0);
      }
      if (count == capacity)
      {
        total = 0.0;
        count = 0;
      }
    }

    double GetLoudness() const { return Round(integrated); }
  };

  inline int GateValues(double* values, int count, double threshold)
  {
    int i = 0;
    for (int j = 0; j < count; ++j)
    {
      if (Loudness(values[j]) >= threshold)
      {
        values[i] = values[j];
        ++i;
      }
    }
    return i;
  }

  // The quicksort as written: first value as pivot, shorter part sorted first. Counts comparisons
  // of values so that tests can show the cost of ordered data.
  inline long long SortValues(double* values, int count, int* begStack, int* endStack)
  {
    long long comparisons = 0;
    begStack[0] = 0;
    endStack[0] = count;
    int k = 0;
    while (k >= 0)
    {
      int L = begStack[k];
      int R = endStack[k] - 1;
      if (!(L < R))
      {
        k -= 1;
        continue;
      }
      const double pivot = values[L];
      while (L < R)
      {
        while ((++comparisons, values[R] >= pivot) && L < R)
          R -= 1;
        if (L < R)
        {
          values[L] = values[R];
          L += 1;
        }
        while ((++comparisons, values[L] <= pivot) && L < R)
          L += 1;
        if (L < R)
        {
          values[R] = values[L];
          R -= 1;
        }
      }
      values[L] = pivot;
      begStack[k + 1] = L + 1;
      endStack[k + 1] = endStack[k];
      endStack[k] = L;
      k += 1;
      if (endStack[k] - begStack[k] > endStack[k - 1] - begStack[k - 1])
      {
        const int b = begStack[k], e = endStack[k];
        begStack[k] = begStack[k - 1];
        endStack[k] = endStack[k - 1];
        begStack[k - 1] = b;
        endStack[k - 1] = e;
      }
    }
    return comparisons;
  }

  struct PlainRange
  {
    std::vector<double> values, work;
    int capacity = 0;
    int begStack[300] = {}, endStack[300] = {};
    double range = 0, total = 0;
    int count = 0;
    double ungated = 0, gate = 0;
    int gatedCount = 0;
    double low = 0, high = 0;
    // With this set, the gated copy is sorted by the standard library instead of the quicksort as
    // written: every correct sort leaves the same array (the stored values are positive or +inf,
    // so values that compare equal have the same bits), and ordered data stays n·log n.
    bool anySort = false;

    void Init(int cap)
    {
      capacity = cap;
      values.assign(cap, 0.0);
      work.assign(cap, 0.0);
      Reset();
    }

    void Reset()
    {
      count = 0;
      range = 0.0;
      total = 0.0;
    }

    void AddValue(double m)
    {
      if (Loudness(m) >= -70.0)
      {
        total += m;
        values[count] = m;
        count += 1;
        ungated = Loudness(total / count);
      }
      if (count > 0)
      {
        for (int i = 0; i < count; ++i)
          work[i] = values[i];
        gate = ungated + -20.0;
        gatedCount = GateValues(work.data(), count, gate);
        if (anySort)
          std::sort(work.begin(), work.begin() + gatedCount);
        else
          SortValues(work.data(), gatedCount, begStack, endStack);
        const int g = gatedCount;
        // Only a sum of finite values overflowing to infinity leaves no value at the gate; the
        // engine then keeps its range, and so does this transcription.
        if (g > 0)
        {
          const int lo = static_cast<int>(std::floor(10.0 * (g - 1) / 100 + 0.5));
          const int hi = static_cast<int>(std::floor(95.0 * (g - 1) / 100 + 0.5));
          low = Loudness(work[lo]);
          high = Loudness(work[hi]);
          range = high - low;
        }
      }
      if (count == capacity)
      {
        total = 0.0;
        count = 0;
      }
    }

    double GetRange() const { return Round(range); }
  };
}
