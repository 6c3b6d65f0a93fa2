#pragma once

#include <atomic>

#include "igraphics/IBitmap.h"
#include "igraphics/IGraphicsStructs.h"

class IPlugBase;
class IGraphics;

// A double shared between the audio thread, which writes meter values, and the GUI thread, which
// reads and edits them: every access is one atomic load or store, so neither thread waits and none
// tears. Read-modify-write forms (+=) are a load then a store; a concurrent write in between is
// overwritten, which for a latest-value slot is the wanted result.
class IAtomicValue
{
public:
  IAtomicValue(double v = 0.0) : mV(v) {}
  IAtomicValue(const IAtomicValue& rhs) : mV(rhs.Get()) {}
  IAtomicValue& operator=(const IAtomicValue& rhs) { Set(rhs.Get()); return *this; }
  IAtomicValue& operator=(double v) { Set(v); return *this; }
  IAtomicValue& operator+=(double d) { Set(Get() + d); return *this; }
  IAtomicValue& operator-=(double d) { Set(Get() - d); return *this; }
  operator double() const { return Get(); }

  double Get() const { return mV.load(std::memory_order_relaxed); }
  void Set(double v) { mV.store(v, std::memory_order_relaxed); }

private:
  std::atomic<double> mV;
};

enum EDirection { kVertical, kHorizontal };

// The rectangle of one frame of a bitmap with its top-left corner at (x, y): frames stacked top to
// bottom share the bitmap's width, frames side by side its height. Empty at (x, y) without a bitmap.
IRECT FrameRect(int x, int y, const IBitmap* pBitmap);

// An editor control: a rectangle, an optional parameter binding and a normalised value (0..1).
// Made and attached while the plug-in is built; owned by the editor from AttachControl on. Mouse and
// Draw calls come on the GUI thread. SetValueFromPlug, SetDirty(false), Hide and the flags may be
// called on the audio thread while the GUI thread reads: value, default, hidden and dirty are
// atomics, so no call takes a lock or allocates.
class IControl
{
public:
  IControl(IPlugBase* pPlug, IRECT pR, int paramIdx = -1, IChannelBlend blendMethod = IChannelBlend());
  virtual ~IControl() {}

  // Default: a right press opens the text prompt when the control has a parameter and its prompt is
  // enabled.
  virtual void OnMouseDown(int x, int y, IMouseMod* pMod);
  virtual void OnMouseUp(int x, int y, IMouseMod* pMod) { (void)x; (void)y; (void)pMod; }
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod)
  {
    (void)x; (void)y; (void)dX; (void)dY; (void)pMod;
  }
  // Default: as OnMouseDown.
  virtual void OnMouseDblClick(int x, int y, IMouseMod* pMod);
  // Default: each notch adds 0.01 (0.001 with Shift or Ctrl), then SetDirty(true).
  virtual void OnMouseWheel(int x, int y, IMouseMod* pMod, int d);
  // True when the editor should treat a double click as a second press.
  virtual bool MouseDblAsSingleClick() { return false; }
  // GUI thread: draws into the editor; headless editors draw nothing.
  virtual bool Draw(IGraphics* pGraphics);
  // Any thread (audio thread for the meters): stores the normalised value, clamped to 0..1, and marks
  // the control dirty when it changed. The first call also sets the default value.
  virtual void SetValueFromPlug(double value);
  // GUI thread: a value typed by the user; sets it and hands it to the plug-in when it changed.
  virtual void SetValueFromUserInput(double value);
  // Clamps the value to 0..1 and marks the control for repainting; with pushParamToPlug and a
  // parameter, hands the value to the plug-in through SetParameterFromGUI (GUI thread only).
  virtual void SetDirty(bool pushParamToPlug = true);
  // Shows or hides the control and marks it for repainting.
  virtual void Hide(bool hide);
  virtual void GrayOut(bool gray);

  double GetValue() const { return mValue; }
  // Negative until the first SetValueFromPlug.
  double GetDefaultValue() const { return mDefaultValue; }
  int ParamIdx() const { return mParamIdx; }
  IRECT* GetRECT() { return &mRECT; }
  IRECT* GetTargetRECT() { return &mTargetRECT; }
  void SetTargetArea(IRECT r) { mTargetRECT = r; }
  bool IsHidden() const { return mHide.load(std::memory_order_seq_cst); }
  bool IsGrayed() const { return mGrayed.load(std::memory_order_relaxed); }
  bool IsDirty() const { return mDirty.load(std::memory_order_relaxed); }
  // Asks for one more repaint after the next one.
  void Redraw() { mRedraw.store(true, std::memory_order_relaxed); }
  // GUI thread, before drawing: clears the dirty mark (keeping one more repaint when asked for).
  void SetClean();
  bool IsHit(int x, int y) const { return mTargetRECT.Contains(x, y); }
  // GUI thread: whether the control was visible when the editor last drew it, so that hiding it
  // needs its area repainted and a hidden control's value changes need nothing.
  bool IsOnSurface() const { return mOnSurface; }
  void SetOnSurface(bool onSurface) { mOnSurface = onSurface; }

  IPlugBase* GetPlug() const { return mPlug; }
  // The editor the control is attached to, else the plug-in's editor.
  IGraphics* GetGUI() const;
  void SetGUI(IGraphics* pGraphics) { mGraphics = pGraphics; }

  IText* GetText() { return &mText; }
  void SetText(const IText* pText) { if (pText) mText = *pText; }
  void SetTextEntryLength(int len) { mTextEntryLength = len; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool IsPromptDisabled() const { return mDisablePrompt; }
  // Opens the editor's text entry (or menu) for the control's parameter over the control's
  // rectangle, or over pTextRect.
  void PromptUserInput();
  void PromptUserInput(IRECT* pTextRect);
  const IChannelBlend* GetBlend() const { return &mBlend; }

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

protected:
  IPlugBase* mPlug;
  IGraphics* mGraphics = nullptr;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  IChannelBlend mBlend;
  IText mText;
  IAtomicValue mValue{0.0};
  IAtomicValue mDefaultValue{-1.0};
  std::atomic<bool> mDirty{true};
  std::atomic<bool> mRedraw{false};
  std::atomic<bool> mHide{false};
  std::atomic<bool> mGrayed{false};
  bool mDisablePrompt = true;
  int mTextEntryLength = 7;
  bool mOnSurface = false;   // GUI thread only
};

// Fills its rectangle with one colour.
class IPanelControl : public IControl
{
public:
  IPanelControl(IPlugBase* pPlug, IRECT pR, const IColor* pColor);
  bool Draw(IGraphics* pGraphics) override;
  const IColor& GetColor() const { return mColor; }

protected:
  IColor mColor;
};

// Shows one frame of a bitmap: frame 1 + int((N - 1) * value + 0.5), clamped to 1..N (frames counted
// from 1). Placed at (x, y) it covers one frame.
class IBitmapControl : public IControl
{
public:
  IBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx, IBitmap* pBitmap,
                 IChannelBlend::EBlendMethod blendMethod = IChannelBlend::kBlendNone);
  IBitmapControl(IPlugBase* pPlug, int x, int y, IBitmap* pBitmap,
                 IChannelBlend::EBlendMethod blendMethod = IChannelBlend::kBlendNone);

  bool Draw(IGraphics* pGraphics) override;
  // The frame Draw shows for the current value, from 1.
  int GetFrame() const;
  IBitmap* GetBitmap() { return &mBitmap; }

protected:
  IBitmap mBitmap;
};

// A control turned by dragging: value += dY / (top - bottom) / gearing (dX / (right - left) when
// horizontal), gearing x10 with Shift or Ctrl.
class IKnobControl : public IControl
{
public:
  IKnobControl(IPlugBase* pPlug, IRECT pR, int paramIdx, EDirection direction = kVertical, double gearing = 4.0);
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;

protected:
  EDirection mDirection;
  double mGearing;
};

// Shows a text. The audio thread replaces it with SetTextFromPlug; the GUI thread reads it with
// ReadTextForEditor. The text lives in a triple buffer of fixed slots handed over through one atomic
// index, so the writer never waits, the reader never sees a half-written text, and nothing is
// allocated. One writer at a time (the plug-in lock serialises them) and one reader (the GUI thread).
class ITextControl : public IControl
{
public:
  // Longest text kept, terminator included; longer texts are cut.
  static constexpr int kTextSlotSize = 128;

  ITextControl(IPlugBase* pPlug, IRECT pR, IText* pText, const char* str = "");

  // audio thread: replaces the text and marks the control dirty when the text differs.
  void SetTextFromPlug(const char* str);
  // GUI thread: copies the latest complete text into buf (size bytes, terminated).
  void ReadTextForEditor(char* buf, int size);
  // The writer's side (audio thread, or any thread once the writer is done): the text last given.
  const char* LastTextFromPlug() const { return mLastWritten; }
  void ClearTextFromPlug() { SetTextFromPlug(""); }

  bool Draw(IGraphics* pGraphics) override;
  // GUI thread: the text the last Draw showed ("" before the first).
  const char* GetDrawnText() const { return mDrawn; }

private:
  static constexpr unsigned kIndexMask = 3u;
  static constexpr unsigned kFresh = 4u;

  char mSlots[3][kTextSlotSize];
  char mLastWritten[kTextSlotSize];   // writer side only
  unsigned mWriteSlot = 0;            // writer side only
  unsigned mReadSlot = 2;             // reader side only
  std::atomic<unsigned> mMiddle{1u};  // slot index handed over, kFresh when not yet read
  char mDrawn[kTextSlotSize] = {};    // reader side only
};
