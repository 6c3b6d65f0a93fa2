// The editor: 616 x 320 pixels, two panels in one window (one background frame per mode), 53
// controls in attach order.
#include <cstdio>
#include <memory>

#include "IBitmapControlClick.h"
#include "IMyPopupMenu.h"
#include "IParameterButton.h"
#include "PluginIdentity.h"
#include "Tolvane.h"
#include "igraphics/IGraphics.h"

namespace
{
  // The RTAS build leaves the rate to the framework, whose default is the same 25 per second.
#if defined(TOLVANE_API_RTAS)
  constexpr int kEditorFps = 0;
#else
  constexpr int kEditorFps = PluginIdentity::editorFps;
#endif

  // Resource ids of the editor's images and the frames each holds.
  enum EImage
  {
    kImgBackground = 100,     // 2 stacked frames: the RMS panel, the EBU R128 panel
    kImgClip = 101,           // 2 stacked frames: dim, lit
    kImgLedMeter = 102,       // 73 frames side by side: frame k lights the lowest k segments
    kImgSelectorMode = 103,
    kImgValue = 104,
    kImgSelectorOffOn = 105,
    kImgSelectorChConfRms = 106,
    kImgSelectorMeterModeRms = 107,
    kImgSelectorChConfEbu = 108,
  };

  const IColor kPanelColor(255, 0, 0, 0);
  const IColor kTextColor(255, 255, 255, 255);
  const IColor kVersionColor(255, 172, 172, 172);
  constexpr const char* kFont = "Verdana";

  constexpr int kSelectorY = 35;
  // Readout texts: right-aligned in 303..357, each reaching down to y 318; RMS every 40 pixels from
  // y 76, EBU R128 every 32 from y 72.
  constexpr int kReadoutL = 303;
  constexpr int kReadoutR = 357;
  constexpr int kReadoutB = 318;
  constexpr int kRmsReadoutTop = 76;
  constexpr int kRmsReadoutPitch = 40;
  constexpr int kEbuReadoutTop = 72;
  constexpr int kEbuReadoutPitch = 32;
  // Channel columns, 32 pixels apart from x 400: the clip light in the 3 pixels above the LED
  // meter (y 71), the meter from y 74, the peak text below it.
  constexpr int kMeterLeft = 400;
  constexpr int kMeterPitch = 32;
  constexpr int kClipTop = 71;
  constexpr int kLedTop = 74;
  constexpr int kPeakTextT = 292;
  constexpr int kPeakTextB = 301;

  constexpr int kOutputParamIdx[kNumOutputParams] = {
    kOutRmsIL, kOutRmsML, kOutRmsMLMax, kOutRmsPeakMax, kOutRmsTPMax, kOutRmsCrest,
    kOutEbuIL, kOutEbuML, kOutEbuMLMax, kOutEbuSL, kOutEbuSLMax, kOutEbuTPMax, kOutEbuLRA,
  };
}

void Tolvane::BuildEditor()
{
  // Owned here until AttachGraphics takes it: anything below may throw std::bad_alloc.
  std::unique_ptr<IGraphics> editor(
    MakeGraphics(this, PluginIdentity::editorWidth, PluginIdentity::editorHeight, kEditorFps));
  IGraphics* gui = editor.get();

  IText valueStyle(12, &kTextColor, kFont, IText::kStyleNormal, IText::kAlignCenter);
  IText readoutStyle(18, &kTextColor, kFont, IText::kStyleBold, IText::kAlignFar);
  IText peakStyle(10, &kTextColor, kFont, IText::kStyleNormal, IText::kAlignCenter);
  IText versionStyle(11, &kVersionColor, kFont, IText::kStyleNormal, IText::kAlignNear);

  // Control 0.
  gui->AttachPanelBackground(&kPanelColor);

  // Controls 1 to 13: the output parameters' value boxes, hidden for good.
  IBitmap valueBox = gui->LoadIBitmap(kImgValue, "resources/img/value.png", 1);
  for (int j = 0; j < kNumOutputParams; ++j)
  {
    const int paramIdx = kOutputParamIdx[j];
    DefineParam(paramIdx);
    mOutCtrls[j] = gui->AttachControl(new IParameterButton(this, 0, 0, paramIdx, &valueBox, &valueStyle));
    gui->HideControl(paramIdx, true);
  }

  // Control 14: the background; its value (the frame) is the mode.
  IBitmap background = gui->LoadIBitmap(kImgBackground, "resources/img/background.png", 2);
  mBackgroundCtrl = gui->AttachControl(new IBitmapControl(this, 0, 0, &background));

  // Controls 15 to 20: the selector row.
  DefineParam(kType);
  IBitmap modeStrip = gui->LoadIBitmap(kImgSelectorMode, "resources/img/selector_mode.png", 2);
  gui->AttachControl(new IMyPopupMenu(this, 13, kSelectorY, kType, &modeStrip));

  DefineParam(kSync);
  IBitmap offOnStrip = gui->LoadIBitmap(kImgSelectorOffOn, "resources/img/selector_offon.png", 2);
  gui->AttachControl(new IMyPopupMenu(this, 85, kSelectorY, kSync, &offOnStrip));

  DefineParam(kRmsChannelConfig);
  IBitmap rmsConfigStrip =
    gui->LoadIBitmap(kImgSelectorChConfRms, "resources/img/selector_chconf_rms.png", kNumRmsChannelConfigs);
  gui->AttachControl(new IMyPopupMenu(this, 157, kSelectorY, kRmsChannelConfig, &rmsConfigStrip));

  DefineParam(kRmsMeterMode);
  IBitmap meterModeStrip =
    gui->LoadIBitmap(kImgSelectorMeterModeRms, "resources/img/selector_metermode_rms.png", kNumRmsMeterModes);
  gui->AttachControl(new IMyPopupMenu(this, 229, kSelectorY, kRmsMeterMode, &meterModeStrip));

  DefineParam(kRmsWindow);
  IBitmap windowBox = gui->LoadIBitmap(kImgValue, "resources/img/value.png", 1);
  gui->AttachControl(new IParameterButton(this, 301, kSelectorY, kRmsWindow, &windowBox, &valueStyle));

  DefineParam(kEbuChannelConfig);
  IBitmap ebuConfigStrip =
    gui->LoadIBitmap(kImgSelectorChConfEbu, "resources/img/selector_chconf_ebu.png", kNumEbuChannelConfigs);
  gui->AttachControl(new IMyPopupMenu(this, 157, kSelectorY, kEbuChannelConfig, &ebuConfigStrip));

  // Controls 21 to 33: the readouts of both modes.
  for (int i = 0; i < kNumRmsReadouts; ++i)
  {
    const int top = kRmsReadoutTop + kRmsReadoutPitch * i;
    mRmsTextCtrls[i] =
      gui->AttachControl(new ITextControl(this, IRECT(kReadoutL, top, kReadoutR, kReadoutB), &readoutStyle, "-inf"));
  }
  for (int i = 0; i < kNumEbuReadouts; ++i)
  {
    const int top = kEbuReadoutTop + kEbuReadoutPitch * i;
    // TP Max has a value from the start; the loudness readouts wait for their first value.
    const char* initial = i == 5 ? "-inf" : "---";
    mEbuTextCtrls[i] =
      gui->AttachControl(new ITextControl(this, IRECT(kReadoutL, top, kReadoutR, kReadoutB), &readoutStyle, initial));
  }

  // Controls 34 to 51: per channel the LED meter, the peak text and the clip light.
  IBitmap ledStrip = gui->LoadIBitmap(kImgLedMeter, "resources/img/led_meter_12-60db.png", 73, true);
  IBitmap clipLight = gui->LoadIBitmap(kImgClip, "resources/img/led_clip.png", 2);
  for (int k = 0; k < kNumChannels; ++k)
  {
    const int left = kMeterLeft + kMeterPitch * k;
    mLedCtrls[k] = gui->AttachControl(new IBitmapControlClick(this, left, kLedTop, &ledStrip, kMeterClickBase + k));
    mPeakTextCtrls[k] = gui->AttachControl(
      new ITextControl(this, IRECT(left + 1, kPeakTextT, left + kMeterPitch - 3, kPeakTextB), &peakStyle, "-inf"));
    mClipCtrls[k] = gui->AttachControl(new IBitmapControl(this, left, kClipTop, &clipLight));
  }

  // The selectors and the "RMS Window" box now show the defaults.
  AttachGraphics(editor.release());

  MakeDefaultPreset("Default", 1);
  MakePresets();

  // Control 52.
  char versionText[64];
  std::snprintf(versionText, sizeof(versionText), "%s%s", PluginIdentity::editorVersionPrefix, __DATE__);
  gui->AttachControl(new ITextControl(this, IRECT(478, 8, 592, 19), &versionStyle, versionText));

  UpdateGUIMode();
}

void Tolvane::UpdateGUIMode()
{
  IGraphics* gui = GetGUI();
  if (!gui || (mMode != kModeRms && mMode != kModeEbu)) return;
  const bool ebu = mMode == kModeEbu;

  gui->HideControl(kRmsChannelConfig, ebu);
  gui->HideControl(kRmsMeterMode, ebu);
  gui->HideControl(kRmsWindow, ebu);
  for (int idx : mRmsTextCtrls)
    if (IControl* control = gui->GetControl(idx)) control->Hide(ebu);
  gui->HideControl(kEbuChannelConfig, !ebu);
  for (int idx : mEbuTextCtrls)
    if (IControl* control = gui->GetControl(idx)) control->Hide(!ebu);
}
