/*
 * Returns menu answers at once and copies each text entry's arguments for a test to read.
 */
#include "igraphics/IGraphicsHeadless.h"

int IGraphicsHeadless::ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect)
{
  ++mMenusShown;
  mLastMenuArea = areaRect;
  // Choice 3 on a three-item menu gives -1.
  return (mMenuChoice >= 0 && mMenuChoice < menu.GetNItems()) ? mMenuChoice : -1;
}

void IGraphicsHeadless::OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength)
{
  mEntryOpen = true;
  ++mEntriesOpened;
  mEntryRect = rect;
  mEntryStyle = style;
  mEntryText = text ? text : "";
  mEntryMaxLength = maxLength;
}
