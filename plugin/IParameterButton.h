// A value box: a bitmap with the parameter's value drawn over it as text.
#pragma once

#include "igraphics/IControl.h"

// Drag up or down to change the value (the knob's vertical drag, gearing 4, x10 with Shift or
// Ctrl), Shift-click for the default, a plain click hands the same value to the plug-in again,
// double click to type a value (at most 8 characters, shown at size 13).
// Made once while the editor is built; all mouse calls come on the GUI thread.
class IParameterButton : public IKnobControl
{
public:
  // The rectangle is one frame of the bitmap at (x, y); the text style is copied.
  IParameterButton(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap, IText* pText);

  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;

  const IRECT& GetTextEntryRect() const { return mTextEntryRect; }

protected:
  IBitmap mBitmap;
  IRECT mBitmapRect;       // the control's rectangle
  IRECT mTextEntryRect;    // the rectangle inset by 2, 1, 2, 1 (left, top, right, bottom)
  IRECT mTextRect;         // where the value text is drawn: the same inset rectangle
  int mDisplayParamIdx;    // the parameter whose display text is drawn
};
