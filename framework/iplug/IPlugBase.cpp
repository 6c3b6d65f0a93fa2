/*
 * Holds a plug-in's parameters, presets and channel layout, and carries values between host,
 * editor and audio processing. Presets and saved state share one format, a run of doubles in
 * parameter order, written by SerializeParams and read back by UnserializeParams. Editor edits,
 * restores and audio blocks take the same lock, which must be re-entrant because locked methods
 * call each other. For each block the wrapper may store a transport first, then calls
 * ProcessBuffersFromHost, which uses it up.
 */
#include "iplug/IPlugBase.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "igraphics/IGraphics.h"
#include "iplug/DenormalGuard.h"

namespace
{
void CopyName(char* dst, const char* src, size_t dstSize)
{
  std::strncpy(dst, src ? src : "", dstSize - 1);
  dst[dstSize - 1] = '\0';
}

// Marks a preset value that was not named; replaced by the parameter's current value.
constexpr double kUnnamedPresetValue = 9.999e-8;
}  // namespace

// A null plug-in gives a guard that holds no lock.
IMutexLock::IMutexLock(IPlugBase* pPlug) : mMutex(pPlug ? &pPlug->mMutex : nullptr)
{
  if (mMutex) mMutex->Enter();
}

// A negative parameter or preset count is treated as 0. mNParams and the mParams allocation use
// the same clamped count, which the bounds check in GetParam relies on.
IPlugBase::IPlugBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                     const char* productName, const char* mfrName, int vendorVersion, int uniqueID,
                     int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                     EAPI plugAPI)
  : mNParams(nParams > 0 ? nParams : 0),
    mParams(new IParam[nParams > 0 ? nParams : 0]),
    mPresets(nPresets > 0 ? static_cast<size_t>(nPresets) : 0u),
    mVersion(vendorVersion),
    mUniqueID(uniqueID),
    mMfrID(mfrID),
    mLatency(latency),
    mDoesMIDI(plugDoesMidi),
    mStateChunks(plugDoesChunks),
    mIsInst(plugIsInst),
    mAPI(plugAPI)
{
  CopyName(mEffectName, effectName, sizeof(mEffectName));
  CopyName(mProductName, productName, sizeof(mProductName));
  CopyName(mMfrName, mfrName, sizeof(mMfrName));
  ParseChannelIO(channelIOStr);
}

IPlugBase::~IPlugBase()
{
  // mGraphics is an owning raw pointer, taken over in AttachGraphics. Deleting it needs the full
  // IGraphics type, which the header only forward-declares.
  delete mGraphics;
}

// Pairs "in-out" separated by blanks, e.g. "1-1 2-2 6-6". Parsing stops at the first malformed pair.
void IPlugBase::ParseChannelIO(const char* str)
{
  mChannelIO.clear();
  mNInChannels = mNOutChannels = 0;
  if (!str) return;
  const char* p = str;
  for (;;)
  {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    char* end = nullptr;
    const long nIn = std::strtol(p, &end, 10);
    // Pairs read before a malformed one are kept: "2-2 1-" leaves just 2-2.
    if (end == p || *end != '-') break;
    p = end + 1;
    const long nOut = std::strtol(p, &end, 10);
    if (end == p || nIn < 0 || nOut < 0) break;
    p = end;
    ChannelIO io = {static_cast<int>(nIn), static_cast<int>(nOut)};
    mChannelIO.push_back(io);
    // The two maxima are taken separately, so "1-2 2-1" gives 2 inputs and 2 outputs although 2-2
    // is not a listed pair; LegalIO answers for pairs.
    if (io.mIn > mNInChannels) mNInChannels = io.mIn;
    if (io.mOut > mNOutChannels) mNOutChannels = io.mOut;
  }
}

bool IPlugBase::LegalIO(int nIn, int nOut) const
{
  for (const ChannelIO& io : mChannelIO)
    if ((nIn < 0 || io.mIn == nIn) && (nOut < 0 || io.mOut == nOut)) return true;
  return false;
}

const ChannelIO* IPlugBase::GetChannelIO(int idx) const
{
  return (idx >= 0 && idx < NChannelIO()) ? &mChannelIO[static_cast<size_t>(idx)] : nullptr;
}

int IPlugBase::GetEffectVersion(bool decimal) const
{
  if (!decimal) return mVersion;
  // The packed value has the revision in the low 8 bits, the minor number in the next 8 and the
  // major above: 0x1020A is 1, 2, 10 and gives 10210.
  const int major = (mVersion >> 16) & 0xFFFF;
  const int minor = (mVersion >> 8) & 0xFF;
  const int revision = mVersion & 0xFF;
  return 10000 * major + 100 * minor + revision;
}

bool IPlugBase::PopupHostContextMenuForParam(int paramIdx, int x, int y)
{
  (void)paramIdx; (void)x; (void)y;
  return false;
}

void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  if (!inputs || !outputs || nFrames <= 0) return;
  // Only channels present on both sides are copied; with 1 input and 2 outputs the second output
  // is not written here. Buffers shared by input and output are skipped, as they already hold the
  // audio.
  const int n = mNInChannels < mNOutChannels ? mNInChannels : mNOutChannels;
  for (int i = 0; i < n; ++i)
    if (inputs[i] && outputs[i] && inputs[i] != outputs[i])
      std::memmove(outputs[i], inputs[i], sizeof(double) * static_cast<size_t>(nFrames));
}

void IPlugBase::GetTime(ITimeInfo* pTimeInfo) const
{
  if (pTimeInfo && mTimeInfoValid) *pTimeInfo = mTimeInfo;
}

void IPlugBase::SetTimeInfoFromHost(const ITimeInfo& timeInfo)
{
  mTimeInfo = timeInfo;
  mTimeInfoValid = true;
}

void IPlugBase::SetSampleRate(double sampleRate)
{
  // An invalid rate is ignored and the previous one stays in force.
  if (std::isfinite(sampleRate) && sampleRate > 0.0) mSampleRate.store(sampleRate, std::memory_order_relaxed);
}

void IPlugBase::SetBlockSize(int blockSize)
{
  if (blockSize > 0) mBlockSize.store(blockSize, std::memory_order_relaxed);
}

void IPlugBase::ProcessBuffersFromHost(double** in, double** out, int nFrames)
{
  IMutexLock lock(this);
  // Declared after the lock, so it is destroyed first and the caller's floating-point mode is back
  // before the lock is released.
  DenormalGuard denormals;
  mOutputFrameOffset = 0;
  if (nFrames > 0 && out)
  {
    if (GetIsBypassed())
    {
      for (int i = 0; i < mNOutChannels; ++i)
      {
        if (!out[i]) continue;
        // An output without a matching input gets a null source and is filled with silence below.
        const double* src = (in && i < mNInChannels) ? in[i] : nullptr;
        if (src == out[i]) continue;
        if (src)
          std::memmove(out[i], src, sizeof(double) * static_cast<size_t>(nFrames));
        else
          std::memset(out[i], 0, sizeof(double) * static_cast<size_t>(nFrames));
      }
    }
    else if (in)
    {
      ProcessDoubleReplacing(in, out, nFrames);
    }
  }
  // Makes the stored transport count for one block only, so GetTime cannot hand out a stale
  // position if the wrapper stores none for the next.
  mTimeInfoValid = false;
}

IPlugBase::IPreset* IPlugBase::FirstFreePreset()
{
  // Slots are filled in index order, since the first unused one is taken.
  for (IPreset& p : mPresets)
    if (!p.mInitialized) return &p;
  return nullptr;
}

void IPlugBase::MakeDefaultPreset(const char* name, int nPresets)
{
  for (int i = 0; i < nPresets; ++i)
  {
    IPreset* pPreset = FirstFreePreset();
    if (!pPreset) return;
    pPreset->mInitialized = true;
    CopyName(pPreset->mName, name ? name : "Empty", sizeof(pPreset->mName));
    pPreset->mChunk.Clear();
    SerializeParams(&pPreset->mChunk);
  }
}

void IPlugBase::MakePresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* pPreset = FirstFreePreset();
  if (!pPreset) return;
  pPreset->mInitialized = true;
  CopyName(pPreset->mName, name, sizeof(pPreset->mName));

  // Starts with each entry marked as unnamed. With 3 parameters and only index 1 named, entries 0
  // and 2 keep the marker and are filled from the current values below, giving a 24-byte chunk.
  std::vector<double> values(static_cast<size_t>(mNParams), kUnnamedPresetValue);
  va_list vp;
  va_start(vp, nParamsNamed);
  for (int i = 0; i < nParamsNamed; ++i)
  {
    const int paramIdx = va_arg(vp, int);
    const IParam* pParam = GetParam(paramIdx);
    if (!pParam) break;
    // va_arg must name the type the caller really passed, so the parameters have to be defined
    // before this call: the kind decides between double and int, and an undefined kind is read as
    // double.
    if (pParam->Type() == IParam::kTypeDouble || pParam->Type() == IParam::kTypeNone)
      values[static_cast<size_t>(paramIdx)] = va_arg(vp, double);
    else
      values[static_cast<size_t>(paramIdx)] = static_cast<double>(va_arg(vp, int));
  }
  va_end(vp);

  pPreset->mChunk.Clear();
  for (int i = 0; i < mNParams; ++i)
  {
    double v = values[static_cast<size_t>(i)];
    if (v == kUnnamedPresetValue) v = mParams[i].Value();
    // Stored as given, without a range check; clamping happens when UnserializeParams passes the
    // value to Set.
    pPreset->mChunk.Put(&v);
  }
}

const char* IPlugBase::GetPresetName(int idx) const
{
  return (idx >= 0 && idx < NPresets()) ? mPresets[static_cast<size_t>(idx)].mName : "";
}

bool IPlugBase::IsPresetInitialized(int idx) const
{
  return idx >= 0 && idx < NPresets() && mPresets[static_cast<size_t>(idx)].mInitialized;
}

bool IPlugBase::RestorePreset(int idx)
{
  if (!IsPresetInitialized(idx)) return false;
  // Held until the return, so the values, the current index and the editor update belong together,
  // and AttachGraphics cannot replace the editor in between.
  IMutexLock lock(this);
  IPreset& preset = mPresets[static_cast<size_t>(idx)];
  if (mStateChunks)
    UnserializeState(&preset.mChunk, 0);
  else
    UnserializeParams(&preset.mChunk, 0);
  mCurrentPresetIdx.store(idx, std::memory_order_relaxed);
  RedrawParamControls();
  return true;
}

bool IPlugBase::RestorePreset(const char* name)
{
  if (!name) return false;
  // The match is case-sensitive, and the lowest slot wins when names repeat.
  for (int i = 0; i < NPresets(); ++i)
    if (mPresets[static_cast<size_t>(i)].mInitialized && std::strcmp(mPresets[static_cast<size_t>(i)].mName, name) == 0)
      return RestorePreset(i);
  return false;
}

bool IPlugBase::SerializeParams(ByteChunk* pChunk)
{
  if (!pChunk) return false;
  IMutexLock lock(this);
  for (int i = 0; i < mNParams; ++i)
  {
    const double v = mParams[i].Value();
    pChunk->Put(&v);
  }
  // The chunk is appended to, not cleared, so bytes it held before the call also make this true.
  return pChunk->Size() > 0;
}

int IPlugBase::UnserializeParams(ByteChunk* pChunk, int startPos)
{
  IMutexLock lock(this);
  // -1 stands for no more data, so a null chunk or negative start skips the reading loop and
  // pChunk is never dereferenced.
  int pos = (pChunk && startPos >= 0) ? startPos : -1;
  for (int i = 0; i < mNParams && pos >= 0; ++i)
  {
    double v = 0.0;
    // With 3 parameters and 16 bytes from position 0, pos goes 8, 16, -1: the first two are set
    // and the third keeps its value.
    pos = pChunk->Get(&v, pos);
    if (pos >= 0) mParams[i].Set(v);
  }
  // A separate loop, so each OnParamChange sees all the restored values, not a mix of old and new.
  // It runs even when the data ran out.
  for (int i = 0; i < mNParams; ++i) OnParamChange(i);
  return pos;
}

void IPlugBase::AttachGraphics(IGraphics* pGraphics)
{
  // Attaching the same editor again must stop here, or the delete below would free the object that
  // is then kept.
  if (pGraphics == mGraphics) return;
  IMutexLock lock(this);
  if (pGraphics)
    for (int i = 0; i < mNParams; ++i) pGraphics->SetParameterFromPlug(i, mParams[i].GetNormalized(), true);
  // The new editor has its values by now. A null argument just removes the old editor.
  delete mGraphics;
  mGraphics = pGraphics;
}

void IPlugBase::RedrawParamControls()
{
  if (!mGraphics) return;
  // Sends plain values with the last argument false, whereas AttachGraphics sends normalised ones
  // with true; value and flag must change together.
  for (int i = 0; i < mNParams; ++i) mGraphics->SetParameterFromPlug(i, mParams[i].Value(), false);
}

void IPlugBase::SetParameterFromGUI(int idx, double normalizedValue)
{
  IParam* pParam = GetParam(idx);
  if (!pParam) return;
  double reported;
  {
    IMutexLock lock(this);
    pParam->SetNormalized(normalizedValue);
    // Read back because storing may round: for a four-value enumeration 0.5 becomes value 2, and
    // the host is told 2/3. Taken under the lock, so no other locked change slips in between.
    reported = pParam->GetNormalized();
    OnParamChange(idx);
  }
  // The host hears of the edit only after the lock is released: its edit call may wait on locks of
  // its own, and the audio thread, which needs the plug-in lock for every block, must never wait on
  // them through ours.
  InformHostOfParamChange(idx, reported);
}
