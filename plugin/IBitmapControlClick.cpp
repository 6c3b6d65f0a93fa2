/*
 * A press goes straight to the plug-in with the stored code, bypassing the base class's handler.
 */
#include "IBitmapControlClick.h"

#include "iplug/IPlugBase.h"

IBitmapControlClick::IBitmapControlClick(IPlugBase* pPlug, int x, int y, IBitmap* pBitmap, int clickCode)
  : IBitmapControl(pPlug, x, y, pBitmap), mClickCode(clickCode)
{
}

void IBitmapControlClick::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  (void)x;
  (void)y;
  (void)pMod;
  // Code 23 (21 + channel 2) reaches OnParamChange's default case.
  if (mPlug) mPlug->OnParamChange(mClickCode);
}

void IBitmapControlClick::OnMouseDblClick(int x, int y, IMouseMod* pMod)
{
  (void)x;
  (void)y;
  (void)pMod;
}
