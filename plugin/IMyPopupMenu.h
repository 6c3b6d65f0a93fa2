// A selector for an enumerated parameter.
#pragma once

#include "igraphics/IControl.h"
#include "igraphics/IPopupMenu.h"

// Shows the bitmap frame of the current value (one frame per value) and opens a popup menu of the
// value names on a press. After every menu, chosen or dismissed, the value goes to the plug-in, so
// every use restarts the measurement. No drag handling. GUI thread only.
class IMyPopupMenu : public IControl
{
public:
  // The rectangle is one frame of the bitmap at (x, y); one menu item per display text of the
  // parameter, the item of the current value checked.
  IMyPopupMenu(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap);
  ~IMyPopupMenu() override;

  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;

  const IPopupMenu& GetMenu() const { return mMenu; }
  int GetItemCount() const { return mItemCount; }

protected:
  // Opens the menu over the control (blocking until it closes); a chosen item becomes the value.
  void ShowPopup();
  // The item of the parameter's current value, truncated toward zero; -1 when there is none.
  int CurrentItem() const;

  IBitmap mBitmap;
  IRECT mBitmapRect;   // the control's rectangle
  int mMenuParamIdx;   // the enumerated parameter the selector sets
  int mItemCount;      // N: the parameter's display texts when the control was made
  IPopupMenu mMenu;
};
