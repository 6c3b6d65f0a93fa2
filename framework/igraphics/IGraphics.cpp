/*
 * Keeps an editor's controls in one list and draws them into a memory surface, while turning input
 * events into calls on those controls. Each timer tick first applies a committed text entry, then
 * gathers the dirty area and redraws the controls that meet it, with mClip limiting the drawing. A
 * press stores a control's index as the capture, and drags and the release go to that index until
 * it is cleared. Changes made by mouse, menu or text entry on a control with a parameter are
 * bracketed by begin and end calls on the plug-in, so each path that begins an edit has to end it.
 */
#include "igraphics/IGraphics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "igraphics/IGraphicsText.h"
#include "igraphics/ITextEntry.h"
#include "iplug/IPlugBase.h"

namespace
{
std::atomic<void*> sModuleHandle{nullptr};
constexpr int kDefaultFPS = 25;

LICE_Rect ToLice(const IRECT& r) { return LICE_Rect{r.L, r.T, r.R, r.B}; }

// Without a blend, drawing has full weight.
float BlendWeight(const IChannelBlend* pBlend) { return pBlend ? pBlend->mWeight : 1.0f; }
}  // namespace

IGraphics::IGraphics(IPlugBase* pPlug, int w, int h, int refreshFPS)
  : mPlug(pPlug), mWidth(w), mHeight(h), mFPS(refreshFPS > 0 ? refreshFPS : kDefaultFPS),
    mSurface(w, h, 0xff000000u), mClip{0, 0, w, h}
{
}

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

// Inserting at the front moves every control already attached up by one, so an index returned
// earlier by AttachControl no longer names the same control: with two attached, 0 and 1 become 1
// and 2.
void IGraphics::AttachPanelBackground(const IColor* pColor)
{
  std::unique_ptr<IControl> background(new IPanelControl(mPlug, IRECT(0, 0, mWidth, mHeight), pColor));
  background->SetGUI(this);
  mControls.insert(mControls.begin(), background.get());
  // Ownership passes to the list only after the insert succeeded; if it throws, the unique_ptr
  // still deletes the panel.
  background.release();
}

int IGraphics::AttachControl(IControl* pControl)
{
  if (!pControl) return -1;
  // Ours from here on, also when the list cannot grow.
  std::unique_ptr<IControl> control(pControl);
  control->SetGUI(this);
  mControls.push_back(control.get());
  control.release();
  return static_cast<int>(mControls.size()) - 1;
}

IControl* IGraphics::GetControl(int idx) const
{
  // Callers rely on the range check: the mouse code passes -1 for "no control" and expects null
  // back.
  return (idx >= 0 && idx < GetNControls()) ? mControls[static_cast<size_t>(idx)] : nullptr;
}

void IGraphics::HideControl(int paramIdx, bool hide)
{
  // Controls without a parameter carry -1 by default, so passing -1 here would reach all of those.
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
    // A plain value needs the parameter's own range to be normalised, so without a plug-in or
    // parameter nothing is set. The conversion happens once, before the loop hands the same value
    // to each bound control.
    const IParam* pParam = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!pParam) return;
    value = pParam->ToNormalizedParam(value);
  }
  for (IControl* pControl : mControls)
    if (pControl->ParamIdx() == paramIdx) pControl->SetValueFromPlug(value);
}

void IGraphics::SetAllControlsDirty()
{
  // False asks for a repaint only; true would also push each control's value back to the plug-in.
  for (IControl* pControl : mControls) pControl->SetDirty(false);
}

bool IGraphics::IsDirty(IRECT* pR)
{
  bool dirty = false;
  IRECT area;
  for (IControl* pControl : mControls)
  {
    if (!pControl->IsDirty()) continue;
    // A control hidden since it was last drawn is still on the surface, so it falls through and
    // its rectangle is added; Draw then repaints what lies beneath it.
    if (!pControl->IsOnSurface() && pControl->IsHidden())
    {
      // Hidden and not on the surface: nothing to paint over. The mark is cleared before the flag
      // is read again, so a Show in between still gets its repaint.
      pControl->SetClean();
      if (pControl->IsHidden()) continue;
    }
    // The result is one bounding rectangle, so two dirty controls in opposite corners also cause
    // everything between them to be redrawn.
    area = area.Union(*pControl->GetRECT());
    dirty = true;
  }
  if (pR) *pR = area;
  return dirty;
}

bool IGraphics::Draw(IRECT* pR)
{
  const IRECT area = pR ? *pR : IRECT(0, 0, mWidth, mHeight);
  mClip = LICE_Intersect(ToLice(area), LICE_Rect{0, 0, mWidth, mHeight});
  bool ok = true;
  for (IControl* pControl : mControls)
  {
    // Clean controls that meet the area are drawn too, since they may lie under or over a dirty
    // one; mClip cuts them to the area.
    if (!pControl->GetRECT()->Intersects(area)) continue;
    // Cleared before the value is read, so a write from the audio thread during drawing marks the
    // control again for the next repaint.
    pControl->SetClean();
    const bool visible = !pControl->IsHidden();
    // Draw stands on the left of && so that one control's failure does not stop the later ones
    // from being drawn.
    if (visible) ok = pControl->Draw(this) && ok;
    // Recorded for hidden controls as well: once their area is repainted they count as off the
    // surface, and IsDirty can then skip them.
    pControl->SetOnSurface(visible);
  }
  mClip = LICE_Rect{0, 0, mWidth, mHeight};
  return ok;
}

bool IGraphics::OnTimerTick(IRECT* pUpdated)
{
  // Applied before the dirty check, so that a value changed by the entry can be repainted in this
  // same tick.
  if (mEntryCommitted) ApplyTextEntry();
  IRECT area;
  if (!IsDirty(&area)) return false;
  area = area.Intersect(IRECT(0, 0, mWidth, mHeight));
  if (area.Empty()) return false;
  Draw(&area);
  if (pUpdated) *pUpdated = area;
  return true;
}

void IGraphics::OnEvent(const IEditorEvent& e)
{
  IMouseMod mod = e.mod;
  switch (e.type)
  {
    case IEditorEvent::kPress:
    {
      // The pressed button is added to the held state, so the press handlers see it even if the
      // event's modifiers do not include it yet.
      mod.L = mod.L || e.button == 1;
      mod.R = mod.R || e.button == 3;
      if (e.button == 1)
      {
        // Both limits are inclusive, and distance is taken per axis. After a press at 1000 ms on
        // (100, 100), one at 1400 ms on (104, 96) is a double click; at 1401 ms it is a new first
        // press.
        const bool dbl = mLastPressValid && e.timeMs - mLastPressMs <= kDblClickMs &&
                         std::abs(e.x - mLastPressX) <= kDblClickPixels && std::abs(e.y - mLastPressY) <= kDblClickPixels;
        if (dbl)
        {
          // A third press starts over rather than making a second double click.
          mLastPressValid = false;
          OnMouseDblClick(e.x, e.y, &mod);
          return;
        }
        mLastPressValid = true;
        mLastPressMs = e.timeMs;
        mLastPressX = e.x;
        mLastPressY = e.y;
      }
      else
      {
        // Another button in between breaks the pair, so left, right, left gives no double click.
        mLastPressValid = false;
      }
      OnMouseDown(e.x, e.y, &mod);
      return;
    }
    case IEditorEvent::kRelease:
      // On a release the flags name the button let go, replacing the held state that came with the
      // event.
      mod.L = e.button == 1;
      mod.R = e.button == 3;
      OnMouseUp(e.x, e.y, &mod);
      return;
    case IEditorEvent::kMotion:
      // Motion counts only after a press the editor itself received, so a button pressed elsewhere
      // and moved over the editor drags nothing.
      if (mMouseButtonDown && (mod.L || mod.R)) OnMouseDrag(e.x, e.y, &mod);
      return;
    case IEditorEvent::kWheel:
      if (e.wheel != 0) OnMouseWheel(e.x, e.y, &mod, e.wheel);
      return;
  }
}

int IGraphics::GetMouseControlIdx(int x, int y) const
{
  // Later controls are drawn over earlier ones, so the search runs backwards to find the topmost.
  // Hidden and grayed controls are passed over, and the press can reach what lies beneath them.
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

void IGraphics::EndPressedEdit()
{
  // Control and flag are read before ReleaseMouseCapture resets both. The control gets no
  // OnMouseUp on this path; only the host's edit is closed.
  const IControl* pControl = GetControl(mMouseCapture);
  const bool edit = mMouseCaptureEdit;
  ReleaseMouseCapture();
  if (edit && pControl && mPlug) mPlug->EndInformHostOfParamChange(pControl->ParamIdx());
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* pMod)
{
  IMouseMod noMod;
  if (!pMod) pMod = &noMod;
  mMouseButtonDown = true;
  // A press while another button still holds a control: that control's edit ends here, as its
  // release will no longer reach it.
  EndPressedEdit();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return;
  IControl* pControl = mControls[static_cast<size_t>(c)];
  const int paramIdx = pControl->ParamIdx();
  mMouseX = x;
  mMouseY = y;
  // The plug-in is asked first and the platform only if it declines. When either shows a menu, the
  // method leaves before capturing, so no edit is begun and the later release finds no control.
  if (pMod->R && paramIdx >= 0 && mPlug &&
      (mPlug->PopupHostContextMenuForParam(paramIdx, x, y) || (mPlatform && mPlatform->ShowHostContextMenu(paramIdx, x, y))))
    return;
  mMouseCapture = c;
  if (paramIdx >= 0 && mPlug)
  {
    // Begun before the control's handler runs, so a change made by the press itself already falls
    // inside the edit.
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
  const int c = mMouseCapture;
  const bool edit = mMouseCaptureEdit;
  // Cleared before the handler is called, while the edit ends only after it, so a value set in
  // OnMouseUp still belongs to the edit.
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
  // Movement is relative to the previous call, not to the press: from y 50 to 45 and then 42, the
  // control gets dY -5 and then -3.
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
  EndPressedEdit();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return false;
  IControl* pControl = mControls[static_cast<size_t>(c)];
  mMouseX = x;
  mMouseY = y;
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
  // No edit is begun here, and EndPressedEdit has left mMouseCaptureEdit false, so the release
  // calls OnMouseUp without ending an edit.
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
  // Each wheel event is a complete edit of its own, and leaves the mouse capture untouched.
  if (paramIdx >= 0 && mPlug) mPlug->BeginInformHostOfParamChange(paramIdx);
  pControl->OnMouseWheel(x, y, pMod, d);
  if (paramIdx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(paramIdx);
}

bool IGraphics::DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int bmpState, const IChannelBlend* pBlend)
{
  if (!pBitmap || !pDest) return false;
  int srcX = 0, srcY = 0;
  if (pBitmap->N > 1 && bmpState > 1)
  {
    // Frames count from 1, so frame 3 of a vertical strip with 32-pixel frames starts at srcY 64.
    // Frame numbers of 1 or less, and single-frame bitmaps, use offset 0.
    if (pBitmap->mFramesAreHorizontal)
      srcX = pBitmap->FrameW() * (bmpState - 1);
    else
      srcY = pBitmap->FrameH() * (bmpState - 1);
  }
  return DrawBitmap(pBitmap, pDest, srcX, srcY, pBlend);
}

bool IGraphics::DrawBitmap(IBitmap* pBitmap, IRECT* pDest, int srcX, int srcY, const IChannelBlend* pBlend)
{
  if (!pBitmap || !pDest || !pBitmap->mData) return false;
  const auto* pSrc = static_cast<const LICE_MemBitmap*>(pBitmap->mData);
  LICE_Blit(&mSurface, *pSrc, pDest->L, pDest->T, srcX, srcY, pDest->W(), pDest->H(), BlendWeight(pBlend), mClip);
  return true;
}

bool IGraphics::DrawIText(IText* pText, const char* str, IRECT* pR, bool measure)
{
  if (!pText || !str || !pR) return false;
  if (measure) return MeasureIText(*pText, str, pR);
  return DrawITextOnSurface(&mSurface, *pText, str, *pR, mClip);
}

bool IGraphics::FillIRect(const IColor* pColor, IRECT* pR, const IChannelBlend* pBlend)
{
  if (!pColor || !pR) return false;
  LICE_FillRect(&mSurface, ToLice(*pR), IColorToARGB(*pColor), BlendWeight(pBlend), mClip);
  return true;
}

bool IGraphics::DrawRect(const IColor* pColor, IRECT* pR)
{
  if (!pColor || !pR || pR->W() <= 0 || pR->H() <= 0) return false;
  const uint32_t c = IColorToARGB(*pColor);
  const IRECT& r = *pR;
  // Top and bottom rows take the full width and the side columns leave out the corners, which
  // would otherwise be blended twice. For 10 x 5 at the origin: rows 0 and 4, then columns 0 and 9
  // over rows 1 to 3.
  LICE_FillRect(&mSurface, LICE_Rect{r.L, r.T, r.R, r.T + 1}, c, 1.0f, mClip);
  LICE_FillRect(&mSurface, LICE_Rect{r.L, r.B - 1, r.R, r.B}, c, 1.0f, mClip);
  LICE_FillRect(&mSurface, LICE_Rect{r.L, r.T + 1, r.L + 1, r.B - 1}, c, 1.0f, mClip);
  LICE_FillRect(&mSurface, LICE_Rect{r.R - 1, r.T + 1, r.R, r.B - 1}, c, 1.0f, mClip);
  return true;
}

IPopupMenu* IGraphics::CreateIPopupMenu(IPopupMenu* pMenu, IRECT* pAreaRect)
{
  if (!pMenu) return nullptr;
  const IRECT area = pAreaRect ? *pAreaRect : IRECT();
  const int chosen = Platform()->ShowPopupMenu(*pMenu, area);
  // An index outside the menu is treated like a dismissal, so callers can use the chosen index
  // unchecked.
  if (chosen < 0 || chosen >= pMenu->GetNItems()) return nullptr;
  pMenu->SetChosenItemIdx(chosen);
  return pMenu;
}

void IGraphics::SetPlatform(IGraphicsPlatform* pPlatform)
{
  if (pPlatform == mPlatform) return;
  // A window that goes away while a button is held sends no release.
  mMouseButtonDown = false;
  EndPressedEdit();
  // What the user confirmed still counts when the window closes before the next tick.
  if (mEntryCommitted) ApplyTextEntry();
  if (mEntryControl)
  {
    // This has to come before mPlatform changes, because Platform() must still return the one that
    // opened the entry.
    Platform()->CloseTextEntry();
    EndTextEntry();
  }
  mPlatform = pPlatform;
}

void IGraphics::PromptUserInput(IControl* pControl, IParam* pParam, IRECT* pTextRect)
{
  if (!pControl || !pParam) return;
  const int paramIdx = pControl->ParamIdx();

  if (pParam->GetNDisplayTexts() > 0)
  {
    IPopupMenu menu;
    int current = -1;
    for (int i = 0; i < pParam->GetNDisplayTexts(); ++i)
    {
      int value = 0;
      menu.AddItem(pParam->GetDisplayTextAtIdx(i, &value));
      // The menu marks the parameter's present value; when no text matches, current stays -1.
      if (value == pParam->Int()) current = i;
    }
    menu.CheckItemAlone(current);
    IRECT area = pTextRect ? *pTextRect : *pControl->GetRECT();
    if (!CreateIPopupMenu(&menu, &area)) return;
    int value = 0;
    // Items were added in display-text order, so the menu index is also the text index. The value
    // belonging to it can differ: with values 0, 5 and 10, choosing item 1 sets 5.
    pParam->GetDisplayTextAtIdx(menu.GetChosenItemIdx(), &value);
    if (mPlug && paramIdx >= 0) mPlug->BeginInformHostOfParamChange(paramIdx);
    pControl->SetValueFromUserInput(pParam->ToNormalizedParam(value));
    if (mPlug && paramIdx >= 0) mPlug->EndInformHostOfParamChange(paramIdx);
    return;
  }

  // A confirmed entry not yet applied goes first; an open one is closed.
  if (mEntryCommitted) ApplyTextEntry();
  if (mEntryControl) Platform()->CloseTextEntry();
  EndTextEntry();
  char text[MAX_PARAM_DISPLAY_LEN];
  pParam->GetDisplayForHost(text);
  // Set before the platform is called, because CommitTextEntry and CancelTextEntry ignore calls
  // while there is no entry control.
  mEntryControl = pControl;
  mEntryParamIdx = paramIdx;
  const IRECT rect = pTextRect ? *pTextRect : *pControl->GetRECT();
  Platform()->OpenTextEntry(rect, *pControl->GetText(), text, pControl->GetTextEntryLength());
}

void IGraphics::CommitTextEntry(const char* typed)
{
  // The first commit wins: a second commit, or a cancel arriving before the next tick, changes
  // nothing.
  if (!mEntryControl || mEntryCommitted) return;
  mEntryTyped = typed ? typed : "";
  mEntryCommitted = true;
  mHeadless.mEntryOpen = false;
}

void IGraphics::CancelTextEntry()
{
  if (!mEntryControl || mEntryCommitted) return;
  EndTextEntry();
}

void IGraphics::EndTextEntry()
{
  mEntryControl = nullptr;
  mEntryParamIdx = -1;
  mEntryCommitted = false;
  mEntryTyped.clear();
  mHeadless.mEntryOpen = false;
}

void IGraphics::ApplyTextEntry()
{
  IControl* pControl = mEntryControl;
  const int paramIdx = mEntryParamIdx;
  double typed = 0.0;
  const bool isNumber = ParseTextEntryNumber(mEntryTyped.c_str(), &typed);
  // Control, index and parsed number were copied out first, as this clears them. Clearing before
  // the calls below means a prompt opened during them is not wiped afterwards.
  EndTextEntry();
  const IParam* pParam = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  // Text that is not a number is dropped and the old value stays.
  if (!pControl || !pParam || !isNumber) return;
  const double normalized = pParam->ToNormalizedParam(typed);
  // An unchanged value ends here, so the host sees no empty edit.
  if (normalized == pControl->GetValue()) return;
  mPlug->BeginInformHostOfParamChange(paramIdx);
  pControl->SetValueFromUserInput(normalized);
  mPlug->EndInformHostOfParamChange(paramIdx);
}
