#include "x11/X11PopupMenu.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kCheckColumn = 16, kRightPadding = 12, kSeparatorH = 7;
constexpr unsigned long kBackground = 0xF2F2F2, kText = 0x101010, kDisabledText = 0x909090, kHot = 0x3568C8,
                        kHotText = 0xFFFFFF, kFrame = 0x505050;
}  // namespace

X11PopupMenu::X11PopupMenu(X11Connection& conn, Window editor, const IPopupMenu& menu)
  : mConn(conn), mEditor(editor), mMenu(menu)
{
  Display* d = conn.Get();
  if (!d || conn.IsBroken()) return;
  mFont = XLoadQueryFont(d, "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1");
  if (!mFont) mFont = XLoadQueryFont(d, "fixed");
  const int ascent = mFont ? mFont->ascent : 10, descent = mFont ? mFont->descent : 3;
  mItemH = ascent + descent + 6;
}

X11PopupMenu::~X11PopupMenu()
{
  Display* d = mConn.Get();
  if (!d) return;
  // Client memory is freed whether or not the server is still there (a lost one takes no requests).
  if (mGC) XFreeGC(d, mGC);
  if (mFont) XFreeFont(d, mFont);
  if (mConn.IsBroken()) return;
  if (mWindow) XDestroyWindow(d, mWindow);
  XFlush(d);
}

bool X11PopupMenu::Selectable(int i) const
{
  const IPopupMenuItem* p = mMenu.GetItem(i);
  return p && p->GetEnabled() && !p->GetIsSeparator() && !p->GetIsTitle();
}

int X11PopupMenu::ItemAt(int x, int y) const
{
  if (x < 0 || x >= mW || y < 1) return -1;
  int top = 1;
  for (int i = 0; i < mMenu.GetNItems(); ++i)
  {
    const int h = mMenu.GetItem(i)->GetIsSeparator() ? kSeparatorH : mItemH;
    if (y < top + h) return Selectable(i) ? i : -1;
    top += h;
  }
  return -1;
}

void X11PopupMenu::Move(int step)
{
  const int n = mMenu.GetNItems();
  if (n == 0) return;
  int i = mHot;
  for (int k = 0; k < n; ++k)
  {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (Selectable(i))
    {
      mHot = i;
      return;
    }
  }
}

void X11PopupMenu::Draw()
{
  Display* d = mConn.Get();
  if (!mWindow || mConn.IsBroken()) return;
  XSetForeground(d, mGC, kBackground);
  XFillRectangle(d, mWindow, mGC, 0, 0, static_cast<unsigned>(mW), static_cast<unsigned>(mH));
  const int ascent = mFont ? mFont->ascent : 10;
  int top = 1;
  for (int i = 0; i < mMenu.GetNItems(); ++i)
  {
    const IPopupMenuItem* p = mMenu.GetItem(i);
    if (p->GetIsSeparator())
    {
      XSetForeground(d, mGC, kDisabledText);
      XDrawLine(d, mWindow, mGC, 4, top + kSeparatorH / 2, mW - 5, top + kSeparatorH / 2);
      top += kSeparatorH;
      continue;
    }
    const bool hot = i == mHot;
    if (hot)
    {
      XSetForeground(d, mGC, kHot);
      XFillRectangle(d, mWindow, mGC, 1, top, static_cast<unsigned>(mW - 2), static_cast<unsigned>(mItemH));
    }
    XSetForeground(d, mGC, hot ? kHotText : (Selectable(i) ? kText : kDisabledText));
    const int baseline = top + 3 + ascent;
    if (p->GetChecked())
    {
      // A tick drawn as two strokes, so no glyph is needed.
      const int cx = 5, cy = top + mItemH / 2;
      XDrawLine(d, mWindow, mGC, cx, cy, cx + 3, cy + 3);
      XDrawLine(d, mWindow, mGC, cx + 3, cy + 3, cx + 8, cy - 3);
    }
    const char* text = p->GetText();
    XDrawString(d, mWindow, mGC, kCheckColumn, baseline, text, static_cast<int>(std::strlen(text)));
    top += mItemH;
  }
  XSetForeground(d, mGC, kFrame);
  XDrawRectangle(d, mWindow, mGC, 0, 0, static_cast<unsigned>(mW - 1), static_cast<unsigned>(mH - 1));
  XFlush(d);
}

int X11PopupMenu::Run(const IRECT& areaRect, const std::function<void(XEvent&)>& other)
{
  Display* d = mConn.Get();
  if (!d || mConn.IsBroken() || mMenu.GetNItems() == 0) return -1;

  int width = std::max(areaRect.W(), 40);
  mH = 2;
  for (int i = 0; i < mMenu.GetNItems(); ++i)
  {
    const IPopupMenuItem* p = mMenu.GetItem(i);
    const char* text = p->GetText();
    const int tw = mFont ? XTextWidth(mFont, text, static_cast<int>(std::strlen(text))) : 7 * static_cast<int>(std::strlen(text));
    width = std::max(width, kCheckColumn + tw + kRightPadding);
    mH += p->GetIsSeparator() ? kSeparatorH : mItemH;
  }
  mW = width;

  // The corner in screen coordinates, moved back onto the screen where it would leave it.
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, mEditor, DefaultRootWindow(d), areaRect.L, areaRect.B, &rx, &ry, &child);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  rx = std::max(0, std::min(rx, sw - mW));
  ry = std::max(0, std::min(ry, sh - mH));

  XSetWindowAttributes wa;
  wa.override_redirect = True;
  wa.background_pixel = kBackground;
  wa.border_pixel = kFrame;
  wa.save_under = True;
  wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                  StructureNotifyMask;
  mWindow = XCreateWindow(d, DefaultRootWindow(d), rx, ry, static_cast<unsigned>(mW), static_cast<unsigned>(mH), 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWSaveUnder | CWEventMask, &wa);
  if (!mWindow || !mConn.SyncOk())
  {
    mWindow = 0;
    return -1;
  }
  mGC = XCreateGC(d, mWindow, 0, nullptr);
  if (mFont) XSetFont(d, mGC, mFont->fid);
  for (int i = 0; i < mMenu.GetNItems(); ++i)
    if (mMenu.GetItem(i)->GetChecked() && Selectable(i)) mHot = i;
  XMapRaised(d, mWindow);
  XSync(d, False);
  // The press that opened the menu still holds the pointer; the grab takes it over, so a press
  // anywhere else reaches the menu too (and dismisses it).
  const unsigned int pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  XGrabPointer(d, mWindow, False, pointerEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XGrabKeyboard(d, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  mConn.TakeErrors();
  Draw();

  int result = -1;
  bool done = false;
  // A release chooses only after the pointer was over an item or a press happened in the menu, so
  // the release of the press that opened the menu does not choose what lies under it.
  bool armed = false;
  while (!done && !mConn.IsBroken())
  {
    if (XPending(d) == 0)
    {
      pollfd p = {ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, 100) < 0) continue;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
      {
        // A hang-up: let Xlib see it, which marks the connection broken.
        XPending(d);
        break;
      }
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.xany.window != mWindow)
    {
      if (other) other(e);
      if (e.xany.window == mEditor && e.type == DestroyNotify) done = true;
      continue;
    }
    switch (e.type)
    {
      case Expose:
        if (e.xexpose.count == 0) Draw();
        break;
      case MotionNotify:
      {
        while (XCheckTypedWindowEvent(d, mWindow, MotionNotify, &e)) {}
        const int i = ItemAt(e.xmotion.x, e.xmotion.y);
        if (i >= 0) armed = true;
        if (i != mHot && (i >= 0 || e.xmotion.x < 0 || e.xmotion.y < 0 || e.xmotion.x >= mW || e.xmotion.y >= mH))
        {
          mHot = i;
          Draw();
        }
        break;
      }
      case ButtonPress:
        if (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= mW || e.xbutton.y >= mH)
          done = true;
        else if (e.xbutton.button == Button4 || e.xbutton.button == Button5)
        {
          Move(e.xbutton.button == Button4 ? -1 : 1);
          Draw();
        }
        else
          armed = true;
        break;
      case ButtonRelease:
      {
        if (e.xbutton.button > Button3 || !armed) break;
        const int i = ItemAt(e.xbutton.x, e.xbutton.y);
        if (i >= 0)
        {
          result = i;
          done = true;
        }
        break;
      }
      case KeyPress:
      {
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        if (sym == XK_Escape)
          done = true;
        else if (sym == XK_Up || sym == XK_KP_Up)
        {
          Move(-1);
          Draw();
        }
        else if (sym == XK_Down || sym == XK_KP_Down)
        {
          Move(1);
          Draw();
        }
        else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)
        {
          result = mHot;
          done = true;
        }
        break;
      }
      case DestroyNotify:
        mWindow = 0;
        done = true;
        break;
      default:
        break;
    }
  }
  if (!mConn.IsBroken())
  {
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    if (mWindow) XUnmapWindow(d, mWindow);
    XFlush(d);
  }
  return result;
}
