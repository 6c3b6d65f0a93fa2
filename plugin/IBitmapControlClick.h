// A bitmap control whose mouse press reports a fixed code to the plug-in.
#pragma once

#include "igraphics/IControl.h"

// Used for the channel LED meters: a press passes kMeterClickBase + channel to the plug-in's
// OnParamChange, directly and without setting any parameter; the second press of a double click
// reports nothing. The value (the LED frame) is written by the metering road.
class IBitmapControlClick : public IBitmapControl
{
public:
  IBitmapControlClick(IPlugBase* pPlug, int x, int y, IBitmap* pBitmap, int clickCode);

  // GUI thread: OnParamChange takes the plug-in lock itself.
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override;

  int GetClickCode() const { return mClickCode; }

protected:
  int mClickCode;
};
