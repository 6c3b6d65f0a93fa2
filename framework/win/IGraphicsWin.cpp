#include "win/IGraphicsWin.h"

#include <windows.h>
#include <windowsx.h>
// IGraphics has a GetModuleHandle of its own; windows.h would rename it.
#undef GetModuleHandle

#include <cwchar>
#include <string>
#include <vector>

namespace
{
  constexpr UINT_PTR kTimerId = 1;
  // Posted to the editor window: the entry field with serial wParam ends (lParam 1: commit).
  constexpr UINT kMsgEntryDone = WM_APP + 1;
  // Posted after a menu closed: the release it swallowed, should the button be up by then.
  constexpr UINT kMsgMenuClosed = WM_APP + 2;

  // Editor windows open in this module; the window class lives while there is one.
  int gOpenWindows = 0;

  std::wstring Widen(const char* utf8)
  {
    if (!utf8 || !*utf8) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
  }

  std::string Narrow(const wchar_t* wide)
  {
    if (!wide || !*wide) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &s[0], n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
  }

  HINSTANCE ModuleInstance(const IGraphics* pGraphics)
  {
    if (void* h = pGraphics->GetHInstance()) return static_cast<HINSTANCE>(h);
    return GetModuleHandleW(nullptr);
  }

  // One class name per module, so that two plug-in DLLs in one host never share a window procedure.
  std::wstring ClassName(HINSTANCE hInstance)
  {
    wchar_t name[64];
    std::swprintf(name, 64, L"TolvaneEditor%p", static_cast<void*>(hInstance));
    return name;
  }

  IMouseMod ModFromWParam(WPARAM wParam)
  {
    return IMouseMod((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                     (wParam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
  }
}

struct IGraphicsWin::Procs
{
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EntryProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT OnMessage(IGraphicsWin* g, UINT msg, WPARAM wParam, LPARAM lParam);
  static void SendMouse(IGraphicsWin* g, IEditorEvent::EType type, int button, WPARAM wParam, int x, int y,
                        int wheel = 0);
};

IGraphicsWin::IGraphicsWin(IPlugBase* pPlug, int w, int h, int refreshFPS)
  : IGraphics(pPlug, w, h, refreshFPS)
{
}

IGraphicsWin::~IGraphicsWin() { CloseWindow(); }

void* IGraphicsWin::OpenWindow(void* pParentWnd)
{
  HWND parent = static_cast<HWND>(pParentWnd);
  if (mWnd || !parent || !IsWindow(parent)) return nullptr;
  HINSTANCE hInstance = ModuleInstance(this);
  const std::wstring className = ClassName(hInstance);
  if (gOpenWindows == 0)
  {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procs::WndProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = className.c_str();
    // No CS_DBLCLKS: every press arrives as a press, and the editor tells double clicks apart.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  }
  HWND wnd = CreateWindowExW(0, className.c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, Width(),
                             Height(), parent, nullptr, hInstance, this);
  if (!wnd)
  {
    if (gOpenWindows == 0) UnregisterClassW(className.c_str(), hInstance);
    return nullptr;
  }
  ++gOpenWindows;
  mWnd = wnd;
  SetPlatform(this);
  // The first picture is whole before the window shows it.
  SetAllControlsDirty();
  IRECT drawn;
  OnTimerTick(&drawn);
  mTimer = SetTimer(wnd, kTimerId, static_cast<UINT>(1000 / FPS()), nullptr);
  InvalidateRect(wnd, nullptr, FALSE);
  return wnd;
}

void IGraphicsWin::CloseWindow()
{
  if (!mWnd) return;
  CloseTextEntry();
  // WM_NCDESTROY clears mWnd, the timer and the platform.
  DestroyWindow(static_cast<HWND>(mWnd));
}

LRESULT CALLBACK IGraphicsWin::Procs::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  }
  IGraphicsWin* pGraphics = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (!pGraphics || pGraphics->mWnd != hWnd) return DefWindowProcW(hWnd, msg, wParam, lParam);
  return OnMessage(pGraphics, msg, wParam, lParam);
}

LRESULT IGraphicsWin::Procs::OnMessage(IGraphicsWin* g, UINT msg, WPARAM wParam, LPARAM lParam)
{
  HWND wnd = static_cast<HWND>(g->mWnd);
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg)
  {
    case WM_TIMER:
      if (wParam == kTimerId) g->OnTimer();
      return 0;
    case WM_PAINT:
      g->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;   // the surface covers every pixel
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    {
      // A click in the editor ends the entry with what was typed.
      if (g->mEntry) g->FinishTextEntry(true);
      if (GetFocus() != wnd) SetFocus(wnd);
      if (g->mButtonsDown++ == 0) SetCapture(wnd);
      const int button = msg == WM_LBUTTONDOWN ? 1 : msg == WM_MBUTTONDOWN ? 2 : 3;
      SendMouse(g, IEditorEvent::kPress, button, wParam, x, y);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
    {
      if (g->mButtonsDown == 0) return 0;   // its press opened a menu, which took the release
      if (--g->mButtonsDown == 0) ReleaseCapture();
      const int button = msg == WM_LBUTTONUP ? 1 : msg == WM_MBUTTONUP ? 2 : 3;
      SendMouse(g, IEditorEvent::kRelease, button, wParam, x, y);
      return 0;
    }
    case WM_MOUSEMOVE:
      SendMouse(g, IEditorEvent::kMotion, 0, wParam, x, y);
      return 0;
    case WM_MOUSEWHEEL:
    {
      // Screen coordinates; whole notches only, the rest kept for the next message.
      POINT pt = {x, y};
      ScreenToClient(wnd, &pt);
      g->mWheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = g->mWheelRemainder / WHEEL_DELTA;
      g->mWheelRemainder -= notches * WHEEL_DELTA;
      if (notches) SendMouse(g, IEditorEvent::kWheel, 0, GET_KEYSTATE_WPARAM(wParam), pt.x, pt.y, notches);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a menu, the host): the release may never come here.
      if (reinterpret_cast<HWND>(lParam) != wnd && g->mButtonsDown > 0) PostMessageW(wnd, kMsgMenuClosed, 1, 0);
      return 0;
    case kMsgMenuClosed:
    {
      // The release of a press whose capture was lost, or that a menu kept, handed over once the
      // buttons are up; never while a menu still runs, which would enter the control that opened
      // it before its press returned.
      if (!g->mInMenu && g->mButtonsDown > 0 && GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0 &&
          GetKeyState(VK_MBUTTON) >= 0)
      {
        g->mButtonsDown = 0;
        if (GetCapture() == wnd) ReleaseCapture();
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(wnd, &pt);
        SendMouse(g, IEditorEvent::kRelease, static_cast<int>(wParam), 0, pt.x, pt.y);
      }
      return 0;
    }
    case kMsgEntryDone:
      if (g->mEntry && reinterpret_cast<WPARAM>(g->mEntry) == wParam) g->FinishTextEntry(lParam != 0);
      return 0;
    case WM_CTLCOLOREDIT:
    {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(0, 0, 0));
      return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    }
    case WM_NCDESTROY:
    {
      if (g->mTimer) KillTimer(wnd, kTimerId);
      g->mTimer = 0;
      if (g->mEntryFont) DeleteObject(static_cast<HFONT>(g->mEntryFont));
      g->mEntryFont = nullptr;
      g->mEntry = nullptr;
      g->mButtonsDown = 0;
      g->SetPlatform(nullptr);
      SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
      HINSTANCE hInstance = ModuleInstance(g);
      g->mWnd = nullptr;
      if (--gOpenWindows == 0) UnregisterClassW(ClassName(hInstance).c_str(), hInstance);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

void IGraphicsWin::OnTimer()
{
  IRECT r;
  if (!OnTimerTick(&r)) return;
  RECT rc = {r.L, r.T, r.R, r.B};
  InvalidateRect(static_cast<HWND>(mWnd), &rc, FALSE);
}

void IGraphicsWin::Paint()
{
  HWND wnd = static_cast<HWND>(mWnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  const LICE_MemBitmap* pSurface = GetDrawBitmap();
  if (dc && pSurface && pSurface->w > 0 && pSurface->h > 0 &&
      pSurface->pixels.size() == static_cast<size_t>(pSurface->w) * pSurface->h)
  {
    // 0xAARRGGBB words are the bytes B, G, R, A: a 32-bit top-down DIB as it is. The whole surface
    // goes out; the paint region cuts it to what needs it.
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = pSurface->w;
    bmi.bmiHeader.biHeight = -pSurface->h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, pSurface->w, pSurface->h, 0, 0, pSurface->w, pSurface->h, pSurface->pixels.data(), &bmi,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(wnd, &ps);
}

void IGraphicsWin::Procs::SendMouse(IGraphicsWin* g, IEditorEvent::EType type, int button, WPARAM wParam, int x,
                                    int y, int wheel)
{
  IEditorEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  e.mod = ModFromWParam(wParam);
  e.wheel = wheel;
  e.timeMs = static_cast<unsigned>(GetMessageTime());
  g->OnEvent(e);
}

int IGraphicsWin::ShowPopupMenu(const IPopupMenu& menu, const IRECT& areaRect)
{
  HWND wnd = static_cast<HWND>(mWnd);
  if (!wnd) return -1;
  HMENU hMenu = CreatePopupMenu();
  if (!hMenu) return -1;
  for (int i = 0; i < menu.GetNItems(); ++i)
  {
    const IPopupMenuItem* pItem = menu.GetItem(i);
    if (!pItem) continue;
    if (pItem->GetIsSeparator())
    {
      AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (pItem->GetChecked()) flags |= MF_CHECKED;
    if (!pItem->GetEnabled() || pItem->GetIsTitle()) flags |= MF_GRAYED;
    const std::wstring text = Widen(pItem->GetText());
    // Item ids are the indices plus one: TrackPopupMenu answers 0 for a dismissed menu.
    AppendMenuW(hMenu, flags, static_cast<UINT_PTR>(i + 1), text.c_str());
  }
  POINT pt = {areaRect.L, areaRect.B};
  ClientToScreen(wnd, &pt);
  mInMenu = true;
  const int chosen = static_cast<int>(TrackPopupMenu(
    hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pt.x, pt.y, 0, wnd, nullptr));
  mInMenu = false;
  DestroyMenu(hMenu);
  PostMessageW(wnd, kMsgMenuClosed, 1, 0);
  return chosen > 0 ? chosen - 1 : -1;
}

void IGraphicsWin::OpenTextEntry(const IRECT& rect, const IText& style, const char* text, int maxLength)
{
  HWND wnd = static_cast<HWND>(mWnd);
  if (!wnd) return;
  CloseTextEntry();
  DWORD align = ES_CENTER;
  if (style.mAlign == IText::kAlignNear) align = ES_LEFT;
  else if (style.mAlign == IText::kAlignFar) align = ES_RIGHT;
  HWND entry = CreateWindowExW(0, L"EDIT", Widen(text).c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align,
                               rect.L, rect.T, rect.W(), rect.H(), wnd, nullptr, ModuleInstance(this), nullptr);
  mEntry = entry;
  if (!entry)
  {
    CancelTextEntry();
    return;
  }
  // The style's size is its line height, which a positive font height asks GDI for.
  HFONT font = CreateFontW(style.mSize, 0, 0, 0, style.mStyle == IText::kStyleBold ? FW_BOLD : FW_NORMAL,
                           style.mStyle == IText::kStyleItalic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, Widen(style.mFont).c_str());
  mEntryFont = font;
  if (font) SendMessageW(entry, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (maxLength > 0) SendMessageW(entry, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
  SetWindowLongPtrW(entry, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  mEntryDefaultProc = reinterpret_cast<void*>(
    SetWindowLongPtrW(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procs::EntryProc)));
  SendMessageW(entry, EM_SETSEL, 0, -1);
  SetFocus(entry);
}

LRESULT CALLBACK IGraphicsWin::Procs::EntryProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  IGraphicsWin* pGraphics = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  WNDPROC defaultProc = pGraphics ? reinterpret_cast<WNDPROC>(pGraphics->mEntryDefaultProc) : nullptr;
  if (!defaultProc) return DefWindowProcW(hWnd, msg, wParam, lParam);
  const WPARAM serial = reinterpret_cast<WPARAM>(hWnd);
  switch (msg)
  {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | CallWindowProcW(defaultProc, hWnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE)
      {
        // Ended from the editor window's queue, once this message is done with the field.
        PostMessageW(GetParent(hWnd), kMsgEntryDone, serial, wParam == VK_RETURN ? 1 : 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 27) return 0;   // no beep for the keys handled above
      break;
    case WM_KILLFOCUS:
      PostMessageW(GetParent(hWnd), kMsgEntryDone, serial, 0);
      break;
    default:
      break;
  }
  return CallWindowProcW(defaultProc, hWnd, msg, wParam, lParam);
}

void IGraphicsWin::FinishTextEntry(bool commit)
{
  if (!mEntry) return;
  std::string typed;
  if (commit)
  {
    HWND entry = static_cast<HWND>(mEntry);
    const int n = GetWindowTextLengthW(entry);
    std::vector<wchar_t> buf(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    GetWindowTextW(entry, buf.data(), static_cast<int>(buf.size()));
    typed = Narrow(buf.data());
  }
  CloseTextEntry();
  if (commit)
    CommitTextEntry(typed.c_str());
  else
    CancelTextEntry();
}

void IGraphicsWin::CloseTextEntry()
{
  if (!mEntry) return;
  HWND entry = static_cast<HWND>(mEntry);
  mEntry = nullptr;
  // The field's own focus loss, which its destruction sends, is for an entry already ended.
  SetWindowLongPtrW(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mEntryDefaultProc));
  mEntryDefaultProc = nullptr;
  DestroyWindow(entry);
  if (mEntryFont) DeleteObject(static_cast<HFONT>(mEntryFont));
  mEntryFont = nullptr;
  HWND wnd = static_cast<HWND>(mWnd);
  if (wnd && IsWindowVisible(wnd)) SetFocus(wnd);
}

bool IGraphicsWin::ShowHostContextMenu(int paramIdx, int x, int y)
{
  if (!mHostMenu || !mWnd) return false;
  mInMenu = true;
  const bool shown = mHostMenu(paramIdx, x, y);
  mInMenu = false;
  // Like a menu of our own, the host's kept the release of the press that opened it.
  if (shown) PostMessageW(static_cast<HWND>(mWnd), kMsgMenuClosed, 3, 0);
  return shown;
}

IGraphics* MakeGraphics(IPlugBase* pPlug, int w, int h, int fps)
{
  IGraphics* pGraphics = new IGraphicsWin(pPlug, w, h, fps);
  pGraphics->SetHInstance(IGraphics::GetModuleHandle());
  return pGraphics;
}
