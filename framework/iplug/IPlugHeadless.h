#pragma once

#include <vector>

#include "iplug/IPlugBase.h"

// A host-less wrapper: tests drive the plug-in through it as a host would (sample rate, reset,
// blocks with a transport, parameter changes, state, bypass) and read back every parameter report
// the plug-in made. Reports are kept in a fixed-capacity record, allocated in the constructor;
// recording never allocates and drops reports once the record is full.
class IPlugHeadless : public IPlugBase
{
public:
  enum EHostReportKind { kReportPerform, kReportBegin, kReportEnd };

  // One report of the plug-in to its host.
  struct HostReport
  {
    EHostReportKind mKind;
    int mIdx;
    double mValue;      // normalised; 0 for begin and end
    int mFrameOffset;   // GetOutputFrameOffset() at the time of the report
    int mBlock;         // number of the block in which it was made (from 0), -1 outside a block
  };

  static constexpr int kDefaultReportCapacity = 16384;

  IPlugHeadless(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr, int nPresets,
                const char* effectName, const char* productName, const char* mfrName,
                int vendorVersion, int uniqueID, int mfrID, int latency, bool plugDoesMidi,
                bool plugDoesChunks, bool plugIsInst, int nHostParams, int sideChainChannels);

  // Host calls.
  void HostSetSampleRate(double sampleRate);
  void HostSetBlockSize(int blockSize);
  // Calls Reset under the plug-in lock.
  void HostReset();
  // One block with the current transport; the sample position advances while it runs.
  void HostProcess(double** in, double** out, int nFrames);
  void HostSetTransport(bool running);
  // The full transport record given with the following blocks.
  void HostSetTimeInfo(const ITimeInfo& timeInfo);
  // Under the lock: sets the parameter from a normalised value, pushes it to the editor's controls,
  // then OnParamChange. An index without a parameter is ignored.
  void HostSetParam(int idx, double normalized);
  // The saved state (SerializeState): true when it holds data.
  bool HostGetState(ByteChunk* pChunk);
  // UnserializeState from position 0, then the editor redraws every parameter's controls; true when
  // the data did not run out.
  bool HostSetState(ByteChunk* pChunk);
  void HostSetBypass(bool bypassed) { SetBypassed(bypassed); }
  int GetNHostParams() const { return mNHostParams; }
  int GetSideChainChannels() const { return mSideChainChannels; }
  // Number of blocks processed so far.
  int NBlocksProcessed() const;

  // The record of reports. Readers and writers take the plug-in lock.
  int NReports();
  HostReport GetReport(int i);
  // Copies the record out (allocates; for tests, not for the audio path).
  std::vector<HostReport> GetReports();
  int NDroppedReports();
  void ClearReports();
  // Replaces the record with one of the given capacity (allocates; never during a block).
  void SetReportCapacity(int capacity);

  // audio thread or GUI thread: records the report.
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int idx) override;
  void EndInformHostOfParamChange(int idx) override;

private:
  void Record(EHostReportKind kind, int idx, double value);

  int mNHostParams;
  int mSideChainChannels;
  ITimeInfo mHostTime;
  int mBlockCount = 0;
  int mCurrentBlock = -1;

  std::vector<HostReport> mReports;   // capacity fixed, size = number recorded
  int mDropped = 0;
};
