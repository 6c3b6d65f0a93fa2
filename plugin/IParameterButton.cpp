#include "IParameterButton.h"

#include "igraphics/IGraphics.h"
#include "iplug/IPlugBase.h"

namespace
{
  constexpr double kGearing = 4.0;
  constexpr int kTextEntryLength = 8;   // characters; the framework's default is 7
  constexpr int kTextEntrySize = 13;    // pixels, for the entry field only
}

IParameterButton::IParameterButton(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap, IText* pText)
  : IKnobControl(pPlug, FrameRect(x, y, pBitmap), paramIdx, kVertical, kGearing),
    mBitmap(pBitmap ? *pBitmap : IBitmap()),
    mBitmapRect(mRECT),
    mTextEntryRect(mRECT.GetPadded(2, 1, -2, -1)),
    mTextRect(mTextEntryRect),
    mDisplayParamIdx(paramIdx)
{
  SetText(pText);
  DisablePrompt(false);
  SetTextEntryLength(kTextEntryLength);
}

void IParameterButton::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  if (pMod && pMod->S)
  {
    // The default is negative until the plug-in first set the value (when the editor was attached).
    if (GetDefaultValue() >= 0.0)
    {
      mValue = GetDefaultValue();
      SetDirty(true);
    }
    return;
  }
  // A drag of nothing: the value stays and SetDirty hands it to the plug-in again.
  OnMouseDrag(x, y, 0, 0, pMod);
}

void IParameterButton::OnMouseDblClick(int x, int y, IMouseMod* pMod)
{
  (void)x;
  (void)y;
  (void)pMod;
  // The entry field takes the style at the time of the prompt; the box keeps its own size.
  const IText saved = mText;
  mText.mSize = kTextEntrySize;
  if (mParamIdx >= 0 && !IsPromptDisabled())
  {
    PromptUserInput(&mTextEntryRect);
    Redraw();
  }
  mText = saved;
}

bool IParameterButton::Draw(IGraphics* pGraphics)
{
  pGraphics->DrawBitmap(&mBitmap, &mBitmapRect, 1, &mBlend);
  const IParam* param = mPlug ? mPlug->GetParam(mDisplayParamIdx) : nullptr;
  if (!param) return true;
  char text[MAX_PARAM_DISPLAY_LEN];
  param->GetDisplayForHost(text);
  if (!text[0]) return true;
  return pGraphics->DrawIText(&mText, text, &mTextRect);
}
