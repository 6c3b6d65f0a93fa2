/*
 * Stands in for a host in one object: each host-side call changes the plug-in or the stored
 * transport, and reports the plug-in makes are appended to a record that can be read back later.
 * HostProcess hands the stored transport to the base class, runs the block and then moves the
 * position on. Most calls take the plug-in lock, which is re-entrant, so a report made while a
 * block is running can take it again on the same thread.
 */
#include "iplug/IPlugHeadless.h"

#include "igraphics/IGraphics.h"

IPlugHeadless::IPlugHeadless(IPlugInstanceInfo instanceInfo, int nParams, const char* channelIOStr,
                             int nPresets, const char* effectName, const char* productName,
                             const char* mfrName, int vendorVersion, int uniqueID, int mfrID, int latency,
                             bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst, int nHostParams,
                             int sideChainChannels)
  : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion, uniqueID,
              mfrID, latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIHeadless),
    mNHostParams(nHostParams),
    mSideChainChannels(sideChainChannels)
{
  (void)instanceInfo;
  // The reserved capacity is also the limit Record checks, so it must be set before the first
  // report.
  mReports.reserve(kDefaultReportCapacity);
}

void IPlugHeadless::HostSetSampleRate(double sampleRate)
{
  SetSampleRate(sampleRate);
}

void IPlugHeadless::HostSetBlockSize(int blockSize)
{
  SetBlockSize(blockSize);
}

void IPlugHeadless::HostReset()
{
  IMutexLock lock(this);
  Reset();
}

void IPlugHeadless::HostSetTransport(bool running)
{
  IMutexLock lock(this);
  mHostTime.mTransportIsRunning = running;
  // A position still at its default of -1 starts from 0; one already reached is kept, so stopping
  // and restarting resumes there.
  if (running && mHostTime.mSamplePos < 0.0) mHostTime.mSamplePos = 0.0;
}

void IPlugHeadless::HostSetTimeInfo(const ITimeInfo& timeInfo)
{
  IMutexLock lock(this);
  mHostTime = timeInfo;
}

void IPlugHeadless::HostProcess(double** in, double** out, int nFrames)
{
  IMutexLock lock(this);
  // Reports made during processing carry this number: 0 in the first block, 1 in the second.
  mCurrentBlock = mBlockCount;
  SetTimeInfoFromHost(mHostTime);
  ProcessBuffersFromHost(in, out, nFrames);
  // Advances only after processing, so a block sees its own start: from 0 with 512 frames, the
  // next block sees 512.
  if (mHostTime.mTransportIsRunning && nFrames > 0) mHostTime.mSamplePos += nFrames;
  mCurrentBlock = -1;
  ++mBlockCount;
}

int IPlugHeadless::NBlocksProcessed() const
{
  return mBlockCount;
}

void IPlugHeadless::HostSetParam(int idx, double normalized)
{
  IMutexLock lock(this);
  IParam* pParam = GetParam(idx);
  if (!pParam) return;
  pParam->SetNormalized(normalized);
  // Reads the value back so the editor shows what the parameter holds, not what was asked for.
  if (GetGUI()) GetGUI()->SetParameterFromPlug(idx, pParam->GetNormalized(), true);
  OnParamChange(idx);
}

bool IPlugHeadless::HostGetState(ByteChunk* pChunk)
{
  if (!pChunk) return false;
  IMutexLock lock(this);
  return SerializeState(pChunk);
}

bool IPlugHeadless::HostSetState(ByteChunk* pChunk)
{
  if (!pChunk) return false;
  IMutexLock lock(this);
  const int pos = UnserializeState(pChunk, 0);
  RedrawParamControls();
  return pos >= 0;
}

void IPlugHeadless::Record(EHostReportKind kind, int idx, double value)
{
  IMutexLock lock(this);
  // Staying below capacity means push_back never reallocates.
  if (mReports.size() < mReports.capacity())
    mReports.push_back(HostReport{kind, idx, value, GetOutputFrameOffset(), mCurrentBlock});
  else
    ++mDropped;
}

void IPlugHeadless::InformHostOfParamChange(int idx, double normalizedValue)
{
  Record(kReportPerform, idx, normalizedValue);
}

void IPlugHeadless::BeginInformHostOfParamChange(int idx)
{
  Record(kReportBegin, idx, 0.0);
}

void IPlugHeadless::EndInformHostOfParamChange(int idx)
{
  Record(kReportEnd, idx, 0.0);
}

int IPlugHeadless::NReports()
{
  IMutexLock lock(this);
  return static_cast<int>(mReports.size());
}

IPlugHeadless::HostReport IPlugHeadless::GetReport(int i)
{
  IMutexLock lock(this);
  // An index out of range yields a placeholder, recognisable by mIdx -1 since its kind is a real
  // one.
  if (i < 0 || i >= static_cast<int>(mReports.size())) return HostReport{kReportPerform, -1, 0.0, 0, -1};
  return mReports[static_cast<size_t>(i)];
}

std::vector<IPlugHeadless::HostReport> IPlugHeadless::GetReports()
{
  IMutexLock lock(this);
  return mReports;
}

int IPlugHeadless::NDroppedReports()
{
  IMutexLock lock(this);
  return mDropped;
}

void IPlugHeadless::ClearReports()
{
  IMutexLock lock(this);
  // Clearing keeps the vector's capacity, so recording can go on without allocating.
  mReports.clear();
  mDropped = 0;
}

void IPlugHeadless::SetReportCapacity(int capacity)
{
  IMutexLock lock(this);
  std::vector<HostReport> fresh;
  fresh.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0u);
  // Earlier reports go with the old storage, freed when fresh leaves scope.
  mReports.swap(fresh);
  mDropped = 0;
}
