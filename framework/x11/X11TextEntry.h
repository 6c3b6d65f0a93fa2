// Inside framework/x11 only: brings in Xlib and its macros.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "igraphics/IGraphicsStructs.h"
#include "x11/TextEntryModel.h"
#include "x11/X11Connection.h"

// The edit field of a text entry: a child window over the entry rectangle of the editor window,
// drawn with the editor's own text in the entry style's font and size,
// holding the keyboard focus while it is open. Enter (or Commit, for a click elsewhere in the
// editor) commits, Escape or a loss of focus to another window cancels; the owner reads State and
// Text after each event it passes on and then deletes the field. GUI thread of the owning window.
class X11TextEntry
{
public:
  enum EState { kEditing, kCommitted, kCancelled };

  X11TextEntry(X11Connection& conn, Window parent, const IRECT& rect, const IText& style, const char* text,
               int maxLength);
  ~X11TextEntry();

  bool IsOpen() const { return mWindow != 0; }
  Window WindowId() const { return mWindow; }
  EState State() const { return mState; }
  const std::string& Text() const { return mModel.Text(); }

  void OnEvent(XEvent& e);
  // character: the typed character (0 for none); keysym: the X key symbol.
  void OnKey(unsigned int character, unsigned long keysym, bool shift = false);
  void Commit();

  X11TextEntry(const X11TextEntry&) = delete;
  X11TextEntry& operator=(const X11TextEntry&) = delete;

private:
  void Draw();
  int TextX(int index) const;

  X11Connection& mConn;
  Window mWindow = 0;
  GC mGC = nullptr;
  IText mStyle;   // the entry style's font and size, in black
  int mW = 0, mH = 0;
  TextEntryModel mModel;
  EState mState = kEditing;
};
