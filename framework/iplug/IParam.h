#pragma once

#include <atomic>

#include "iplug/IPlugStructs.h"

// One host parameter: kind, range, step, shape, unit label, display texts and its current value in
// plain units. Definitions (Init..., SetDisplayText, SetShape) happen once while the plug-in is
// built, before any other thread sees it. The value lives in an atomic: it is written under the
// plug-in lock and read from the GUI and host threads without it. Names, labels and display texts
// are held in fixed arrays, so nothing here allocates after construction.
class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  IParam();

  // Kind continuous unless a kind was set before; maximum kept is max(maxVal, minVal + step);
  // derives the display precision from the step; a shape of 0 keeps the current shape.
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", double shape = 1.0);
  // Kind enumeration; values 0 .. nEnums - 1, step 1, no label.
  void InitEnum(const char* name, int defaultVal, int nEnums);
  // Kind integer unless set before; step 1.
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "");
  // Kind bool; values 0 and 1 with the display texts "off" and "on".
  void InitBool(const char* name, bool defaultVal);

  // Appends the display text of one value; at most MAX_PARAM_DISPLAY_TEXTS, each cut to
  // MAX_PARAM_DISPLAY_LEN - 1 characters.
  void SetDisplayText(int value, const char* text);
  void SetShape(double shape);
  // An output parameter carries a value the plug-in itself writes while it runs (a meter reading):
  // hosts may read it but never set or automate it.
  void SetIsOutput(bool isOutput) { mIsOutput = isOutput; }
  bool IsOutput() const { return mIsOutput; }

  // Clamps to min..max and stores; a value that is not finite stores the default instead. Never
  // rounds to the step. Allocation-free, safe on the audio thread.
  void Set(double plain);
  // Maps through the shape (rounding integral kinds to the step), then Set.
  void SetNormalized(double normalizedValue);

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  int Int() const { return static_cast<int>(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  double GetNormalized() const { return ToNormalizedParam(Value()); }

  // n = ((v - min) / (max - min))^(1 / shape), clamped to 0..1.
  double ToNormalizedParam(double plain) const;
  // n clamped to 0..1 first, v = min + n^shape (max - min); integral kinds rounded to the step.
  double FromNormalizedParam(double normalizedValue) const;

  // Writes the display text of the current value into buf (MAX_PARAM_DISPLAY_LEN bytes): the
  // value's display text when it has one, else the number with the display precision.
  void GetDisplayForHost(char* buf) const { GetDisplayForHost(Value(), false, buf); }
  void GetDisplayForHost(double value, bool normalized, char* buf) const;

  const char* GetNameForHost() const { return mName; }
  const char* GetLabelForHost() const { return mLabel; }
  int GetNDisplayTexts() const { return mNDisplayTexts; }
  // The display text for value, or "" when it has none.
  const char* GetDisplayText(int value) const;
  // Index-th display text and its value, or "" for an index out of range.
  const char* GetDisplayTextAtIdx(int idx, int* pValue = nullptr) const;
  // True and *pValue set when text is one of the display texts.
  bool MapDisplayText(const char* text, double* pValue) const;

  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  double GetShape() const { return mShape; }
  int GetPrecision() const { return mDisplayPrecision; }
  double GetDefaultNormalized() const { return ToNormalizedParam(mDefault); }

  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

private:
  struct DisplayText
  {
    int mValue;
    char mText[MAX_PARAM_DISPLAY_LEN];
  };

  EParamType mType = kTypeNone;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mShape = 1.0;
  bool mIsOutput = false;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  char mName[MAX_PARAM_NAME_LEN];
  char mLabel[MAX_PARAM_LABEL_LEN];
  int mNDisplayTexts = 0;
  DisplayText mDisplayTexts[MAX_PARAM_DISPLAY_TEXTS];
};
