/*
 * Defines a parameter's range and converts its value between plain units, the host's 0..1 scale
 * and display text. The integer, enumeration and bool set-ups all end in InitDouble, each fixing
 * the kind first so that the later calls leave it alone. A value that arrives normalised is shaped
 * and, for integral kinds, rounded in FromNormalizedParam, then clamped and stored by Set. Display
 * texts form a short list searched in the order they were added.
 */
#include "iplug/IParam.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
void CopyText(char* dst, const char* src, size_t dstSize)
{
  std::strncpy(dst, src ? src : "", dstSize - 1);
  dst[dstSize - 1] = '\0';
}

// Number of times step must be multiplied by 10 to become integral, at most
// MAX_PARAM_DISPLAY_PRECISION. The test allows for the rounding error of the products (0.1 * 10 is
// exact, 0.3 * 10 is not).
int PrecisionFromStep(double step)
{
  // A step of 0.25 goes 0.25, 2.5, 25 and gives 2; a step of 0 already counts as integral and
  // gives 0.
  step = std::fabs(step);
  if (!std::isfinite(step)) return 0;
  int precision = 0;
  while (precision < MAX_PARAM_DISPLAY_PRECISION)
  {
    const double nearest = std::round(step);
    if (std::fabs(step - nearest) <= 1e-9 * step) break;
    step *= 10.0;
    ++precision;
  }
  return precision;
}

double Clamp01(double v)
{
  if (!(v >= 0.0)) return 0.0;  // also NaN
  return v > 1.0 ? 1.0 : v;
}
}  // namespace

IParam::IParam()
{
  mName[0] = '\0';
  mLabel[0] = '\0';
  for (DisplayText& d : mDisplayTexts)
  {
    d.mValue = 0;
    d.mText[0] = '\0';
  }
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, double shape)
{
  if (mType == kTypeNone) mType = kTypeDouble;
  CopyText(mName, name, sizeof(mName));
  CopyText(mLabel, label, sizeof(mLabel));
  if (!std::isfinite(minVal)) minVal = 0.0;
  if (!std::isfinite(step)) step = 0.0;
  if (!std::isfinite(maxVal)) maxVal = minVal + step;
  mMin = minVal;
  // Keeps the range at least one step wide: minimum 0, maximum 0.5 and step 1 give a maximum of 1.
  mMax = maxVal > minVal + step ? maxVal : minVal + step;
  mStep = step;
  mDefault = std::isfinite(defaultVal) ? defaultVal : minVal;
  mValue.store(mDefault, std::memory_order_relaxed);
  mDisplayPrecision = PrecisionFromStep(step);
  if (shape != 0.0) SetShape(shape);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums)
{
  mType = kTypeEnum;
  InitInt(name, defaultVal, 0, nEnums - 1);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label)
{
  if (mType == kTypeNone) mType = kTypeInt;
  InitDouble(name, static_cast<double>(defaultVal), static_cast<double>(minVal), static_cast<double>(maxVal),
             1.0, label, 1.0);
}

void IParam::InitBool(const char* name, bool defaultVal)
{
  if (mType == kTypeNone) mType = kTypeBool;
  InitInt(name, defaultVal ? 1 : 0, 0, 1);
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::SetDisplayText(int value, const char* text)
{
  if (mNDisplayTexts >= MAX_PARAM_DISPLAY_TEXTS) return;
  DisplayText& d = mDisplayTexts[mNDisplayTexts++];
  d.mValue = value;
  CopyText(d.mText, text, sizeof(d.mText));
}

void IParam::SetShape(double shape)
{
  if (std::isfinite(shape) && shape > 0.0) mShape = shape;
}

void IParam::Set(double plain)
{
  double v;
  // Tested first because NaN fails both range comparisons and would be stored as it is. An
  // infinity also gives the default, not a limit.
  if (!std::isfinite(plain))
    v = mDefault;
  else if (plain < mMin)
    v = mMin;
  else if (plain > mMax)
    v = mMax;
  else
    v = plain;
  mValue.store(v, std::memory_order_relaxed);
}

void IParam::SetNormalized(double normalizedValue)
{
  Set(FromNormalizedParam(normalizedValue));
}

// Inverse of FromNormalizedParam apart from its rounding. With range 0..100 and shape 2, plain 25
// gives 0.25, whose square root is 0.5. An empty range gives 0 instead of dividing by zero.
double IParam::ToNormalizedParam(double plain) const
{
  const double range = mMax - mMin;
  if (!(range > 0.0)) return 0.0;
  const double n = Clamp01((plain - mMin) / range);
  return mShape == 1.0 ? n : std::pow(n, 1.0 / mShape);
}

double IParam::FromNormalizedParam(double normalizedValue) const
{
  const double n = Clamp01(normalizedValue);
  const double shaped = mShape == 1.0 ? n : std::pow(n, mShape);
  double v = mMin + shaped * (mMax - mMin);
  if (mType != kTypeDouble && mStep > 0.0)
  {
    // Rounds to the nearest multiple of the step, halves upward: with range 0..3, step 1 and shape
    // 1, n = 0.5 gives 1.5 and so 2. The clamps below catch a multiple that lands outside the
    // range.
    v = std::floor(v / mStep + 0.5) * mStep;
    if (v > mMax) v = mMax;
    if (v < mMin) v = mMin;
  }
  return v;
}

void IParam::GetDisplayForHost(double value, bool normalized, char* buf) const
{
  if (!buf) return;
  if (normalized) value = FromNormalizedParam(value);
  if (mNDisplayTexts > 0 && std::isfinite(value))
  {
    // The cast drops the fraction, so 1.9 finds the text for 1. A value without a text is printed
    // as a number below.
    const char* text = GetDisplayText(static_cast<int>(value));
    if (text[0])
    {
      CopyText(buf, text, MAX_PARAM_DISPLAY_LEN);
      return;
    }
  }
  if (value == 0.0) value = 0.0;  // no "-0"
  std::snprintf(buf, MAX_PARAM_DISPLAY_LEN, "%.*f", mDisplayPrecision, value);
  // A value that rounds to zero from below prints as "-0.0"; show it as zero.
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1))
    std::memmove(buf, buf + 1, std::strlen(buf));
}

const char* IParam::GetDisplayText(int value) const
{
  // The first entry wins when a value was added twice.
  for (int i = 0; i < mNDisplayTexts; ++i)
    if (mDisplayTexts[i].mValue == value) return mDisplayTexts[i].mText;
  return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, int* pValue) const
{
  if (idx < 0 || idx >= mNDisplayTexts) return "";
  if (pValue) *pValue = mDisplayTexts[idx].mValue;
  return mDisplayTexts[idx].mText;
}

bool IParam::MapDisplayText(const char* text, double* pValue) const
{
  // The comparison is exact, case included, and *pValue is left alone when nothing matches.
  if (!text) return false;
  for (int i = 0; i < mNDisplayTexts; ++i)
  {
    if (std::strcmp(mDisplayTexts[i].mText, text) == 0)
    {
      if (pValue) *pValue = static_cast<double>(mDisplayTexts[i].mValue);
      return true;
    }
  }
  return false;
}
