// tolvane-host's editor window on Windows: the plug-in's view (kPlatformTypeHWND) in a top-level
// window of the host's own, audio in real time on a thread of its own, input replayed with
// SendInput from another thread (so that a menu, which runs its own message loop, still gets it),
// and a screenshot of the window at the end.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "EditorWindow.h"
#include "PluginInstance.h"
#include "Vst3Interfaces.h"
#include "lice/lice.h"

using namespace Steinberg;

namespace tolvane_host {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change to the system time neither shortens nor stretches a wait
// measured with it.
int64_t MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Runs the thread's messages for up to ms milliseconds.
void Pump(int ms) {
  const Clock::time_point t0 = Clock::now();
  // The queue is drained at least once, even for ms of 0. Windows hands a window's messages only
  // to the thread that created it, so RunEditor has to call this from its own thread.
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Sleeps until new input arrives or 10 ms pass, so the loop does not spin and still checks the
    // elapsed time when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (MsSince(t0) < ms);
}

// The X key names --key takes on Linux, as Windows virtual keys.
WORD VirtualKey(const std::string& name) {
  struct Name {
    const char* name;
    WORD vk;
  };
  static const Name kNames[] = {{"Return", VK_RETURN}, {"KP_Enter", VK_RETURN}, {"Escape", VK_ESCAPE},
                                {"BackSpace", VK_BACK},  {"Tab", VK_TAB},       {"Delete", VK_DELETE},
                                {"Home", VK_HOME},       {"End", VK_END},       {"Left", VK_LEFT},
                                {"Right", VK_RIGHT},     {"Up", VK_UP},         {"Down", VK_DOWN},
                                {"space", VK_SPACE}};
  // Names must match exactly, case included: "Return" is found, "return" is not.
  for (const Name& n : kNames)
    if (name == n.name) return n.vk;
  // 0 stands for an unknown name; InputPlayer::Run tests for it and skips the action.
  return 0;
}

// Press and release go in one SendInput call, so no other input can fall between them.
void SendKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0, so the text does not
// depend on the keyboard layout. The receiver's TranslateMessage turns it into a character
// message.
void SendChar(wchar_t c) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wScan = in[1].ki.wScan = c;
  in[0].ki.dwFlags = KEYEVENTF_UNICODE;
  in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// Takes screen coordinates and moves the real cursor there. The call blocks for the 30 ms the
// button is held.
void SendClick(int x, int y) {
  SetCursorPos(x, y);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
}

// Plays the actions from a thread of its own. Coordinates are the editor's, from the window's place
// on the screen.
class InputPlayer {
 public:
  // Copies the actions but only borrows the window, which must outlive the thread. Nothing is
  // played until Start.
  InputPlayer(const std::vector<EditorAction>& actions, HWND window) : mActions(actions), mWindow(window) {}
  ~InputPlayer() { Join(); }
  void Start() { mThread = std::thread([this] { Run(); }); }
  // Waits for the whole list to be played. It does nothing when Start was never called or the
  // thread is already joined, so RunEditor and the destructor can both call it.
  void Join() {
    if (mThread.joinable()) mThread.join();
  }
  bool Done() const { return mDone.load(); }

 private:
  void Run() {
    for (const EditorAction& a : mActions) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      POINT origin = {0, 0};
      // The origin is looked up again for each action, so a window moved between two actions still
      // gets its clicks in the right place.
      ClientToScreen(mWindow, &origin);
      switch (a.kind) {
        case EditorAction::kClick:
          SendClick(origin.x + a.x, origin.y + a.y);
          break;
        case EditorAction::kDoubleClick:
          SendClick(origin.x + a.x, origin.y + a.y);
          // With the 30 ms hold in SendClick, the second press follows the first by about 110 ms,
          // well within the usual double-click time.
          std::this_thread::sleep_for(std::chrono::milliseconds(80));
          SendClick(origin.x + a.x, origin.y + a.y);
          break;
        case EditorAction::kType:
          for (unsigned char c : a.text) {
            SendChar(static_cast<wchar_t>(c));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
          }
          break;
        case EditorAction::kKey:
          if (WORD vk = VirtualKey(a.text)) SendKey(vk);
          break;
      }
    }
    // Gives the window's thread time to handle the last action before Done lets RunEditor's loop
    // end.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    mDone.store(true);
  }
  std::vector<EditorAction> mActions;
  HWND mWindow;
  std::thread mThread;
  // Written by the player's thread and polled by RunEditor's, hence atomic.
  std::atomic<bool> mDone{false};
};

// Copies the window's client area into a 32-bit DIB and from there into a LICE bitmap for the PNG
// writer. The window must still exist and show its final state.
bool SaveWindow(HWND wnd, int width, int height, const std::string& path, std::string* error) {
  HDC src = GetDC(wnd);
  HDC mem = CreateCompatibleDC(src);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  // A negative height makes the rows run from top to bottom, so p[i] and bmp.pixels[i] are the
  // same pixel without flipping.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  LICE_MemBitmap bmp(width, height);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY) != 0;
    // GDI may batch drawing calls; the flush makes sure the copy has finished before the bits are
    // read directly.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    // The top byte of a BI_RGB pixel carries no alpha, so it is set to opaque: 0x00336699 becomes
    // 0xFF336699.
    for (size_t i = 0; i < bmp.pixels.size(); ++i) bmp.pixels[i] = 0xFF000000u | (p[i] & 0xFFFFFFu);
    // The DIB has to be out of the device context before it can be deleted, and its bits go with
    // it.
    SelectObject(mem, old);
    DeleteObject(dib);
  }
  DeleteDC(mem);
  ReleaseDC(wnd, src);
  if (!ok) {
    *error = "the editor window's pixels could not be read for " + path;
    return false;
  }
  if (!LICE_WritePNG(path.c_str(), bmp)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Closing only sets a flag in the window's user data, which ends RunEditor's loop. Passing
// WM_CLOSE on would destroy the frame while the view is still attached to it.
LRESULT CALLBACK FrameProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 1);
    return 0;
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

}  // namespace

bool RunEditor(PluginInstance& inst, const EditorSettings& settings, double sampleRate, const AudioBlock& block,
               std::string* error) {
  // The view comes with a reference that belongs to this function, so each way out below releases
  // it.
  IPlugView* view = inst.Controller() ? inst.Controller()->createView(Vst::ViewType::kEditor) : nullptr;
  if (!view || view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue) {
    if (view) view->release();
    *error = "the plug-in has no editor for a Windows window";
    return false;
  }
  ViewRect size;
  // A view that gives no usable size gets 640 by 480.
  if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0) size = ViewRect(0, 0, 640, 480);
  const int w = size.getWidth(), h = size.getHeight();

  WNDCLASSW wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TolvaneHostEditor";
  // The result is not checked: on a second call the class is already registered, and the window is
  // created by its name all the same.
  RegisterClassW(&wc);
  // A frame whose client area is the view's size.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT rc = {0, 0, w, h};
  // Grows rc outwards from the client area, so left and top can turn negative. With 8-pixel side
  // borders, a width of 640 gives -8 to 648, hence right minus left below.
  AdjustWindowRect(&rc, style, FALSE);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"tolvane-host", style | WS_VISIBLE, 0, 0, rc.right - rc.left,
                               rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (!frame) {
    view->release();
    *error = "--editor: no window could be made";
    return false;
  }
  bool ok = view->attached(frame, kPlatformTypeHWND) == kResultOk;
  if (!ok) *error = "the plug-in's view refused the window";

  AudioPlayer audio(block, sampleRate);
  InputPlayer input(settings.actions, frame);
  if (ok) {
    audio.Start();
    // The input starts once the editor has painted.
    const Clock::time_point opened = Clock::now();
    Pump(200);
    if (!settings.actions.empty()) input.Start();
    const int64_t openMs = static_cast<int64_t>(settings.seconds * 1000.0);
    // A close ends the loop at once; otherwise both the time and the input must be done. With
    // seconds at 1 and five key actions, the input takes about 200 + 5 * 250 + 250 = 1700 ms, so
    // the window stays past openMs.
    while (GetWindowLongPtrW(frame, GWLP_USERDATA) == 0 &&
           (MsSince(opened) < openMs || (!settings.actions.empty() && !input.Done())))
      Pump(20);
    // One more tick shows the last changes before the picture is taken.
    Pump(60);
    // The picture is taken from the view's own child window if it made one, otherwise from the
    // frame.
    HWND editor = GetWindow(frame, GW_CHILD);
    if (ok && !settings.screenshot.empty()) ok = SaveWindow(editor ? editor : frame, w, h, settings.screenshot, error);
  }
  input.Join();
  audio.Stop();
  // An earlier message, such as one from SaveWindow, is kept. The caller has to pass error in
  // empty for this test to work.
  if (audio.Failed() && error->empty()) {
    *error = "process failed while the editor was open";
    ok = false;
  }
  // The view is detached and released while its parent window still exists; the frame goes last.
  view->removed();
  view->release();
  DestroyWindow(frame);
  return ok;
}

}  // namespace tolvane_host
