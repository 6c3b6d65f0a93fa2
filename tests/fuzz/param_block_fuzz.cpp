// The parameter block restore of the plug-in object: the input's first two bytes give the start
// offset (it may lie before, inside or past the data), the rest is the block. Checked: the answer
// is the offset after the 19th value or -1; every value wholly present was applied (clamped, a
// non-finite one restoring the default) and the others kept; the settings mirror follows the
// parameters; saving and restoring again changes nothing; a block then measures in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "Tolvane.h"
#include "igraphics/IGraphics.h"

namespace {

class Probe : public Tolvane {
 public:
  Probe() : Tolvane(IPlugInstanceInfo()) {}
  using Tolvane::mEbuChannelConfig;
  using Tolvane::mMode;
  using Tolvane::mRmsChannelConfig;
  using Tolvane::mRmsMeterMode;
  using Tolvane::mRmsWindowMs;
  using Tolvane::mSync;
};

Probe* gPlug;

std::vector<double> Values() {
  std::vector<double> v;
  for (int i = 0; i < kNumParams; ++i) v.push_back(gPlug->GetParam(i)->Value());
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPlug = new Probe();
  gPlug->HostSetSampleRate(8000.0);  // the lowest rate: the shortest rings for each restart to clear
  gPlug->HostReset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int start = static_cast<int>(static_cast<int16_t>(data[0] | (data[1] << 8)));
  ByteChunk chunk;
  chunk.PutBytes(data + 2, static_cast<int>(size - 2));
  const int length = chunk.Size();

  const std::vector<double> before = Values();
  const int end = gPlug->UnserializeParams(&chunk, start);
  const bool whole = start >= 0 && start + 8 * kNumParams <= length;
  FUZZ_CHECK(end == (whole ? start + 8 * kNumParams : -1), "start %d, %d bytes: answered %d", start, length, end);

  const std::vector<double> after = Values();
  for (int i = 0; i < kNumParams; ++i) {
    const IParam* p = gPlug->GetParam(i);
    const double v = after[static_cast<size_t>(i)];
    FUZZ_CHECK(std::isfinite(v) && v >= p->GetMin() && v <= p->GetMax(), "parameter %d is %g", i, v);
    const int at = start + 8 * i;
    double want = before[static_cast<size_t>(i)];
    if (start >= 0 && at + 8 <= length) {
      double stored;
      std::memcpy(&stored, chunk.GetBytes() + at, 8);
      want = !std::isfinite(stored) ? p->GetDefault() : std::min(std::max(stored, p->GetMin()), p->GetMax());
    }
    FUZZ_CHECK(v == want, "start %d, %d bytes: parameter %d is %.17g, not %.17g", start, length, i, v, want);
  }
  FUZZ_CHECK(gPlug->mMode == static_cast<int>(after[kType]), "mode %d for Type %g", gPlug->mMode, after[kType]);
  FUZZ_CHECK(gPlug->mSync == static_cast<int>(after[kSync]), "sync %d", gPlug->mSync);
  FUZZ_CHECK(gPlug->mRmsChannelConfig == static_cast<int>(after[kRmsChannelConfig]), "RMS channels %d",
             gPlug->mRmsChannelConfig);
  FUZZ_CHECK(gPlug->mRmsMeterMode == static_cast<int>(after[kRmsMeterMode]), "RMS meter mode %d", gPlug->mRmsMeterMode);
  FUZZ_CHECK(gPlug->mRmsWindowMs == after[kRmsWindow], "RMS window %g for %g", gPlug->mRmsWindowMs, after[kRmsWindow]);
  FUZZ_CHECK(gPlug->mEbuChannelConfig == static_cast<int>(after[kEbuChannelConfig]), "EBU channels %d",
             gPlug->mEbuChannelConfig);

  ByteChunk saved;
  FUZZ_CHECK(gPlug->SerializeParams(&saved) && saved.Size() == 8 * kNumParams, "the block is %d bytes", saved.Size());
  FUZZ_CHECK(gPlug->UnserializeParams(&saved, 0) == 8 * kNumParams, "its own block restores whole");
  FUZZ_CHECK(Values() == after, "its own block restores to the same values");

  double in[kNumChannels][48], out[kNumChannels][48];
  double* ins[kNumChannels];
  double* outs[kNumChannels];
  for (int c = 0; c < kNumChannels; ++c) {
    for (int f = 0; f < 48; ++f) in[c][f] = 0.7 * std::sin(0.3 * f + c);
    ins[c] = in[c];
    outs[c] = out[c];
  }
  gPlug->ClearReports();
  gPlug->HostProcess(ins, outs, 48);
  for (int c = 0; c < kNumChannels; ++c)
    FUZZ_CHECK(std::memcmp(in[c], out[c], sizeof in[c]) == 0, "channel %d passes unchanged", c);
  for (const IPlugHeadless::HostReport& r : gPlug->GetReports())
    FUZZ_CHECK(r.mValue >= 0.0 && r.mValue <= 1.0, "report of %d reads %g", r.mIdx, r.mValue);
  return 0;
}
