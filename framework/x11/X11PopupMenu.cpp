/*
 * Shows a menu in a top-level window and blocks in a nested event loop until an item is chosen or
 * the menu is dismissed. Run sizes and places the window, grabs pointer and keyboard, then turns
 * events into changes of mHot, the highlighted row, and redraws. Drawing, hit testing and sizing
 * each walk the items with the same row heights, so a change to one must be made in all three.
 * mHot is either -1 or a selectable item, which lets Return hand it back unchecked.
 */
#include "x11/X11PopupMenu.h"

#include "igraphics/IGraphicsText.h"
#include "x11/X11Pixels.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kCheckColumn = 18, kRightPadding = 14, kSeparatorH = 7, kTextSize = 13;
constexpr unsigned long kBackground = 0xF2F2F2, kFrame = 0x505050;
constexpr uint32_t kBackgroundColor = 0xFFF2F2F2u, kHotColor = 0xFF3568C8u, kFrameColor = 0xFF505050u,
                   kSeparatorColor = 0xFFB0B0B0u;
const IColor kTextColor(255, 16, 16, 16), kDisabledTextColor(255, 144, 144, 144), kHotTextColor(255, 255, 255, 255);
}  // namespace

X11PopupMenu::X11PopupMenu(X11Connection& conn, Window editor, const IPopupMenu& menu)
  : mConn(conn), mEditor(editor), mMenu(menu), mStyle(kTextSize, &kTextColor, "Verdana")
{
  mStyle.mAlign = IText::kAlignNear;
  IRECT line;
  // The 6 extra pixels are split by Draw, which starts the text 3 below the row's top. Without a
  // measurement a row is 13 + 6 = 19 high.
  mItemH = (MeasureIText(mStyle, "Ag", &line) ? line.H() : kTextSize) + 6;
}

X11PopupMenu::~X11PopupMenu() { mConn.DestroyWindow(mWindow, mGC); }

// Falls back to 7 pixels for each byte when the text can't be measured, so the menu still gets a
// usable width.
int X11PopupMenu::TextWidth(const char* text) const
{
  IRECT r;
  if (!text || !*text) return 0;
  return MeasureIText(mStyle, text, &r) ? r.W() : 7 * static_cast<int>(std::strlen(text));
}

bool X11PopupMenu::Selectable(int i) const
{
  const IPopupMenuItem* p = mMenu.GetItem(i);
  return p && p->GetEnabled() && !p->GetIsSeparator() && !p->GetIsTitle();
}

// Rows start at y = 1, under the frame line. With 19-pixel rows and a separator second, item 0
// covers 1 to 19, the separator 20 to 26 and item 2 27 to 45, so y = 30 gives 2. The answer is -1
// for a row that can't be chosen as well as for a point outside.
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

// Goes to the next selectable item in the direction of step, wrapping at the ends. With nothing
// highlighted it starts at the first or last item. At most n rows are tried, so a menu with
// nothing selectable leaves mHot as it was.
void X11PopupMenu::Move(int step)
{
  const int n = mMenu.GetNItems();
  if (n == 0) return;
  int i = mHot;
  for (int k = 0; k < n; ++k)
  {
    // Adding n keeps the remainder from going negative: from item 0 of 5, a step of -1 gives 4.
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (Selectable(i))
    {
      mHot = i;
      return;
    }
  }
}

// Builds the whole menu in memory and copies it over in one go, so no half-drawn state shows.
void X11PopupMenu::Draw()
{
  Display* d = mConn.Get();
  if (!mWindow || mConn.IsBroken()) return;
  LICE_MemBitmap pic(mW, mH, kBackgroundColor);
  const LICE_Rect all{0, 0, mW, mH};
  int top = 1;
  for (int i = 0; i < mMenu.GetNItems(); ++i)
  {
    const IPopupMenuItem* p = mMenu.GetItem(i);
    if (p->GetIsSeparator())
    {
      LICE_FillRect(&pic, LICE_Rect{4, top + kSeparatorH / 2, mW - 4, top + kSeparatorH / 2 + 1}, kSeparatorColor, 1.0f, all);
      top += kSeparatorH;
      continue;
    }
    const bool hot = i == mHot;
    if (hot) LICE_FillRect(&pic, LICE_Rect{1, top, mW - 1, top + mItemH}, kHotColor, 1.0f, all);
    IText style = mStyle;
    style.mColor = hot ? kHotTextColor : (Selectable(i) ? kTextColor : kDisabledTextColor);
    if (p->GetChecked())
    {
      // A tick drawn from short runs of pixels, so no glyph is needed.
      const uint32_t c = 0xFF000000u | (static_cast<uint32_t>(style.mColor.R) << 16) |
                         (static_cast<uint32_t>(style.mColor.G) << 8) | static_cast<uint32_t>(style.mColor.B);
      const int cx = 5, cy = top + mItemH / 2;
      // The short stroke runs down to the right and the long one up from its end. Both stay within
      // x 5 to 14, clear of the text at kCheckColumn.
      for (int k = 0; k <= 3; ++k) LICE_FillRect(&pic, LICE_Rect{cx + k, cy + k - 1, cx + k + 2, cy + k + 1}, c, 1.0f, all);
      for (int k = 0; k <= 5; ++k) LICE_FillRect(&pic, LICE_Rect{cx + 3 + k, cy + 2 - k - 1, cx + 5 + k, cy + 2 - k + 1}, c, 1.0f, all);
    }
    const char* text = p->GetText();
    if (text && *text) DrawITextOnSurface(&pic, style, text, IRECT(kCheckColumn, top + 3, mW - 2, top + mItemH), all);
    top += mItemH;
  }
  LICE_FillRect(&pic, LICE_Rect{0, 0, mW, 1}, kFrameColor, 1.0f, all);
  LICE_FillRect(&pic, LICE_Rect{0, mH - 1, mW, mH}, kFrameColor, 1.0f, all);
  LICE_FillRect(&pic, LICE_Rect{0, 0, 1, mH}, kFrameColor, 1.0f, all);
  LICE_FillRect(&pic, LICE_Rect{mW - 1, 0, mW, mH}, kFrameColor, 1.0f, all);
  X11PutBitmap(d, mWindow, mGC, pic, 0, 0);
  XFlush(d);
}

// The window is only unmapped at the end; the destructor destroys it. The menu and its items must
// stay unchanged meanwhile, since they are read again at each redraw and hit test, even after
// other has run.
int X11PopupMenu::Run(const IRECT& areaRect, const std::function<void(XEvent&)>& other)
{
  Display* d = mConn.Get();
  if (!d || mConn.IsBroken() || mMenu.GetNItems() == 0) return -1;

  int width = std::max(areaRect.W(), 40);
  // Starts at 2 for the top and bottom frame lines: three 19-pixel items and a separator make 2 +
  // 57 + 7 = 66.
  mH = 2;
  for (int i = 0; i < mMenu.GetNItems(); ++i)
  {
    const IPopupMenuItem* p = mMenu.GetItem(i);
    width = std::max(width, kCheckColumn + TextWidth(p->GetText()) + kRightPadding);
    mH += p->GetIsSeparator() ? kSeparatorH : mItemH;
  }
  mW = width;

  // The corner in screen coordinates, moved back onto the screen where it would leave it.
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, mEditor, DefaultRootWindow(d), areaRect.L, areaRect.B, &rx, &ry, &child);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  // A 200-pixel menu wanted at x = 1800 on a 1920-pixel screen moves to 1720. The max comes last,
  // so a menu larger than the screen keeps its top-left corner visible.
  rx = std::max(0, std::min(rx, sw - mW));
  ry = std::max(0, std::min(ry, sh - mH));

  XSetWindowAttributes wa;
  // Keeps the window manager from placing or decorating the window.
  wa.override_redirect = True;
  wa.background_pixel = kBackground;
  wa.border_pixel = kFrame;
  wa.save_under = True;
  wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                  StructureNotifyMask;
  mWindow = XCreateWindow(d, DefaultRootWindow(d), rx, ry, static_cast<unsigned>(mW), static_cast<unsigned>(mH), 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWSaveUnder | CWEventMask, &wa);
  // XCreateWindow returns an id before the server has answered, so only the sync shows whether the
  // window exists. Clearing the id keeps the destructor from using a refused one.
  if (!mWindow || !mConn.SyncOk())
  {
    mWindow = 0;
    return -1;
  }
  mGC = XCreateGC(d, mWindow, 0, nullptr);
  // The highlight starts on the checked item, the last one if there are several.
  for (int i = 0; i < mMenu.GetNItems(); ++i)
    if (mMenu.GetItem(i)->GetChecked() && Selectable(i)) mHot = i;
  XMapRaised(d, mWindow);
  // The window must be viewable before the grabs, or the server refuses them.
  XSync(d, False);
  // The press that opened the menu still holds the pointer; the grab takes it over, so a press
  // anywhere else reaches the menu too (and dismisses it).
  // Another client's grab may still be ending (a host's own menu): a few tries before going on
  // without one, when a press in the editor still dismisses the menu.
  const unsigned int pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  bool pointerGrabbed = false, keyboardGrabbed = false;
  for (int tries = 0; tries < 10 && !(pointerGrabbed && keyboardGrabbed); ++tries)
  {
    // With owner_events False, positions are reported relative to the menu even for a press
    // elsewhere. The bounds tests in the loop below rely on that to recognise a press outside.
    if (!pointerGrabbed)
      pointerGrabbed = XGrabPointer(d, mWindow, False, pointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime) == GrabSuccess;
    if (!keyboardGrabbed)
      keyboardGrabbed = XGrabKeyboard(d, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (!(pointerGrabbed && keyboardGrabbed)) poll(nullptr, 0, 10);
  }
  mConn.TakeErrors();
  Draw();

  int result = -1;
  bool done = false;
  // A release chooses only after the pointer was over an item or a press happened in the menu, so
  // the release of the press that opened the menu does not choose what lies under it.
  bool armed = false;
  while (!done && !mConn.IsBroken())
  {
    // The socket is polled only when Xlib's queue is empty, as events already read into the queue
    // would not make it readable. The 100 ms limit brings the loop back to its IsBroken test.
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
      if (e.xany.window == mEditor && (e.type == DestroyNotify || e.type == ButtonPress)) done = true;
      continue;
    }
    switch (e.type)
    {
      case Expose:
        if (e.xexpose.count == 0) Draw();
        break;
      case MotionNotify:
      {
        // Skips to the newest waiting motion, so redraws do not lag behind the pointer.
        while (XCheckTypedWindowEvent(d, mWindow, MotionNotify, &e)) {}
        const int i = ItemAt(e.xmotion.x, e.xmotion.y);
        if (i >= 0) armed = true;
        // Over a separator or disabled row the old highlight stays; it is cleared only when the
        // pointer leaves the menu.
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
        // Each wheel notch sends a release too, which must not choose an item.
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
          // With nothing highlighted this is -1, the same as a dismissal.
          result = mHot;
          done = true;
        }
        break;
      }
      case DestroyNotify:
        // The id is dead now; clearing it keeps the unmap below and the destructor away from it.
        mWindow = 0;
        done = true;
        break;
      default:
        break;
    }
  }
  // Ungrabbing does nothing where a grab was never obtained, so the flags need no check.
  if (!mConn.IsBroken())
  {
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    if (mWindow) XUnmapWindow(d, mWindow);
    XFlush(d);
  }
  return result;
}
