#include "x11/X11TextEntry.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kPadding = 2;
constexpr unsigned long kWhite = 0xFFFFFF, kBlack = 0x000000, kBorder = 0x606060, kSelection = 0x3568C8;

// A core font of about the entry style's pixel size, falling back to the server's built-in one.
XFontStruct* LoadFont(Display* d, int pixelSize)
{
  char name[160];
  const char* patterns[] = {"-*-dejavu sans-medium-r-normal--%d-*-*-*-*-*-iso10646-1",
                            "-*-helvetica-medium-r-normal--%d-*-*-*-*-*-iso8859-1",
                            "-misc-fixed-medium-r-normal--%d-*-*-*-*-*-iso8859-1"};
  for (const char* p : patterns)
  {
    std::snprintf(name, sizeof name, p, pixelSize);
    if (XFontStruct* f = XLoadQueryFont(d, name)) return f;
  }
  return XLoadQueryFont(d, "fixed");
}
}  // namespace

X11TextEntry::X11TextEntry(X11Connection& conn, Window parent, const IRECT& rect, const IText& style,
                           const char* text, int maxLength)
  : mConn(conn), mModel(text, maxLength)
{
  Display* d = conn.Get();
  if (!d || conn.IsBroken() || rect.W() <= 0 || rect.H() <= 0) return;
  mW = rect.W();
  mH = rect.H();
  XSetWindowAttributes wa;
  wa.background_pixel = kWhite;
  wa.border_pixel = kBorder;
  wa.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask | StructureNotifyMask;
  const Window w = XCreateWindow(d, parent, rect.L, rect.T, static_cast<unsigned>(mW), static_cast<unsigned>(mH),
                                 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWBorderPixel | CWEventMask, &wa);
  if (!w || !conn.SyncOk()) return;
  mWindow = w;
  mGC = XCreateGC(d, w, 0, nullptr);
  mFont = LoadFont(d, style.mSize > 0 ? style.mSize : 13);
  if (mFont) XSetFont(d, mGC, mFont->fid);
  XMapRaised(d, w);
  XSync(d, False);
  // Refused when the editor is not viewable; the field still works with keys the host passes on.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  conn.TakeErrors();
  Draw();
}

X11TextEntry::~X11TextEntry()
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

int X11TextEntry::TextX(int index) const
{
  const std::string& t = mModel.Text();
  const int n = std::clamp(index, 0, static_cast<int>(t.size()));
  return kPadding + (mFont ? XTextWidth(mFont, t.data(), n) : 6 * n);
}

void X11TextEntry::Draw()
{
  Display* d = mConn.Get();
  if (!mWindow || !d || mConn.IsBroken()) return;
  const std::string& t = mModel.Text();
  const int ascent = mFont ? mFont->ascent : 10, descent = mFont ? mFont->descent : 2;
  const int baseline = (mH + ascent - descent) / 2;
  XSetForeground(d, mGC, kWhite);
  XFillRectangle(d, mWindow, mGC, 0, 0, static_cast<unsigned>(mW), static_cast<unsigned>(mH));
  const int sb = mModel.SelBegin(), se = mModel.SelEnd();
  if (sb != se)
  {
    XSetForeground(d, mGC, kSelection);
    XFillRectangle(d, mWindow, mGC, TextX(sb), 1, static_cast<unsigned>(TextX(se) - TextX(sb)),
                   static_cast<unsigned>(std::max(1, mH - 2)));
  }
  for (int i = 0; i < static_cast<int>(t.size()); ++i)
  {
    XSetForeground(d, mGC, (i >= sb && i < se) ? kWhite : kBlack);
    XDrawString(d, mWindow, mGC, TextX(i), baseline, t.data() + i, 1);
  }
  if (sb == se)
  {
    XSetForeground(d, mGC, kBlack);
    const int cx = TextX(mModel.Cursor());
    XDrawLine(d, mWindow, mGC, cx, 1, cx, mH - 2);
  }
  XSetForeground(d, mGC, kBorder);
  XDrawRectangle(d, mWindow, mGC, 0, 0, static_cast<unsigned>(mW - 1), static_cast<unsigned>(mH - 1));
  XFlush(d);
}

void X11TextEntry::Commit()
{
  if (mState == kEditing) mState = kCommitted;
}

void X11TextEntry::OnKey(unsigned int character, unsigned long keysym, bool shift)
{
  if (mState != kEditing) return;
  switch (keysym)
  {
    case XK_Return:
    case XK_KP_Enter:
      mState = kCommitted;
      return;
    case XK_Escape:
      mState = kCancelled;
      return;
    case XK_BackSpace: mModel.Backspace(); break;
    case XK_Delete:
    case XK_KP_Delete: mModel.Delete(); break;
    case XK_Left:
    case XK_KP_Left: mModel.Left(shift); break;
    case XK_Right:
    case XK_KP_Right: mModel.Right(shift); break;
    case XK_Home:
    case XK_KP_Home: mModel.Home(shift); break;
    case XK_End:
    case XK_KP_End: mModel.End(shift); break;
    default:
      if (character >= 32 && character < 127) mModel.Insert(static_cast<char>(character));
      break;
  }
  Draw();
}

void X11TextEntry::OnEvent(XEvent& e)
{
  switch (e.type)
  {
    case Expose:
      if (e.xexpose.count == 0) Draw();
      break;
    case KeyPress:
    {
      char buf[8] = {};
      KeySym sym = NoSymbol;
      const int n = XLookupString(&e.xkey, buf, sizeof buf - 1, &sym, nullptr);
      const unsigned int c = n == 1 ? static_cast<unsigned char>(buf[0]) : 0;
      OnKey(c, sym, (e.xkey.state & ShiftMask) != 0);
      break;
    }
    case ButtonPress:
    {
      // The cursor goes to the character boundary nearest the click.
      int best = 0;
      for (int i = 0; i <= static_cast<int>(mModel.Text().size()); ++i)
        if (std::abs(TextX(i) - e.xbutton.x) < std::abs(TextX(best) - e.xbutton.x)) best = i;
      mModel.SetCursor(best);
      Draw();
      break;
    }
    case FocusOut:
      // Focus moved to another window (not a grab, not within this field): the entry is dropped.
      if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer &&
          mState == kEditing)
        mState = kCancelled;
      break;
    case DestroyNotify:
      mWindow = 0;
      if (mState == kEditing) mState = kCancelled;
      break;
    default:
      break;
  }
}
