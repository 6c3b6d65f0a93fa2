#pragma once

#include <cstdint>
#include <functional>

#include "igraphics/IGraphics.h"

// The Windows editor: a GDI child window of the host's window that shows the editor's surface, runs
// its repaint timer and turns its mouse input into editor events; menus are TrackPopupMenu, the text
// entry an EDIT control over the control's entry rectangle.
//
// Headless until OpenWindow: controls keep their values, texts and visibility while no window shows
// them. OpenWindow (host's GUI thread) makes the window and its timer; CloseWindow, the editor's
// destructor or the host destroying its own window ends them. Every call comes on the thread that
// opened the window.
class IGraphicsWin : public IGraphics, public IGraphicsPlatform
{
public:
  IGraphicsWin(IPlugBase* pPlug, int w, int h, int refreshFPS = 0);
  ~IGraphicsWin() override;

  // pParentWnd: the host's HWND. Returns the editor's own HWND, or null when none could be made.
  void* OpenWindow(void* pParentWnd) override;
  void CloseWindow() override;
  bool WindowIsOpen() const override { return mWnd != nullptr; }
  // The editor's HWND while the window is open.
  void* GetWindow() const { return mWnd; }

  // ---- IGraphicsPlatform
  int ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect) override;
  void OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength) override;
  void CloseTextEntry() override;
  // The wrapper's host context menu for a right press on a control with a parameter (true when the
  // host showed one); set by the view while it is attached.
  bool ShowHostContextMenu(int paramIdx, int x, int y) override;
  void SetHostContextMenu(std::function<bool(int paramIdx, int x, int y)> hook) { mHostMenu = std::move(hook); }

  IGraphicsWin(const IGraphicsWin&) = delete;
  IGraphicsWin& operator=(const IGraphicsWin&) = delete;

private:
  // The window procedures and message handling, in IGraphicsWin.cpp (Windows types stay there).
  struct Procs;
  friend struct Procs;
  void OnTimer();
  void Paint();
  // Ends the open entry once: commit hands its text to the editor, otherwise it is cancelled.
  void FinishTextEntry(bool commit);

  void* mWnd = nullptr;          // HWND
  uintptr_t mTimer = 0;
  int mWheelRemainder = 0;       // wheel delta short of a whole notch
  void* mEntry = nullptr;        // HWND of the EDIT control
  void* mEntryFont = nullptr;    // HFONT
  void* mEntryDefaultProc = nullptr;
  int mButtonsDown = 0;          // presses without their release yet, for the mouse capture
  bool mInMenu = false;          // a menu (ours or the host's) runs its own message loop
  std::function<bool(int, int, int)> mHostMenu;
};
