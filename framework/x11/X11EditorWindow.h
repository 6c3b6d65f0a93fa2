#pragma once

#include <functional>
#include <memory>

#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsPlatform.h"
#include "x11/X11Connection.h"

class X11TextEntry;
struct _XGC;
struct _XImage;
union _XEvent;

// The editor as a child of a host's X window: it shows the editor's surface, turns the window's
// events into the editor's event records and serves the editor's menus and text entry.
//
// Lifecycle: Open (makes a connection of its own and the window, maps it, paints it whole and
// becomes the editor's platform), then, on the host's GUI thread, OnEvents whenever the connection's
// socket is readable and OnTimer every 1000 / FPS ms, then Close (also from the destructor), which
// cancels an open text entry and leaves the editor headless with every control as it was. Open may
// follow Close again. The host may destroy its window before Close, or the server may go away:
// the window then notes it (IsLost) and stops drawing; Close still cleans up.
class X11EditorWindow : public IGraphicsPlatform
{
public:
  explicit X11EditorWindow(IGraphics* pGraphics);
  ~X11EditorWindow() override;

  // parent: the host's window id. displayName null: $DISPLAY. False (and closed) when no server
  // answers or parent is no window.
  bool Open(unsigned long parent, const char* displayName = nullptr);
  void Close();
  bool IsOpen() const { return mWindow != 0; }
  // The window is gone (destroyed with the host's window) or the connection broke.
  bool IsLost() const;
  unsigned long WindowId() const { return mWindow; }
  // The connection's socket; -1 when closed.
  int ConnectionFd() const { return mConn.Fd(); }

  // Handles every event that has arrived.
  void OnEvents();
  // The repaint tick: draws what changed and shows it.
  void OnTimer();
  // Timer period in ms.
  int TimerPeriodMs() const;

  // A right press on a control with a parameter is offered to this first (the host's context
  // menu); it answers whether it opened one.
  void SetHostContextMenu(std::function<bool(int paramIdx, int x, int y)> hook) { mHostMenu = std::move(hook); }

  // Key input the host passes on (IPlugView::onKeyDown) while the text entry is open: a character
  // (0 for none) or an X keysym. True when the entry took it.
  bool OnHostKey(unsigned int character, unsigned long keysym);

  // IGraphicsPlatform
  int ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect) override;
  void OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength) override;
  void CloseTextEntry() override;
  bool ShowHostContextMenu(int paramIdx, int x, int y) override;

  // Copies the editor's surface within r to the window.
  void Show(const IRECT& r);

  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

private:
  void Dispatch(union _XEvent& e);
  void Lose();
  // Hands a committed or cancelled entry's result to the editor and closes it.
  void FinishEntryIfDone();

  IGraphics* mGraphics;
  X11Connection mConn;
  unsigned long mWindow = 0;
  struct _XGC* mGC = nullptr;
  struct _XImage* mImage = nullptr;  // wraps the surface's pixels, or mConverted
  bool mDirectPixels = false;        // the visual takes 0xAARRGGBB words as they are
  std::unique_ptr<uint32_t[]> mConverted;
  unsigned long mRedMask = 0, mGreenMask = 0, mBlueMask = 0;   // the window's visual
  bool mLost = false;
  std::unique_ptr<X11TextEntry> mEntry;
  std::function<bool(int, int, int)> mHostMenu;
};
