/*
 * Implements the editor's base control and its panel, bitmap, knob and text variants. Input
 * handlers change a control's value freely and then call SetDirty, which clamps it to 0..1, marks
 * the control dirty and, for user changes, passes the value to the plug-in. Values coming from the
 * plug-in take the same path but are not sent back. Text travels separately: the writer publishes
 * whole strings by exchanging slots, and Draw picks up the latest one.
 */
#include "igraphics/IControl.h"

#include <cmath>
#include <cstring>

#include "igraphics/IGraphics.h"
#include "iplug/IPlugBase.h"

namespace
{
// 0..1; NaN becomes 0.
double ClampUnit(double v)
{
  if (!(v >= 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}
}  // namespace

IRECT FrameRect(int x, int y, const IBitmap* pBitmap)
{
  // Without a bitmap the rectangle is empty, so the control can still be constructed.
  if (!pBitmap) return IRECT(x, y, x, y);
  return IRECT(x, y, x + pBitmap->FrameW(), y + pBitmap->FrameH());
}

IControl::IControl(IPlugBase* pPlug, IRECT pR, int paramIdx, IChannelBlend blendMethod)
  : mPlug(pPlug), mRECT(pR), mTargetRECT(pR), mParamIdx(paramIdx), mBlend(blendMethod)
{
}

void IControl::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  (void)x; (void)y;
  if (pMod && pMod->R) PromptUserInput();
}

void IControl::OnMouseDblClick(int x, int y, IMouseMod* pMod)
{
  OnMouseDown(x, y, pMod);
}

void IControl::OnMouseWheel(int x, int y, IMouseMod* pMod, int d)
{
  (void)x; (void)y;
  const double step = (pMod && (pMod->S || pMod->C)) ? 0.001 : 0.01;
  // The sum may leave 0..1 here; SetDirty clamps it before the plug-in receives it.
  mValue += step * d;
  SetDirty(true);
}

bool IControl::Draw(IGraphics* pGraphics)
{
  (void)pGraphics;
  return true;
}

void IControl::SetValueFromPlug(double value)
{
  value = ClampUnit(value);
  // A negative default means no value has come yet: the first one also becomes the default and
  // marks the control dirty even if mValue already equals it. The clamped default is never
  // negative, which ends this state.
  if (mDefaultValue < 0.0)
  {
    mDefaultValue = value;
    mValue = value;
    SetDirty(false);
  }
  else if (mValue != value)
  {
    mValue = value;
    SetDirty(false);
  }
}

void IControl::SetValueFromUserInput(double value)
{
  if (mValue != value)
  {
    mValue = value;
    SetDirty(true);
  }
}

void IControl::SetDirty(bool pushParamToPlug)
{
  const double v = mValue;
  const double clamped = ClampUnit(v);
  if (clamped != v || std::isnan(v)) mValue = clamped;
  mDirty.store(true, std::memory_order_seq_cst);
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, clamped);
}

void IControl::Hide(bool hide)
{
  // Ordered before the dirty mark: the editor clears the mark, then reads the flag.
  mHide.store(hide, std::memory_order_seq_cst);
  SetDirty(false);
}

void IControl::GrayOut(bool gray)
{
  mGrayed.store(gray, std::memory_order_relaxed);
  SetDirty(false);
}

void IControl::SetClean()
{
  // A pending redraw request is used up here and leaves the control dirty for one more round.
  mDirty.store(mRedraw.exchange(false, std::memory_order_relaxed), std::memory_order_seq_cst);
}

IGraphics* IControl::GetGUI() const
{
  if (mGraphics) return mGraphics;
  return mPlug ? mPlug->GetGUI() : nullptr;
}

void IControl::PromptUserInput()
{
  PromptUserInput(&mRECT);
}

void IControl::PromptUserInput(IRECT* pTextRect)
{
  if (mParamIdx < 0 || mDisablePrompt || !mPlug) return;
  IGraphics* pGraphics = GetGUI();
  if (!pGraphics) return;
  pGraphics->PromptUserInput(this, mPlug->GetParam(mParamIdx), pTextRect);
  Redraw();
}

IPanelControl::IPanelControl(IPlugBase* pPlug, IRECT pR, const IColor* pColor)
  : IControl(pPlug, pR), mColor(pColor ? *pColor : COLOR_BLACK)
{
}

bool IPanelControl::Draw(IGraphics* pGraphics)
{
  return pGraphics->FillIRect(&mColor, &mRECT, &mBlend);
}

IBitmapControl::IBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap,
                               IChannelBlend::EBlendMethod blendMethod)
  : IControl(pPlug, FrameRect(x, y, pBitmap), paramIdx, IChannelBlend(blendMethod)),
    mBitmap(pBitmap ? *pBitmap : IBitmap())
{
}

IBitmapControl::IBitmapControl(IPlugBase* pPlug, int x, int y, IBitmap* pBitmap,
                               IChannelBlend::EBlendMethod blendMethod)
  : IBitmapControl(pPlug, x, y, -1, pBitmap, blendMethod)
{
}

int IBitmapControl::GetFrame() const
{
  const int n = mBitmap.N;
  // Rounds to the nearest frame, counted from 1: with n = 5, value 0.5 gives 1 + int(2.5) = 3 and
  // value 1.0 gives 1 + int(4.5) = 5.
  const int frame = 1 + static_cast<int>((n - 1) * ClampUnit(mValue) + 0.5);
  return frame < 1 ? 1 : (frame > n ? n : frame);
}

bool IBitmapControl::Draw(IGraphics* pGraphics)
{
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, GetFrame(), &mBlend);
}

IKnobControl::IKnobControl(IPlugBase* pPlug, IRECT pR, int paramIdx, EDirection direction, double gearing)
  : IControl(pPlug, pR, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IKnobControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod)
{
  (void)x; (void)y;
  double gearing = mGearing;
  if (pMod && (pMod->S || pMod->C)) gearing *= 10.0;
  if (mDirection == kVertical)
  {
    // A drag across the whole span changes the value by 1 / gearing. With T = 100, B = 150 and
    // gearing 4.0, dY = -10 gives -10 / -50 / 4 = +0.05.
    const int span = mRECT.T - mRECT.B;
    if (span != 0 && gearing != 0.0) mValue += static_cast<double>(dY) / static_cast<double>(span) / gearing;
  }
  else
  {
    const int span = mRECT.R - mRECT.L;
    if (span != 0 && gearing != 0.0) mValue += static_cast<double>(dX) / static_cast<double>(span) / gearing;
  }
  SetDirty(true);
}

ITextControl::ITextControl(IPlugBase* pPlug, IRECT pR, IText* pText, const char* str)
  : IControl(pPlug, pR)
{
  SetText(pText);
  const char* s = str ? str : "";
  std::strncpy(mLastWritten, s, kTextSlotSize - 1);
  mLastWritten[kTextSlotSize - 1] = '\0';
  // Every slot starts with the same text, so a read before the first SetTextFromPlug finds it in
  // whichever slot it uses.
  for (auto& slot : mSlots) std::memcpy(slot, mLastWritten, kTextSlotSize);
}

void ITextControl::SetTextFromPlug(const char* str)
{
  const char* s = str ? str : "";
  // Compares with the writer's own copy, because a published slot may already belong to the
  // reader. Text that differs only beyond kTextSlotSize - 1 characters counts as unchanged.
  if (std::strncmp(s, mLastWritten, kTextSlotSize - 1) == 0) return;
  std::strncpy(mLastWritten, s, kTextSlotSize - 1);
  mLastWritten[kTextSlotSize - 1] = '\0';
  std::memcpy(mSlots[mWriteSlot], mLastWritten, kTextSlotSize);
  // Release the written slot, take back whichever slot was waiting (read or not).
  const unsigned previous = mMiddle.exchange(mWriteSlot | kFresh, std::memory_order_acq_rel);
  mWriteSlot = previous & kIndexMask;
  SetDirty(false);
}

void ITextControl::ReadTextForEditor(char* buf, int size)
{
  if (!buf || size <= 0) return;
  // Swaps only when new text waits; otherwise the exchange would bring back an older slot. The
  // slot handed over carries no kFresh, so the next read keeps mReadSlot until the writer
  // publishes again.
  if (mMiddle.load(std::memory_order_relaxed) & kFresh)
  {
    const unsigned handed = mMiddle.exchange(mReadSlot, std::memory_order_acq_rel);
    mReadSlot = handed & kIndexMask;
  }
  std::strncpy(buf, mSlots[mReadSlot], static_cast<size_t>(size) - 1);
  buf[size - 1] = '\0';
}

bool ITextControl::Draw(IGraphics* pGraphics)
{
  ReadTextForEditor(mDrawn, kTextSlotSize);
  if (!mDrawn[0]) return true;
  return pGraphics->DrawIText(&mText, mDrawn, &mRECT);
}
