// The metering road, the hand-over, the output update and setting changes allocate nothing.
#include "TestAllocator.h"
#include "PluginHarness.h"

// Runs audio through the plug-in after each of a chain of setting changes and counts allocations
// over the change, the blocks and a simulated meter click together. Buffers are filled and their
// pointers taken beforehand, so the fixture's own allocations stay out of the count. The instance
// is kept from one change to the next, so the order of the table decides the state each change
// starts from.
class AllocationTest : public PluginTest
{
};

TEST_F(AllocationTest, BlocksAndSettingChangesAllocateNothing)
{
  StartAt(48000.0);
  double* in[kChannels];
  double* out[kChannels];
  for (int k = 0; k < kChannels; ++k)
  {
    for (int u = 0; u < kMaxBlock; ++u) inputs[k][u] = 0.5 * std::sin(0.01 * u * (k + 1));
    in[k] = inputs[k].data();
    out[k] = outputs[k].data();
  }
  plug->HostSetTransport(true);

  struct Change
  {
    int idx;
    double value;
  };
  const Change changes[] = {
    {kType, kModeRms}, {kRmsMeterMode, kRmsPlus3Db}, {kRmsWindow, 10.0}, {kRmsChannelConfig, kRms6Channel},
    {kSync, 1}, {kType, kModeEbu}, {kEbuChannelConfig, kEbu51Surround}, {kSync, 0}, {kType, kModeRms},
  };
  for (const Change& change : changes)
  {
    // Converted before the counter exists, so the lookup is not part of the count.
    const double normalized = plug->GetParam(change.idx)->ToNormalizedParam(change.value);
    tolvane_test::ScopedAllocationCounter allocs;
    plug->HostSetParam(change.idx, normalized);
    // Three seconds in odd blocks: hand-overs, output updates and (in EBU mode) kept blocks.
    for (int block = 0; block < 300; ++block) plug->HostProcess(in, out, 479);
    Gui()->mMouseButtonDown = true;
    plug->OnParamChange(kMeterClickBase + 2);
    Gui()->mMouseButtonDown = false;
    EXPECT_EQ(allocs.Count(), 0u) << "after setting " << change.idx << " to " << change.value;
  }
  EXPECT_EQ(plug->NDroppedReports(), 0) << "the report record is large enough to see every update";
}
