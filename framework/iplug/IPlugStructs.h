#pragma once

// Plain records shared by the plug-in base, its wrappers and the plug-in.

// The host's transport for the current block. Fields the host does not give keep these defaults
// (positions -1, transport stopped).
struct ITimeInfo
{
  double mTempo = 120.0;
  double mSamplePos = -1.0;
  double mPPQPos = -1.0;
  double mLastBar = -1.0;
  double mCycleStartPos = -1.0;
  double mCycleEndPos = -1.0;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

// Handed from the module entry to the wrapper's constructor; this platform needs nothing in it.
struct IPlugInstanceInfo {};

enum EAPI
{
  kAPIVST3,
  kAPIRTAS,
  kAPIHeadless
};

// One legal channel configuration: input count and output count.
struct ChannelIO
{
  int mIn, mOut;
};

#define MAX_PARAM_NAME_LEN 128
#define MAX_PARAM_LABEL_LEN 64
#define MAX_PARAM_DISPLAY_LEN 128
#define MAX_PARAM_DISPLAY_PRECISION 6
#define MAX_PARAM_DISPLAY_TEXTS 32
#define MAX_EFFECT_NAME_LEN 128
#define MAX_PRESET_NAME_LEN 256
