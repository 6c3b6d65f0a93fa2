// What a window layer does for the editor beyond moving its pixels: menus and the text entry field.
#pragma once

#include "igraphics/IGraphicsStructs.h"
#include "igraphics/IPopupMenu.h"

// Implemented by each window layer (and by the headless stand-in the editor uses without one); every
// call comes on the GUI thread. Set with IGraphics::SetPlatform.
class IGraphicsPlatform
{
public:
  virtual ~IGraphicsPlatform() = default;
  // Shows the menu with its top-left at the lower-left corner of areaRect (editor coordinates) and
  // blocks until it closes. Returns the chosen item index, or -1 when dismissed.
  virtual int ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect) = 0;
  // Opens an edit field over rect in style's font and size, holding text (selected), at most
  // maxLength characters, and returns at once. The platform later calls exactly one of
  // IGraphics::CommitTextEntry(const char* typed) (Enter, or a click in the editor) or
  // IGraphics::CancelTextEntry() (focus lost otherwise, Escape, window closed).
  virtual void OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength) = 0;
  // Closes an open edit field without committing (the editor is closing).
  virtual void CloseTextEntry() = 0;
  // Whether the wrapper opened a host context menu for paramIdx at (x, y) instead of the control's
  // own press handling. Default: false.
  virtual bool ShowHostContextMenu(int paramIdx, int x, int y)
  {
    (void)paramIdx; (void)x; (void)y;
    return false;
  }
};
