#pragma once

#include <map>
#include <memory>
#include <vector>

#include <string>

#include "igraphics/IBitmap.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphicsHeadless.h"
#include "igraphics/IGraphicsPlatform.h"
#include "igraphics/IGraphicsStructs.h"
#include "igraphics/IPopupMenu.h"
#include "lice/lice.h"

class IPlugBase;
class IParam;

// The editor: the list of controls (attach order = index = drawing order), the images they draw,
// the surface they are drawn into, dirty tracking, mouse dispatch, menus and text entry. Lifecycle:
// made by the plug-in's constructor (MakeGraphics), filled with AttachPanelBackground /
// AttachControl, then handed to the plug-in with AttachGraphics, which owns it from then on. The
// control list does not change after that, so the audio thread may address controls by index
// (SetControlFromPlug) while the GUI thread draws.
//
// A window layer shows the surface (GetDrawBitmap), calls OnTimerTick FPS() times a second and
// copies what it reports redrawn, feeds its input as IEditorEvent records to OnEvent, and serves
// menus and text entry through an IGraphicsPlatform (SetPlatform). Without one the editor is
// headless: it still draws, and its menus and entries go to a scripted stand-in (GetHeadless).
// Everything but the audio-thread writers named below runs on the GUI thread.
class IGraphics
{
public:
  IGraphics(IPlugBase* pPlug, int w, int h, int refreshFPS = 0);
  virtual ~IGraphics();

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Repaints per second (25 when 0 was given).
  int FPS() const { return mFPS; }
  IPlugBase* GetPlug() const { return mPlug; }

  // Inserts an IPanelControl of the whole editor as control 0.
  void AttachPanelBackground(const IColor* pColor);
  // Appends the control and owns it from now on (deletes it when appending throws); its index.
  int AttachControl(IControl* pControl);
  IControl* GetControl(int idx) const;
  int GetNControls() const { return static_cast<int>(mControls.size()); }

  // Hide or show (gray out) every control bound to paramIdx.
  void HideControl(int paramIdx, bool hide);
  void GrayOutControl(int paramIdx, bool gray);
  // audio thread: SetValueFromPlug on the control at controlIdx; other indices do nothing.
  void SetControlFromPlug(int controlIdx, double normalizedValue);
  // SetValueFromPlug on every control bound to paramIdx, converting a plain value to the
  // parameter's normalised form first. Allocation-free.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);

  // The image with resource id ID, taken from the module's embedded images (FindEmbeddedResource)
  // and decoded once; later loads of the same id share the decoded surface. An image that cannot be
  // found or decoded gives a bitmap with null data and size 0. name is for messages only.
  IBitmap LoadIBitmap(int ID, const char* name, int nStates = 1, bool framesAreHoriz = false);

  void SetAllControlsDirty();
  // True when a control is marked for repainting; *pR becomes the union of their rectangles.
  bool IsDirty(IRECT* pR);
  // GUI thread: draws every visible control that meets *pR, in attach order, into the surface, with
  // drawing cut to *pR; clears the dirty mark of every control that meets it before drawing it.
  virtual bool Draw(IRECT* pR);

  // GUI thread, every 1000 / FPS() ms: applies a text entry committed since the last tick, then
  // draws every control marked dirty (only where the dirty area meets). True with *pUpdated set to
  // the area redrawn when anything was drawn. SetAllControlsDirty() then OnTimerTick is a full
  // repaint.
  bool OnTimerTick(IRECT* pUpdated);
  // The editor's pixels, Width() x Height(), opaque once drawn (GUI thread only).
  const LICE_MemBitmap* GetDrawBitmap() const { return &mSurface; }

  // GUI thread: one input event from the window layer, turned into the mouse calls below. A left
  // press within kDblClickMs and kDblClickPixels of the last left press is a double click.
  void OnEvent(const IEditorEvent& e);
  static constexpr unsigned kDblClickMs = 400;
  static constexpr int kDblClickPixels = 4;

  // GUI thread. The window layer's menus and text entry; null returns to the headless stand-in. The
  // editor does not own the platform, which must outlive its use here or be unset first. A change
  // ends a press still held (and the host's edit it began), applies a committed entry at once and
  // closes an open one.
  void SetPlatform(IGraphicsPlatform* pPlatform);
  IGraphicsPlatform* GetPlatform() const { return mPlatform; }
  // The stand-in used while no platform is set; tests script menu choices and read opened entries.
  IGraphicsHeadless* GetHeadless() { return &mHeadless; }

  // GUI thread, from the platform: the text typed into the open entry (applied at the next tick), or
  // the entry was dropped. Either ends the entry; calls without an open entry are ignored.
  void CommitTextEntry(const char* typed);
  void CancelTextEntry();
  // Whether a text entry is open, or committed and waiting for the next tick.
  bool TextEntryOpen() const { return mEntryControl != nullptr && !mEntryCommitted; }

  // Mouse dispatch (GUI thread). A press (any button) sets mMouseButtonDown, then goes to the topmost
  // visible control under the pointer: for a control with a parameter the host is told an edit
  // begins, then the control's OnMouseDown runs. The release of the left or right button clears the
  // flag, calls OnMouseUp of the pressed control and ends the edit. A right press on a control with a
  // parameter goes to the host's context menu instead when the wrapper shows one. A press that comes
  // while another is still held ends the held one's edit first.
  void OnMouseDown(int x, int y, IMouseMod* pMod);
  void OnMouseUp(int x, int y, IMouseMod* pMod);
  // With the left or right button held: OnMouseDrag of the pressed control with the movement since
  // the last call.
  void OnMouseDrag(int x, int y, IMouseMod* pMod);
  // The second press of a double click: OnMouseDblClick in place of OnMouseDown (or a press, for
  // controls that ask for that). Returns true when a control took the press as a single click.
  bool OnMouseDblClick(int x, int y, IMouseMod* pMod);
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d);
  // Topmost visible, not grayed control whose target area holds (x, y), or -1.
  int GetMouseControlIdx(int x, int y) const;
  int GetMouseCaptureIdx() const { return mMouseCapture; }
  void ReleaseMouseCapture();

  // GUI thread only: set while a mouse button is pressed over the editor.
  bool mMouseButtonDown = false;

  // Drawing into the surface, cut to the area being drawn (GUI thread). DrawBitmap with a frame
  // number (from 1) picks the frame's source offset and calls the virtual form, which draws the
  // dest-sized part of the image from (srcX, srcY) with straight alpha, scaled by the blend's
  // weight. DrawIText draws at the top of *pR, aligned in its width and cut to it; with measure it
  // draws nothing and sets pR's right and bottom to the text's extent from its left and top.
  // FillIRect blends the colour over *pR; DrawRect draws its one-pixel outline. Overriding forms
  // (recording editors in tests) should add `using IGraphics::DrawBitmap`.
  bool DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int bmpState = 1, const IChannelBlend* pBlend = 0);
  virtual bool DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int srcX, int srcY, const IChannelBlend* pBlend);
  virtual bool DrawIText(IText* pText, const char* str, IRECT* pR, bool measure = false);
  virtual bool FillIRect(const IColor* pColor, IRECT* pR, const IChannelBlend* pBlend = 0);
  virtual bool DrawRect(const IColor* pColor, IRECT* pR);

  // Shows the menu at the lower-left corner of *pAreaRect until it closes (through the platform);
  // returns pMenu with its chosen index set when an item was chosen, null when dismissed.
  virtual IPopupMenu* CreateIPopupMenu(IPopupMenu* pMenu, IRECT* pAreaRect);
  // For a parameter with display texts: a menu of them, the choice set at once. Otherwise a text
  // entry over *pTextRect in the control's text style, holding the value at the parameter's display
  // precision, at most the control's text-entry length; applied at the tick after a commit. An
  // entry still open is closed first; one committed and not yet applied is applied first.
  virtual void PromptUserInput(IControl* pControl, IParam* pParam, IRECT* pTextRect);
  // The headless stand-in's menu answer (-1: dismissed).
  void SetHeadlessMenuChoice(int itemIdx) { mHeadless.SetMenuChoice(itemIdx); }

  // Window hooks; the headless editor has no window.
  virtual void* OpenWindow(void* pParentWnd) { (void)pParentWnd; return nullptr; }
  virtual void CloseWindow() {}
  virtual bool WindowIsOpen() const { return false; }

  void SetHInstance(void* hInstance) { mHInstance = hInstance; }
  void* GetHInstance() const { return mHInstance; }
  // Module-wide handle, given by the module entry before any editor is made.
  static void SetModuleHandle(void* handle);
  static void* GetModuleHandle();

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

private:
  IPlugBase* mPlug;
  int mWidth, mHeight, mFPS;
  std::vector<IControl*> mControls;   // owned
  std::map<int, std::shared_ptr<void>> mBitmapCache;   // resource id -> decoded surface
  void* mHInstance = nullptr;

  LICE_MemBitmap mSurface;
  LICE_Rect mClip;   // drawing is cut to this: the area being drawn, else the whole surface

  IGraphicsHeadless mHeadless;
  IGraphicsPlatform* mPlatform = nullptr;
  IGraphicsPlatform* Platform() { return mPlatform ? mPlatform : &mHeadless; }

  // The open or committed text entry; the control is null when there is none.
  IControl* mEntryControl = nullptr;
  int mEntryParamIdx = -1;
  bool mEntryCommitted = false;
  std::string mEntryTyped;
  void ApplyTextEntry();
  void EndTextEntry();

  // The last left press, for double clicks.
  bool mLastPressValid = false;
  unsigned mLastPressMs = 0;
  int mLastPressX = 0, mLastPressY = 0;

  int mMouseCapture = -1;
  bool mMouseCaptureEdit = false;   // an edit was begun for the captured control's parameter
  // Releases the capture and ends the edit begun for it, if any.
  void EndPressedEdit();
  int mMouseX = 0, mMouseY = 0;
};

// The editor of the platform this module is built for (IGraphicsLinux, IGraphicsWin), of w x h
// pixels, repainted fps times a second (0: 25), with the module's instance handle through which it
// finds its images. Defined by the platform's editor source.
IGraphics* MakeGraphics(IPlugBase* pPlug, int w, int h, int fps = 0);
