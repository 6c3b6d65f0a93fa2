/*
 * A one-line text field in a child window of the editor. Keys from X events or from the host meet
 * in OnKey, which edits mModel; Draw then renders the model's text, selection and cursor afresh.
 * mState leaves kEditing once, for kCommitted or kCancelled, and does not change again. The field
 * does not close itself: its owner has to look at the state after passing input on.
 */
#include "x11/X11TextEntry.h"

#include "igraphics/IGraphicsText.h"
#include "x11/X11Pixels.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int kPadding = 2;
constexpr unsigned long kWhite = 0xFFFFFF, kBorder = 0x606060;
constexpr uint32_t kFieldColor = 0xFFFFFFFFu, kTextColor = 0xFF000000u, kSelectionColor = 0xFF3568C8u,
                   kBorderColor = 0xFF606060u;

LICE_Rect Whole(const LICE_MemBitmap& b) { return LICE_Rect{0, 0, b.w, b.h}; }
}  // namespace

// mWindow is set only after the server has accepted the window. When the constructor returns
// early, Draw does nothing, while OnKey still edits the text and can finish the entry.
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
  // The caller's font is kept, but colour and alignment are replaced: the field is white, and
  // TextX measures from the left edge.
  mStyle = style;
  if (mStyle.mSize <= 0) mStyle.mSize = 13;
  mStyle.mColor = IColor(255, 0, 0, 0);
  mStyle.mAlign = IText::kAlignNear;
  XMapRaised(d, w);
  // The window has to be mapped before it can take the focus.
  XSync(d, False);
  // Refused when the editor is not viewable; the field still works with keys the host passes on.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  conn.TakeErrors();
  Draw();
}

X11TextEntry::~X11TextEntry() { mConn.DestroyWindow(mWindow, mGC); }

// The x of the boundary before character index, found by measuring the text up to there. The index
// is limited to the text's length. If measuring fails, each character counts as 7 pixels, so index
// 3 gives 2 + 21 = 23.
int X11TextEntry::TextX(int index) const
{
  const std::string& t = mModel.Text();
  const int n = std::clamp(index, 0, static_cast<int>(t.size()));
  IRECT r;
  if (n == 0 || !MeasureIText(mStyle, t.substr(0, static_cast<size_t>(n)).c_str(), &r)) return kPadding + 7 * n;
  return kPadding + r.W();
}

void X11TextEntry::Draw()
{
  Display* d = mConn.Get();
  if (!mWindow || !d || mConn.IsBroken()) return;
  const std::string& t = mModel.Text();
  LICE_MemBitmap field(mW, mH, kFieldColor);
  IRECT line;
  // Centres the line: a height of 20 with a 14-pixel line puts the text at 3 to 17. Without a
  // measurement the line takes the full height.
  const int lineH = MeasureIText(mStyle, "0", &line) ? line.H() : mH;
  const IRECT textRect(kPadding, (mH - lineH) / 2, mW, (mH - lineH) / 2 + lineH);
  const int sb = mModel.SelBegin(), se = mModel.SelEnd();
  if (!t.empty()) DrawITextOnSurface(&field, mStyle, t.c_str(), textRect, Whole(field));
  if (sb != se)
  {
    // The selection: white text on blue, the same text drawn again inside the highlight.
    const LICE_Rect sel{TextX(sb), 1, TextX(se), mH - 1};
    LICE_FillRect(&field, sel, kSelectionColor, 1.0f, Whole(field));
    IText white = mStyle;
    white.mColor = IColor(255, 255, 255, 255);
    // The full string is drawn from the same origin and only clipped to sel, so the letters do not
    // shift when they are selected.
    DrawITextOnSurface(&field, white, t.c_str(), textRect, sel);
  }
  else
  {
    const int cx = TextX(mModel.Cursor());
    LICE_FillRect(&field, LICE_Rect{cx, 2, cx + 1, mH - 2}, kTextColor, 1.0f, Whole(field));
  }
  LICE_FillRect(&field, LICE_Rect{0, 0, mW, 1}, kBorderColor, 1.0f, Whole(field));
  LICE_FillRect(&field, LICE_Rect{0, mH - 1, mW, mH}, kBorderColor, 1.0f, Whole(field));
  LICE_FillRect(&field, LICE_Rect{0, 0, 1, mH}, kBorderColor, 1.0f, Whole(field));
  LICE_FillRect(&field, LICE_Rect{mW - 1, 0, mW, mH}, kBorderColor, 1.0f, Whole(field));
  X11PutBitmap(d, mWindow, mGC, field, 0, 0);
  XFlush(d);
}

// Has no effect on a finished entry, so a cancelled one can't turn into a commit.
void X11TextEntry::Commit()
{
  if (mState == kEditing) mState = kCommitted;
}

// The keysym decides first, and the character counts only for keys not listed. Return and Escape
// end the entry without a redraw.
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
      // Printable ASCII only, which keeps out control codes and the 0 that stands for no
      // character.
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
      // A key that yields no byte, or several, passes 0 and acts through its keysym alone.
      const unsigned int c = n == 1 ? static_cast<unsigned char>(buf[0]) : 0;
      OnKey(c, sym, (e.xkey.state & ShiftMask) != 0);
      break;
    }
    case ButtonPress:
    {
      // The cursor goes to the character boundary nearest the click.
      int best = 0;
      // The range includes the end of the text. With boundaries at 2, 9 and 16, a click at 12 is
      // 10, 3 and 4 away and picks index 1; on a tie the earlier boundary stays.
      for (int i = 0; i <= static_cast<int>(mModel.Text().size()); ++i)
        if (std::abs(TextX(i) - e.xbutton.x) < std::abs(TextX(best) - e.xbutton.x)) best = i;
      mModel.SetCursor(best);
      Draw();
      break;
    }
    // A keyboard grab, such as a popup menu's, also sends FocusOut but with another mode, so it
    // leaves the entry open.
    case FocusOut:
      // Focus moved to another window (not a grab, not within this field): the entry is dropped.
      if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer &&
          mState == kEditing)
        mState = kCancelled;
      break;
    case DestroyNotify:
      // The server has already destroyed the window, so later draws and the destructor must not
      // use its id.
      mWindow = 0;
      if (mState == kEditing) mState = kCancelled;
      break;
    default:
      break;
  }
}
