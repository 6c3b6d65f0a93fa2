/*
 * Translates between a menu item, a normalized control value and a bitmap frame. The constructor
 * fills the menu once; a press runs ShowPopup, which stores the choice in mValue for SetDirty to
 * pass on. CurrentItem reads the parameter instead, while Draw uses the control's own value.
 */
#include "IMyPopupMenu.h"

#include <cmath>

#include "igraphics/IGraphics.h"
#include "iplug/IPlugBase.h"

IMyPopupMenu::IMyPopupMenu(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap)
  : IControl(pPlug, FrameRect(x, y, pBitmap), paramIdx),
    mBitmap(pBitmap ? *pBitmap : IBitmap()),
    mBitmapRect(mRECT),
    mMenuParamIdx(paramIdx),
    mItemCount(0)
{
  const IParam* param = pPlug ? pPlug->GetParam(paramIdx) : nullptr;
  if (param)
  {
    mItemCount = param->GetNDisplayTexts();
    // One item per value 0..N-1; a value without a display text gets an empty item.
    for (int i = 0; i < mItemCount; ++i) mMenu.AddItem(param->GetDisplayText(i));
  }
  mMenu.CheckItemAlone(CurrentItem());
}

// mMenu frees its items with it.
IMyPopupMenu::~IMyPopupMenu() = default;

int IMyPopupMenu::CurrentItem() const
{
  const IParam* param = mPlug ? mPlug->GetParam(mMenuParamIdx) : nullptr;
  if (!param) return -1;
  const double value = param->Value();
  // Written as a negated range test so that NaN, which fails both comparisons, also gives -1 and
  // never reaches the cast.
  if (!(value >= 0.0 && value < static_cast<double>(mItemCount))) return -1;
  return static_cast<int>(value);
}

void IMyPopupMenu::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  (void)x;
  (void)y;
  (void)pMod;
  ShowPopup();
  Redraw();
  // Chosen or dismissed, the value goes to the plug-in, which restarts the measurement.
  SetDirty(true);
}

void IMyPopupMenu::ShowPopup()
{
  mMenu.CheckItemAlone(CurrentItem());
  IGraphics* gui = GetGUI();
  if (!gui) return;
  if (gui->CreateIPopupMenu(&mMenu, &mRECT) != &mMenu) return;

  const int chosen = mMenu.GetChosenItemIdx();
  if (chosen < 0 || chosen >= mItemCount) return;
  mMenu.CheckItemAlone(chosen);
  // Item 1 of 3 becomes 1 / 2 = 0.5. A single item would divide by zero, so it gives 0.
  mValue = mItemCount > 1 ? static_cast<double>(chosen) / static_cast<double>(mItemCount - 1) : 0.0;
}

bool IMyPopupMenu::Draw(IGraphics* pGraphics)
{
  const int frames = mBitmap.N;
  // Frames count from 1, rounded to the nearest: 3 frames at 0.5 give 1 + int(1.5) = 2.
  int frame = 1 + static_cast<int>((frames - 1) * GetValue() + 0.5);
  frame = frame < 1 ? 1 : (frame > frames ? frames : frame);
  pGraphics->DrawBitmap(&mBitmap, &mBitmapRect, frame, &mBlend);
  return true;
}
