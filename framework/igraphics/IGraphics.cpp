/*
 * Keeps the editor's ordered list of controls and routes work to it: values from the plug-in,
 * repaints and mouse events. The position in the list gives a control's index and drawing order
 * and, read backwards, which control gets a click. A press stores the captured control and the
 * pointer position; drags and the release then work from those instead of testing the position
 * again. The drawing, menu and text entry hooks have placeholder bodies here, for a platform
 * editor to override.
 */
#include "igraphics/IGraphics.h"

#include <atomic>

#include "iplug/IPlugBase.h"

namespace
{
std::atomic<void*> sModuleHandle{nullptr};
constexpr int kDefaultFPS = 25;
}  // namespace

IGraphics::IGraphics(IPlugBase* pPlug, int w, int h, int refreshFPS)
  : mPlug(pPlug), mWidth(w), mHeight(h), mFPS(refreshFPS > 0 ? refreshFPS : kDefaultFPS)
{
}

// Deletes each control once, so a control must be attached to one editor only, and only once. The
// bitmap cache is a member and outlives this body, so decoded surfaces still exist while the
// controls are destroyed.
IGraphics::~IGraphics()
{
  for (IControl* pControl : mControls) delete pControl;
}

void IGraphics::SetModuleHandle(void* handle)
{
  sModuleHandle.store(handle);
}

void* IGraphics::GetModuleHandle()
{
  return sModuleHandle.load();
}

void IGraphics::AttachPanelBackground(const IColor* pColor)
{
  IControl* pBackground = new IPanelControl(mPlug, IRECT(0, 0, mWidth, mHeight), pColor);
  pBackground->SetGUI(this);
  // Goes in front so that it is drawn first, beneath the rest. This shifts existing controls up by
  // one: an index of 0 returned earlier by AttachControl now means 1, so attach the background
  // before keeping any index.
  mControls.insert(mControls.begin(), pBackground);
}

int IGraphics::AttachControl(IControl* pControl)
{
  if (!pControl) return -1;
  pControl->SetGUI(this);
  mControls.push_back(pControl);
  return static_cast<int>(mControls.size()) - 1;
}

IControl* IGraphics::GetControl(int idx) const
{
  return (idx >= 0 && idx < GetNControls()) ? mControls[static_cast<size_t>(idx)] : nullptr;
}

void IGraphics::HideControl(int paramIdx, bool hide)
{
  for (IControl* pControl : mControls)
    if (pControl->ParamIdx() == paramIdx) pControl->Hide(hide);
}

void IGraphics::GrayOutControl(int paramIdx, bool gray)
{
  for (IControl* pControl : mControls)
    if (pControl->ParamIdx() == paramIdx) pControl->GrayOut(gray);
}

void IGraphics::SetControlFromPlug(int controlIdx, double normalizedValue)
{
  if (IControl* pControl = GetControl(controlIdx)) pControl->SetValueFromPlug(normalizedValue);
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized)
{
  if (!normalized)
  {
    const IParam* pParam = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!pParam) return;
    // Converted once, before the loop, so every bound control receives the same normalised value.
    value = pParam->ToNormalizedParam(value);
  }
  for (IControl* pControl : mControls)
    if (pControl->ParamIdx() == paramIdx) pControl->SetValueFromPlug(value);
}

void IGraphics::SetAllControlsDirty()
{
  // The false argument asks for a repaint without pushing the control's value back to the plug-in.
  for (IControl* pControl : mControls) pControl->SetDirty(false);
}

bool IGraphics::IsDirty(IRECT* pR)
{
  bool dirty = false;
  // Starts all zero, which Union treats as adding nothing, so the first dirty control sets the
  // area alone.
  IRECT area;
  for (IControl* pControl : mControls)
  {
    if (pControl->IsDirty())
    {
      area = area.Union(*pControl->GetRECT());
      dirty = true;
    }
  }
  if (pR) *pR = area;
  return dirty;
}

bool IGraphics::Draw(IRECT* pR)
{
  const IRECT area = pR ? *pR : IRECT(0, 0, mWidth, mHeight);
  bool ok = true;
  for (IControl* pControl : mControls)
  {
    if (!pControl->GetRECT()->Intersects(area)) continue;
    // Cleared before the value is read, so a write from the audio thread during drawing marks the
    // control again for the next repaint.
    pControl->SetClean();
    // Hidden controls were cleaned above too; otherwise the mark set by Hide would keep IsDirty
    // true. Draw stands left of && so that one failure does not stop later controls from drawing.
    if (!pControl->IsHidden()) ok = pControl->Draw(this) && ok;
  }
  return ok;
}

int IGraphics::GetMouseControlIdx(int x, int y) const
{
  // Runs from last to first because later controls are drawn on top. Hidden and grayed controls
  // are passed over, so a click reaches whatever lies beneath them.
  for (int i = GetNControls() - 1; i >= 0; --i)
  {
    const IControl* pControl = mControls[static_cast<size_t>(i)];
    if (!pControl->IsHidden() && !pControl->IsGrayed() && pControl->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::ReleaseMouseCapture()
{
  mMouseCapture = -1;
  mMouseCaptureEdit = false;
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  mMouseButtonDown = true;
  ReleaseMouseCapture();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return;
  IControl* pControl = mControls[static_cast<size_t>(c)];
  const int paramIdx = pControl->ParamIdx();
  mMouseX = x;
  mMouseY = y;
  // Returning before the capture and the begin call leaves nothing to undo: the matching release
  // finds no captured control and ends no edit.
  if (pMod->R && paramIdx >= 0 && mPlug && mPlug->PopupHostContextMenuForParam(paramIdx, x, y)) return;
  mMouseCapture = c;
  if (paramIdx >= 0 && mPlug)
  {
    // The edit begins before the control sees the press, so a value changed in its handler already
    // falls inside the edit.
    mPlug->BeginInformHostOfParamChange(paramIdx);
    mMouseCaptureEdit = true;
  }
  pControl->OnMouseDown(x, y, pMod);
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* pMod)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  mMouseButtonDown = false;
  // Both are copied first because ReleaseMouseCapture resets them. The edit ends after the
  // control's OnMouseUp, so a last change made there still belongs to it.
  const int c = mMouseCapture;
  const bool edit = mMouseCaptureEdit;
  ReleaseMouseCapture();
  IControl* pControl = GetControl(c);
  if (!pControl) return;
  pControl->OnMouseUp(x, y, pMod);
  if (edit && mPlug) mPlug->EndInformHostOfParamChange(pControl->ParamIdx());
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* pMod)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  IControl* pControl = GetControl(mMouseCapture);
  if (!pControl || (x == mMouseX && y == mMouseY)) return;
  // Movement is relative to the previous event, not to the press: pressed at y 50, then dragged to
  // 47 and 45, the control gets dY -3 and then -2.
  const int dX = x - mMouseX;
  const int dY = y - mMouseY;
  mMouseX = x;
  mMouseY = y;
  pControl->OnMouseDrag(x, y, dX, dY, pMod);
}

bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* pMod)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  mMouseButtonDown = true;
  ReleaseMouseCapture();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return false;
  IControl* pControl = mControls[static_cast<size_t>(c)];
  mMouseX = x;
  mMouseY = y;
  // Captured in both cases so that the release reaches this control. An edit is begun only on the
  // single-click path, and mMouseCaptureEdit tells OnMouseUp whether there is one to end.
  mMouseCapture = c;
  if (pControl->MouseDblAsSingleClick())
  {
    const int paramIdx = pControl->ParamIdx();
    if (paramIdx >= 0 && mPlug)
    {
      mPlug->BeginInformHostOfParamChange(paramIdx);
      mMouseCaptureEdit = true;
    }
    pControl->OnMouseDown(x, y, pMod);
    return true;
  }
  pControl->OnMouseDblClick(x, y, pMod);
  return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* pMod, int d)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  IControl* pControl = GetControl(GetMouseControlIdx(x, y));
  if (!pControl) return;
  const int paramIdx = pControl->ParamIdx();
  // A wheel step has no release event, so each one is wrapped in its own complete edit; the mouse
  // capture is left alone.
  if (paramIdx >= 0 && mPlug) mPlug->BeginInformHostOfParamChange(paramIdx);
  pControl->OnMouseWheel(x, y, pMod, d);
  if (paramIdx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(paramIdx);
}

bool IGraphics::DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int bmpState, const IChannelBlend* pBlend)
{
  if (!pBitmap || !pDest) return false;
  int srcX = 0, srcY = 0;
  // Frame 1, or a single-frame bitmap, keeps offset 0. With horizontal frames 40 pixels wide,
  // frame 3 starts at srcX 80. Frames above N are not cut here, so the caller must stay within
  // range.
  if (pBitmap->N > 1 && bmpState > 1)
  {
    if (pBitmap->mFramesAreHorizontal)
      srcX = pBitmap->FrameW() * (bmpState - 1);
    else
      srcY = pBitmap->FrameH() * (bmpState - 1);
  }
  return DrawBitmap(pBitmap, pDest, srcX, srcY, pBlend);
}

bool IGraphics::DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int srcX, int srcY, const IChannelBlend* pBlend)
{
  (void)pBitmap; (void)pDest; (void)srcX; (void)srcY; (void)pBlend;
  // Reports success without drawing, as do the hooks below, so a headless Draw does not count as
  // failed.
  return true;
}

bool IGraphics::DrawIText(IText* pText, const char* str, IRECT* pR, bool measure)
{
  (void)pText; (void)str; (void)pR; (void)measure;
  return true;
}

bool IGraphics::FillIRect(const IColor* pColor, IRECT* pR, const IChannelBlend* pBlend)
{
  (void)pColor; (void)pR; (void)pBlend;
  return true;
}

bool IGraphics::DrawRect(const IColor* pColor, IRECT* pR)
{
  (void)pColor; (void)pR;
  return true;
}

IPopupMenu* IGraphics::CreateIPopupMenu(IPopupMenu* pMenu, IRECT* pAreaRect)
{
  (void)pAreaRect;
  // The preset choice is checked against this menu's item count, and an index outside it counts as
  // a dismissal. It is not used up, so it answers later menus as well.
  if (!pMenu || mHeadlessMenuChoice < 0 || mHeadlessMenuChoice >= pMenu->GetNItems()) return nullptr;
  pMenu->SetChosenItemIdx(mHeadlessMenuChoice);
  return pMenu;
}

void IGraphics::PromptUserInput(IControl* pControl, IParam* pParam, IRECT* pTextRect)
{
  (void)pControl; (void)pParam; (void)pTextRect;
}
