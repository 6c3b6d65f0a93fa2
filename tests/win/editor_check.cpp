// The editor in a Windows host's window, under Wine: loads the bundle with LoadLibrary as a host
// does, opens the plug-in's view in a top-level window of its own (kPlatformTypeHWND), lets its
// timer run, and reads the window's pixels back with BitBlt. Then it works the editor with the
// mouse and the keyboard as a user would: the "Type" menu (TrackPopupMenu) chooses "EBU R128",
// and a double click on the "RMS Window" box opens the EDIT field, where 1000 and Enter are typed.
//
// Usage: editor_check BUNDLE OUT_FOLDER [BACKGROUND_PNG] [REFERENCE_RMS_PNG REFERENCE_EBU_PNG]
//        editor_check --compare SHOT_PNG REFERENCE_PNG   (two pictures of the editor, pixel for pixel)
// Writes OUT_FOLDER/editor-rms.png and editor-ebu.png (the window's pixels) for people to look at.
// With BACKGROUND_PNG (resources/img/background.png) the area that only the background image
// covers must show its frame for the panel exactly; with the two references (the Linux offscreen
// renders of the same states) every pixel must match, text included, but for the build date of the
// version text. Exit code 0 when everything held.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "Module.h"
#include "PluginInstance.h"
#include "lice/lice.h"

using namespace Steinberg;
using tolvane_host::PluginInstance;

// The host side's identifiers leave out the context menu's; this program defines its own.
namespace Steinberg::Vst
{
  DEF_CLASS_IID(IComponentHandler3)
}
using tolvane_host::Vst3Module;

namespace
{
  constexpr int kWidth = 616, kHeight = 320;
  int gFailures = 0;

  void Fail(const std::string& what)
  {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++gFailures;
  }

  // Runs the thread's messages for ms milliseconds (the editor's timer, paints, posted input).
  void Pump(int ms)
  {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (static_cast<int>(end - GetTickCount()) > 0)
    {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(5);
    }
  }

  bool Capture(HWND wnd, LICE_MemBitmap* out)
  {
    HDC src = GetDC(wnd);
    HDC mem = CreateCompatibleDC(src);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = kWidth;
    bmi.bmiHeader.biHeight = -kHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib && bits)
    {
      HGDIOBJ old = SelectObject(mem, dib);
      ok = BitBlt(mem, 0, 0, kWidth, kHeight, src, 0, 0, SRCCOPY) != 0;
      GdiFlush();
      out->w = kWidth;
      out->h = kHeight;
      out->pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + kWidth * kHeight);
      // A window has no alpha: the editor's drawn pixels are opaque.
      for (uint32_t& p : out->pixels) p |= 0xFF000000u;
      SelectObject(mem, old);
      DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(wnd, src);
    return ok;
  }

  bool LoadPng(const std::string& path, LICE_MemBitmap* out)
  {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return !bytes.empty() && LICE_LoadPNGFromMemory(bytes.data(), static_cast<int>(bytes.size()), out);
  }

  // The version text carries the build date, which two builds on either side of midnight differ in.
  const RECT kVersionText = {478, 8, 592, 19};

  // Pixels of `shot` in [x0, x1) x [y0, y1) against `ref` from row refY0 on, but for the version
  // text; reports the first difference and the count.
  void Compare(const char* what, const LICE_MemBitmap& shot, const LICE_MemBitmap& ref, int x0, int y0, int x1, int y1,
               int refY0)
  {
    int differing = 0;
    std::string first;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
      {
        if (x >= kVersionText.left && x < kVersionText.right && y >= kVersionText.top && y < kVersionText.bottom)
          continue;
        const uint32_t a = shot.pixels[size_t(y) * shot.w + x] & 0xFFFFFFu;
        const uint32_t b = ref.pixels[size_t(y - y0 + refY0) * ref.w + x] & 0xFFFFFFu;
        if (a == b) continue;
        if (differing++ == 0)
        {
          char text[128];
          std::snprintf(text, sizeof text, " (first at %d,%d: window %06X, expected %06X)", x, y, a, b);
          first = text;
        }
      }
    if (differing)
      Fail(std::string(what) + ": " + std::to_string(differing) + " pixels differ from the expected picture" + first);
    else
      std::printf("%s: every pixel as expected\n", what);
  }

  // The menu of the press being handled: choose its item `item` (from 0) with the keyboard.
  int gMenuItem = -1;
  void CALLBACK ChooseFromMenu(HWND, UINT, UINT_PTR timer, DWORD)
  {
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu) return;
    KillTimer(nullptr, timer);
    for (int i = 0; i <= gMenuItem; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  }

  // A host's context menu that only records where it was asked for.
  class RecordingMenu : public Vst::IContextMenu
  {
  public:
    int popups = 0;
    UCoord x = -1, y = -1;
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
      *obj = nullptr;
      return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup(UCoord px, UCoord py) override
    {
      ++popups;
      x = px;
      y = py;
      return kResultOk;
    }
  };

  // The host's component handler with context menus (IComponentHandler3); edits are accepted.
  class MenuHandler : public Vst::IComponentHandler, public Vst::IComponentHandler3
  {
  public:
    RecordingMenu menu;
    Vst::ParamID menuParam = 0xFFFFFFFF;
    int begins = 0, ends = 0;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
      if (std::memcmp(iid, FUnknown::iid, 16) == 0 || std::memcmp(iid, Vst::IComponentHandler::iid, 16) == 0)
        *obj = static_cast<Vst::IComponentHandler*>(this);
      else if (std::memcmp(iid, Vst::IComponentHandler3::iid, 16) == 0)
        *obj = static_cast<Vst::IComponentHandler3*>(this);
      else
      {
        *obj = nullptr;
        return kNoInterface;
      }
      return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(Vst::ParamID) override
    {
      ++begins;
      return kResultOk;
    }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override
    {
      ++ends;
      return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView*, const Vst::ParamID* paramID) override
    {
      menuParam = paramID ? *paramID : 0xFFFFFFFF;
      return &menu;
    }
  };

  void Click(HWND wnd, int x, int y)
  {
    PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
}

int main(int argc, char** argv)
{
  // editor_check --compare SHOT.png REFERENCE.png: the two pictures pixel for pixel.
  if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
  {
    LICE_MemBitmap shot, ref;
    if (!LoadPng(argv[2], &shot) || !LoadPng(argv[3], &ref) || shot.w != kWidth || shot.h != kHeight ||
        ref.w != kWidth || ref.h != kHeight)
    {
      Fail(std::string("expected two editor pictures of 616 x 320: ") + argv[2] + ", " + argv[3]);
      return 1;
    }
    Compare(argv[2], shot, ref, 0, 0, kWidth, kHeight, 0);
    return gFailures == 0 ? 0 : 1;
  }
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: editor_check BUNDLE OUT_FOLDER [BACKGROUND_PNG] [REF_RMS_PNG REF_EBU_PNG]\n");
    return 2;
  }
  const std::string outDir = argv[2];
  LICE_MemBitmap background, refRms, refEbu;
  const bool haveBackground = argc > 3 && LoadPng(argv[3], &background) && background.w == kWidth &&
                              background.h == 2 * kHeight;
  if (argc > 3 && !haveBackground) Fail(std::string("cannot read the background image ") + argv[3]);
  const bool haveRefs = argc > 5 && LoadPng(argv[4], &refRms) && LoadPng(argv[5], &refEbu);
  if (argc > 5 && !haveRefs) Fail("cannot read the reference renders");

  Vst3Module module;
  std::string error;
  if (!module.Load(argv[1], &error))
  {
    Fail(error);
    return 1;
  }
  tolvane_host::HostApplication host;
  {
    PluginInstance inst(&host);
    if (!module.FirstAudioEffect() || !inst.Create(module, *module.FirstAudioEffect(), &error))
    {
      Fail("no plug-in instance: " + error);
      return 1;
    }
    IPlugView* view = inst.Controller()->createView(Vst::ViewType::kEditor);
    if (!view)
    {
      Fail("createView(\"editor\") gave no view");
      return 1;
    }
    if (view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue) Fail("the view does not take an HWND");
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue)
      Fail("the Windows view claims X11 windows");
    ViewRect size;
    if (view->getSize(&size) != kResultOk || size.getWidth() != kWidth || size.getHeight() != kHeight)
      Fail("expected a view of 616 x 320 pixels");

    // The host's window: a plain top-level window whose client area holds the view.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TolvaneTestHost";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, wc.lpszClassName, L"Tolvane", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    if (!frame)
    {
      Fail("no host window");
      return 1;
    }
    if (view->attached(frame, kPlatformTypeHWND) != kResultOk) Fail("attached(HWND) failed");
    if (view->attached(frame, kPlatformTypeHWND) == kResultOk) Fail("a second attached() while open succeeded");
    HWND editor = GetWindow(frame, GW_CHILD);
    if (!editor)
    {
      Fail("the view made no child window in the host's window");
      view->release();
      return 1;
    }
    RECT rc;
    GetClientRect(editor, &rc);
    if (rc.right != kWidth || rc.bottom != kHeight) Fail("expected a child window of 616 x 320 pixels");
    // Several timer periods of 40 ms: the first picture and a few repaints.
    Pump(300);

    LICE_MemBitmap shot;
    if (!Capture(editor, &shot)) Fail("BitBlt from the editor's window failed");
    LICE_WritePNG((outDir + "/editor-rms.png").c_str(), shot);
    // The left part of the panel below the selector row carries only the background image.
    if (haveBackground) Compare("RMS panel, background area", shot, background, 0, 56, 290, kHeight, 56);
    if (haveRefs) Compare("RMS panel", shot, refRms, 0, 0, kWidth, kHeight, 0);

    // The "Type" selector: its menu, second item ("EBU R128"), chosen with the keyboard. Every edit
    // the press began is ended, although the menu kept the button's release.
    MenuHandler menuHandler;
    inst.Controller()->setComponentHandler(&menuHandler);
    gMenuItem = 1;
    SetTimer(nullptr, 0, 50, ChooseFromMenu);
    Click(editor, 20, 40);
    Pump(400);
    const double type = inst.Controller()->getParamNormalized(0);
    if (type != 1.0) Fail("expected Type = EBU R128 (normalised 1) after the menu, got " + std::to_string(type));
    if (menuHandler.begins < 1 || menuHandler.begins != menuHandler.ends)
      Fail("expected every edit begun by the menu's press to end; begun " + std::to_string(menuHandler.begins) +
           ", ended " + std::to_string(menuHandler.ends));
    LICE_MemBitmap ebu;
    if (!Capture(editor, &ebu)) Fail("BitBlt from the editor's window failed");
    LICE_WritePNG((outDir + "/editor-ebu.png").c_str(), ebu);
    if (haveBackground) Compare("EBU R128 panel, background area", ebu, background, 0, 56, 290, kHeight, kHeight + 56);
    if (haveRefs) Compare("EBU R128 panel", ebu, refEbu, 0, 0, kWidth, kHeight, 0);

    // Back to RMS through the menu, then the "RMS Window" box: a double click opens the entry field.
    gMenuItem = 0;
    SetTimer(nullptr, 0, 50, ChooseFromMenu);
    Click(editor, 20, 40);
    Pump(300);
    Click(editor, 330, 42);
    Click(editor, 330, 42);
    Pump(200);
    HWND entry = FindWindowExW(editor, nullptr, L"EDIT", nullptr);
    if (!entry)
      Fail("a double click on the RMS Window box opened no EDIT field");
    else
    {
      wchar_t shown[32] = {};
      GetWindowTextW(entry, shown, 32);
      if (std::wcscmp(shown, L"300") != 0) Fail("expected the entry to hold 300");
      SetWindowTextW(entry, L"1000");
      PostMessageW(entry, WM_KEYDOWN, VK_RETURN, 0);
      Pump(200);
      if (FindWindowExW(editor, nullptr, L"EDIT", nullptr)) Fail("the entry field stayed open after Enter");
      const Vst::ParamID windowId = 4;
      const double plain = inst.PlainValue(windowId, inst.Controller()->getParamNormalized(windowId));
      if (plain < 999.999 || plain > 1000.001) Fail("expected RMS Window = 1000 after typing it, got " + std::to_string(plain));
    }
    // A right press on a control with a parameter opens the host's context menu, at the press.
    PostMessageW(editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(340, 44));
    PostMessageW(editor, WM_RBUTTONUP, 0, MAKELPARAM(340, 44));
    Pump(100);
    if (menuHandler.menu.popups != 1 || menuHandler.menuParam != 4 || menuHandler.menu.x != 340 ||
        menuHandler.menu.y != 44)
      Fail("a right press on RMS Window expected the host's menu for parameter 4 at 340,44; got " +
           std::to_string(menuHandler.menu.popups) + " popups for parameter " + std::to_string(menuHandler.menuParam) +
           " at " + std::to_string(menuHandler.menu.x) + "," + std::to_string(menuHandler.menu.y));
    if (menuHandler.begins != menuHandler.ends)
      Fail("expected every edit begun to end; begun " + std::to_string(menuHandler.begins) + ", ended " +
           std::to_string(menuHandler.ends));
    inst.Controller()->setComponentHandler(&inst.Handler());
    // The wheel, with Shift and Ctrl held, reaches the editor without harm.
    PostMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT | MK_CONTROL, 2 * WHEEL_DELTA), MAKELPARAM(330, 42));
    Pump(100);

    // Audio while the window is open: the meters the road writes reach the window through the
    // timer's repaint, with no call from the host.
    {
      LICE_MemBitmap before;
      Capture(editor, &before);
      inst.SetChannels(2, 2);
      if (!inst.Setup(48000.0, 512, false, &error)) Fail("processing set-up failed: " + error);
      std::vector<float> left(512), right(512);
      float* ins[2] = {left.data(), right.data()};
      std::vector<float> outL(512), outR(512);
      float* outs[2] = {outL.data(), outR.data()};
      for (int b = 0; b < 40; ++b)   // about 0.4 s of a full-scale square wave
      {
        for (int i = 0; i < 512; ++i) left[i] = right[i] = (i / 24) % 2 ? 0.9f : -0.9f;
        if (!inst.Process(reinterpret_cast<void**>(ins), reinterpret_cast<void**>(outs), 512, true))
          Fail("a block failed");
      }
      Pump(150);
      LICE_MemBitmap after;
      Capture(editor, &after);
      int changed = 0;
      for (int y = 74; y < 289; ++y)
        for (int x = 400; x < 464; ++x)
          if ((before.pixels[size_t(y) * kWidth + x] ^ after.pixels[size_t(y) * kWidth + x]) & 0xFFFFFFu) ++changed;
      if (changed < 1000)
        Fail("expected the LED meters of channels 1 and 2 to light in the window after loud audio; " +
             std::to_string(changed) + " pixels changed");
      else
        std::printf("meters from audio: %d pixels of channels 1 and 2 changed in the window\n", changed);
      inst.Stop();
    }

    if (view->removed() != kResultOk) Fail("removed() failed");
    if (IsWindow(editor)) Fail("the editor's window outlived removed()");
    // A second opening works as the first.
    if (view->attached(frame, kPlatformTypeHWND) != kResultOk) Fail("attached() after removed() failed");
    Pump(100);
    view->removed();
    // A host that destroys its window before removing the view: the editor's window goes with it,
    // removed() still succeeds, and the view opens again in another window.
    if (view->attached(frame, kPlatformTypeHWND) != kResultOk) Fail("a third attached() failed");
    Pump(60);
    DestroyWindow(frame);
    if (view->removed() != kResultOk) Fail("removed() after the host destroyed its window failed");
    HWND frame2 = CreateWindowExW(0, wc.lpszClassName, L"Tolvane", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (view->attached(frame2, kPlatformTypeHWND) != kResultOk || !GetWindow(frame2, GW_CHILD))
      Fail("the view did not open again after its host window was destroyed");
    Pump(60);
    view->removed();
    view->release();
    DestroyWindow(frame2);
    inst.Destroy();
  }
  module.Unload();
  if (gFailures == 0) std::printf("editor: all checks held\n");
  return gFailures == 0 ? 0 : 1;
}
