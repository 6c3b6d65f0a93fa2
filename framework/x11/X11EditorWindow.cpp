#include "x11/X11EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "x11/X11Pixels.h"
#include "x11/X11PopupMenu.h"
#include "x11/X11TextEntry.h"

namespace
{
constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask |
                               StructureNotifyMask | KeyPressMask;

// The editor's modifiers from an X event's state (buttons held and keys).
IMouseMod ModFromState(unsigned int state)
{
  return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}
}  // namespace

X11EditorWindow::X11EditorWindow(IGraphics* pGraphics) : mGraphics(pGraphics) {}

X11EditorWindow::~X11EditorWindow() { Close(); }

bool X11EditorWindow::IsLost() const { return mLost || mConn.IsBroken(); }

int X11EditorWindow::TimerPeriodMs() const
{
  const int fps = mGraphics->FPS() > 0 ? mGraphics->FPS() : 25;
  return 1000 / fps;
}

bool X11EditorWindow::Open(unsigned long parent, const char* displayName)
{
  Close();
  if (!parent || !mConn.Open(displayName)) return false;
  Display* d = mConn.Get();
  XWindowAttributes pa;
  if (!XGetWindowAttributes(d, parent, &pa) || !mConn.SyncOk())
  {
    mConn.Close();
    return false;
  }
  XSetWindowAttributes wa;
  std::memset(&wa, 0, sizeof wa);
  // No background: the server leaves exposed areas alone and the surface paints them.
  wa.background_pixmap = None;
  wa.event_mask = kEditorEvents;
  const Window w = XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(mGraphics->Width()),
                                 static_cast<unsigned>(mGraphics->Height()), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixmap | CWEventMask, &wa);
  if (!w || !mConn.SyncOk())
  {
    mConn.Close();
    return false;
  }
  mWindow = w;
  Visual* visual = pa.visual;
  const int depth = pa.depth;
  mRedMask = visual->red_mask;
  mGreenMask = visual->green_mask;
  mBlueMask = visual->blue_mask;
  mGC = XCreateGC(d, w, 0, nullptr);

  const int width = mGraphics->Width(), height = mGraphics->Height();
  mDirectPixels = visual->c_class == TrueColor && depth >= 24 && mRedMask == 0xFF0000 && mGreenMask == 0xFF00 &&
                  mBlueMask == 0xFF;
  if (mDirectPixels)
  {
    // Wraps the surface itself; the data pointer is set before every copy.
    mImage = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (mImage && (mImage->bits_per_pixel != 32 || mImage->byte_order != LSBFirst))
    {
      mImage->data = nullptr;
      XDestroyImage(mImage);
      mImage = nullptr;
      mDirectPixels = false;
    }
  }
  if (!mImage)
  {
    mImage = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (mImage)
    {
      mConverted.reset(new uint32_t[static_cast<size_t>(mImage->bytes_per_line / 4 + 1) * static_cast<size_t>(height)]());
      mImage->data = reinterpret_cast<char*>(mConverted.get());
    }
  }

  // The XEmbed client's record (protocol version 0, mapped), for embedders that look for it; the
  // window maps itself, as a plain child of the host's.
  const Atom embedInfo = XInternAtom(d, "_XEMBED_INFO", False);
  const long info[2] = {0, 1};
  XChangeProperty(d, w, embedInfo, embedInfo, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
  XMapWindow(d, w);
  mGraphics->SetPlatform(this);
  mGraphics->SetAllControlsDirty();
  IRECT drawn;
  mGraphics->OnTimerTick(&drawn);
  Show(IRECT(0, 0, width, height));
  XFlush(d);
  return true;
}

void X11EditorWindow::Close()
{
  if (mEntry)
  {
    mEntry.reset();
    mGraphics->CancelTextEntry();
  }
  if (mGraphics->GetPlatform() == this) mGraphics->SetPlatform(nullptr);
  if (!mConn.IsOpen()) return;
  Display* d = mConn.Get();
  if (mImage)
  {
    // The pixels belong to the surface or to mConverted, not to Xlib.
    mImage->data = nullptr;
    XDestroyImage(mImage);
    mImage = nullptr;
  }
  mConverted.reset();
  // Client memory is freed whether or not the server is still there (a lost one takes no requests).
  if (mGC) XFreeGC(d, mGC);
  if (!mConn.IsBroken())
  {
    // The host may have destroyed it with its own window already; the error is only recorded.
    if (mWindow && !mLost) XDestroyWindow(d, mWindow);
    XSync(d, False);
  }
  mGC = nullptr;
  mWindow = 0;
  mLost = false;
  mConn.Close();
}

void X11EditorWindow::Lose()
{
  mLost = true;
  if (mEntry)
  {
    mEntry.reset();
    mGraphics->CancelTextEntry();
  }
}

void X11EditorWindow::Show(const IRECT& area)
{
  if (!mWindow || IsLost() || !mImage) return;
  const LICE_MemBitmap* pSurface = mGraphics->GetDrawBitmap();
  if (!pSurface || pSurface->w != mGraphics->Width() || pSurface->h != mGraphics->Height() ||
      pSurface->pixels.size() < static_cast<size_t>(pSurface->w) * static_cast<size_t>(pSurface->h))
    return;
  const IRECT r = area.Intersect(IRECT(0, 0, pSurface->w, pSurface->h));
  if (r.W() <= 0 || r.H() <= 0) return;
  if (mDirectPixels)
  {
    mImage->data = reinterpret_cast<char*>(const_cast<uint32_t*>(pSurface->pixels.data()));
  }
  else
  {
    for (int y = r.T; y < r.B; ++y)
      for (int x = r.L; x < r.R; ++x)
      {
        const uint32_t p = pSurface->pixels[static_cast<size_t>(y) * static_cast<size_t>(pSurface->w) + static_cast<size_t>(x)];
        XPutPixel(mImage, x, y, X11PixelFromARGB(p, mRedMask, mGreenMask, mBlueMask));
      }
  }
  XPutImage(mConn.Get(), mWindow, mGC, mImage, r.L, r.T, r.L, r.T, static_cast<unsigned>(r.W()),
            static_cast<unsigned>(r.H()));
  if (mDirectPixels) mImage->data = nullptr;
}

void X11EditorWindow::OnTimer()
{
  if (!mWindow || IsLost()) return;
  IRECT updated;
  if (mGraphics->OnTimerTick(&updated)) Show(updated);
  XFlush(mConn.Get());
}

void X11EditorWindow::OnEvents()
{
  if (!mConn.IsOpen() || mConn.IsBroken()) return;
  Display* d = mConn.Get();
  // Events may also arrive while a menu runs its own loop; this loop only takes what is queued.
  while (mConn.IsOpen() && !mConn.IsBroken() && XPending(d) > 0)
  {
    XEvent e;
    XNextEvent(d, &e);
    Dispatch(e);
  }
  if (mConn.IsOpen() && !mConn.IsBroken()) XFlush(d);
}

void X11EditorWindow::Dispatch(XEvent& e)
{
  // Keys reach the field also where the editor window kept the focus (the field could not take it).
  const bool keyForEntry = mEntry && e.type == KeyPress && e.xany.window == mWindow;
  if (mEntry && (e.xany.window == mEntry->WindowId() || keyForEntry))
  {
    mEntry->OnEvent(e);
    FinishEntryIfDone();
    return;
  }
  if (e.xany.window != mWindow) return;
  IEditorEvent ev;
  switch (e.type)
  {
    case Expose:
      Show(IRECT(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height));
      return;
    case DestroyNotify:
      Lose();
      return;
    case ButtonPress:
    {
      // A click in the editor applies an open entry before it acts.
      if (mEntry)
      {
        mEntry->Commit();
        FinishEntryIfDone();
      }
      const unsigned b = e.xbutton.button;
      ev.x = e.xbutton.x;
      ev.y = e.xbutton.y;
      ev.timeMs = static_cast<unsigned>(e.xbutton.time);
      ev.mod = ModFromState(e.xbutton.state);
      if (b == Button4 || b == Button5)
      {
        ev.type = IEditorEvent::kWheel;
        ev.wheel = b == Button4 ? 1 : -1;
      }
      else if (b >= Button1 && b <= Button3)
      {
        ev.type = IEditorEvent::kPress;
        ev.button = static_cast<int>(b);
        // The state holds the buttons before this press.
        if (b == Button1) ev.mod.L = true;
        if (b == Button3) ev.mod.R = true;
      }
      else
        return;
      break;
    }
    case ButtonRelease:
    {
      const unsigned b = e.xbutton.button;
      if (b < Button1 || b > Button3) return;
      ev.type = IEditorEvent::kRelease;
      ev.button = static_cast<int>(b);
      ev.x = e.xbutton.x;
      ev.y = e.xbutton.y;
      ev.timeMs = static_cast<unsigned>(e.xbutton.time);
      ev.mod = ModFromState(e.xbutton.state);
      break;
    }
    case MotionNotify:
    {
      // Only the newest position of a burst matters for a drag.
      while (XCheckTypedWindowEvent(mConn.Get(), mWindow, MotionNotify, &e)) {}
      ev.type = IEditorEvent::kMotion;
      ev.x = e.xmotion.x;
      ev.y = e.xmotion.y;
      ev.timeMs = static_cast<unsigned>(e.xmotion.time);
      ev.mod = ModFromState(e.xmotion.state);
      break;
    }
    default:
      return;
  }
  mGraphics->OnEvent(ev);
}

int X11EditorWindow::ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect)
{
  if (!mWindow || IsLost()) return -1;
  X11PopupMenu popup(mConn, mWindow, menu);
  // While the menu runs, the editor window still repaints what the server exposes.
  return popup.Run(areaRect, [this](XEvent& e) {
    if (e.xany.window == mWindow && e.type == Expose)
      Show(IRECT(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height));
    else if (e.xany.window == mWindow && e.type == DestroyNotify)
      Lose();
  });
}

void X11EditorWindow::OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength)
{
  if (mEntry)
  {
    mEntry.reset();
    mGraphics->CancelTextEntry();
  }
  if (!mWindow || IsLost())
  {
    mGraphics->CancelTextEntry();
    return;
  }
  mEntry.reset(new X11TextEntry(mConn, mWindow, rect, style, text, maxLength));
  if (!mEntry->IsOpen())
  {
    mEntry.reset();
    mGraphics->CancelTextEntry();
  }
}

void X11EditorWindow::FinishEntryIfDone()
{
  if (!mEntry || mEntry->State() == X11TextEntry::kEditing) return;
  const bool commit = mEntry->State() == X11TextEntry::kCommitted;
  const std::string typed = mEntry->Text();
  mEntry.reset();
  if (commit)
    mGraphics->CommitTextEntry(typed.c_str());
  else
    mGraphics->CancelTextEntry();
}

void X11EditorWindow::CloseTextEntry()
{
  mEntry.reset();
}

bool X11EditorWindow::OnHostKey(unsigned int character, unsigned long keysym)
{
  if (!mEntry) return false;
  mEntry->OnKey(character, keysym);
  FinishEntryIfDone();
  return true;
}

bool X11EditorWindow::ShowHostContextMenu(int paramIdx, int x, int y)
{
  return mHostMenu && mHostMenu(paramIdx, x, y);
}
