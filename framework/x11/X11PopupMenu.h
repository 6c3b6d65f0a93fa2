// Inside framework/x11 only: brings in Xlib and its macros.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "igraphics/IGraphicsStructs.h"
#include "igraphics/IPopupMenu.h"
#include "x11/X11Connection.h"

// A popup menu as an override-redirect window of its own, drawn with the editor's own text, run to its end in a loop of its own (the
// editor's controls expect the call to block until a choice or a dismissal). Mouse: the item under
// a release chooses it (once the pointer has been over the menu or pressed in it), a press outside
// dismisses. Keys: Up and Down move, Return or space chooses, Escape dismisses. GUI thread.
class X11PopupMenu
{
public:
  X11PopupMenu(X11Connection& conn, Window editor, const IPopupMenu& menu);
  ~X11PopupMenu();

  // Opens the menu with its top-left at the lower-left corner of areaRect (editor coordinates,
  // kept on the screen) and runs until it closes. Events for other windows go to other (the editor
  // still repaints). Returns the chosen item's index, -1 when dismissed.
  int Run(const IRECT& areaRect, const std::function<void(XEvent&)>& other);

  // Height of one item in pixels (tests aim at items with it).
  int ItemHeight() const { return mItemH; }

  X11PopupMenu(const X11PopupMenu&) = delete;
  X11PopupMenu& operator=(const X11PopupMenu&) = delete;

private:
  bool Selectable(int i) const;
  int ItemAt(int x, int y) const;
  int TextWidth(const char* text) const;
  void Move(int step);
  void Draw();

  X11Connection& mConn;
  Window mEditor;
  const IPopupMenu& mMenu;
  Window mWindow = 0;
  GC mGC = nullptr;
  IText mStyle;   // the items' text
  int mW = 0, mH = 0, mItemH = 18;
  int mHot = -1;
};
