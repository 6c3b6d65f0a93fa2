// Parameters, presets, buses and arrangements of the plug-in, through the built bundle.
#include <cmath>
#include <string>

#include "Utf16.h"
#include "Vst3TestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace {

// What the controller must report for one parameter. min, max and def are plain values in the
// parameter's units, not normalised ones. A stepCount of 0 means a continuous value, and a
// stepCount of n means n + 1 choices.
struct ExpectedParam {
  ParamID id;
  const char* name;
  const char* units;
  int32 stepCount;
  bool output;
  double min, max, def;
};

// The row number is the parameter index and must equal the ID, so the order of the rows is part of
// the check. RMS Channel Config with 4 steps has five choices, plain values 0 to 4.
const ExpectedParam kParams[] = {
    {kType, "Type", "", 1, false, 0, 1, 0},
    {kSync, "Sync", "", 1, false, 0, 1, 0},
    {kRmsChannelConfig, "RMS Channel Config", "", 4, false, 0, 4, 0},
    {kRmsMeterMode, "RMS Meter Mode", "", 1, false, 0, 1, 0},
    {kRmsWindow, "RMS Window", "ms", 0, false, 10, 3000, 300},
    {kOutRmsIL, "OUT:RMS IL", "dBFS", 0, true, -60, 12, -60},
    {kOutRmsML, "OUT:RMS ML", "dBFS", 0, true, -60, 12, -60},
    {kOutRmsMLMax, "OUT:RMS ML Max", "dBFS", 0, true, -60, 12, -60},
    {kOutRmsPeakMax, "OUT:RMS Peak Max", "dBFS", 0, true, -60, 12, -60},
    {kOutRmsTPMax, "OUT:RMS TP Max", "dBFS", 0, true, -60, 12, -60},
    {kOutRmsCrest, "OUT:RMS Crest", "dB", 0, true, 0, 30, 0},
    {kEbuChannelConfig, "EBU Channel Config", "", 3, false, 0, 3, 0},
    {kOutEbuIL, "OUT:EBU IL", "LUFS", 0, true, -60, 12, -60},
    {kOutEbuML, "OUT:EBU ML", "LUFS", 0, true, -60, 12, -60},
    {kOutEbuMLMax, "OUT:EBU ML Max", "LUFS", 0, true, -60, 12, -60},
    {kOutEbuSL, "OUT:EBU SL", "LUFS", 0, true, -60, 12, -60},
    {kOutEbuSLMax, "OUT:EBU SL Max", "LUFS", 0, true, -60, 12, -60},
    {kOutEbuTPMax, "OUT:EBU TP Max", "dBFS", 0, true, -60, 12, -60},
    {kOutEbuLRA, "OUT:EBU LRA", "LU", 0, true, 0, 60, 0},
};

// 128 is the size of a String128, the SDK's fixed UTF-16 buffer, and bounds how far the conversion
// reads.
std::string Text(const String128 s) { return tolvane_host::Utf16ToUtf8(s, 128); }

using ParamsTest = PlugTest;

TEST_F(ParamsTest, NineteenParametersThenBypassAndPreset) {
  IEditController* c = mInst->Controller();
  // An ASSERT, because the loop and the two fixed indexes 19 and 20 below depend on this count.
  ASSERT_EQ(c->getParameterCount(), 21) << "19 parameters of the plug-in, Bypass and Preset";
  for (int i = 0; i < 19; ++i) {
    const ExpectedParam& e = kParams[i];
    ParameterInfo info = {};
    ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
    SCOPED_TRACE(e.name);
    EXPECT_EQ(info.id, e.id) << "the ID is the parameter index";
    EXPECT_EQ(Text(info.title), e.name);
    EXPECT_EQ(Text(info.units), e.units);
    EXPECT_EQ(info.stepCount, e.stepCount);
    // The ends are compared exactly: 0.0 and 1.0 must give the limits without rounding error. The
    // default goes through the conversion twice, so it gets a small tolerance.
    EXPECT_EQ(c->normalizedParamToPlain(e.id, 0.0), e.min) << "minimum";
    EXPECT_EQ(c->normalizedParamToPlain(e.id, 1.0), e.max) << "maximum";
    EXPECT_NEAR(c->normalizedParamToPlain(e.id, info.defaultNormalizedValue), e.def, 1e-9) << "default";
    if (e.output) {
      EXPECT_TRUE(info.flags & ParameterInfo::kIsReadOnly) << "an output is read-only";
      EXPECT_FALSE(info.flags & ParameterInfo::kCanAutomate) << "an output is not automatable";
    } else {
      EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate) << "a setting is automatable";
      EXPECT_FALSE(info.flags & ParameterInfo::kIsReadOnly);
      // Both directions are checked: a setting with steps must be marked as a list, and RMS
      // Window, the continuous one, must not be.
      EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, e.stepCount > 0) << "enumerations are lists";
    }
  }
  ParameterInfo bypass = {}, preset = {};
  ASSERT_EQ(c->getParameterInfo(19, bypass), kResultOk);
  ASSERT_EQ(c->getParameterInfo(20, preset), kResultOk);
  EXPECT_EQ(Text(bypass.title), "Bypass");
  EXPECT_EQ(bypass.id, kBypassId);
  EXPECT_TRUE(bypass.flags & ParameterInfo::kIsBypass);
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(Text(preset.title), "Preset");
  EXPECT_EQ(preset.id, kPresetId);
  EXPECT_TRUE(preset.flags & ParameterInfo::kIsProgramChange);
  EXPECT_EQ(preset.stepCount, 2) << "three presets";
  // IDs 0 to 18 belong to the plug-in's own parameters, so 19 is the first free one.
  EXPECT_GE(bypass.id, 19u) << "Bypass cannot collide with a parameter index";
  EXPECT_GE(preset.id, 19u) << "Preset cannot collide with a parameter index";
  EXPECT_NE(bypass.id, preset.id);
  ParameterInfo none = {};
  // 21 is the first index past the end, and -1 checks the lower side.
  EXPECT_EQ(c->getParameterInfo(21, none), kInvalidArgument);
  EXPECT_EQ(c->getParameterInfo(-1, none), kInvalidArgument);
}

// Turns values into text and the text back into the same value. The chosen values are ones their
// text can express in full; otherwise the way back would miss the 1e-9 tolerance.
TEST_F(ParamsTest, ValueTextsBothWays) {
  IEditController* c = mInst->Controller();
  const double window300 = c->plainParamToNormalized(kRmsWindow, 300.0);
  EXPECT_NEAR(window300, 0.3933, 5e-5) << "shape 2.5 puts 300 ms at 0.3933";
  // A choice is found by multiplying with the step count: 0.75 * 4 = 3 is the fourth channel
  // configuration, 0.5 * 2 = 1 the second preset. Outputs are linear: 40/72 of the way from -60 to
  // 12 is -20.0, and a quarter of 0 to 60 is 15.0.
  struct Case {
    ParamID id;
    double normalized;
    const char* text;
  } cases[] = {
      {kType, 1.0, "EBU R128"},          {kType, 0.0, "RMS"},
      {kSync, 1.0, "on"},                {kRmsChannelConfig, 0.75, "4 Channel"},
      {kRmsMeterMode, 1.0, "RMS +3dB (dBFS)"}, {kEbuChannelConfig, 1.0, "5.1 Surround"},
      {kRmsWindow, window300, "300"},    {kOutRmsIL, 40.0 / 72.0, "-20.0"},
      {kOutEbuLRA, 0.25, "15.0"},        {kBypassId, 1.0, "on"},
      {kBypassId, 0.0, "off"},           {kPresetId, 0.5, "RMS 300 ML"},
      {kPresetId, 1.0, "EBU R128"},
  };
  for (const Case& k : cases) {
    String128 s = {};
    ASSERT_EQ(c->getParamStringByValue(k.id, k.normalized, s), kResultOk) << k.text;
    EXPECT_EQ(Text(s), k.text) << "text of ID " << k.id << " at " << k.normalized;
    // -1 lies outside the normalised range, so a call that reports success without storing a value
    // is caught.
    ParamValue back = -1.0;
    ASSERT_EQ(c->getParamValueByString(k.id, s, back), kResultOk) << "parsing " << k.text;
    EXPECT_NEAR(back, k.normalized, 1e-9) << "\"" << k.text << "\" reads back";
  }
  String128 bad = {};
  tolvane_host::Utf8ToUtf16("Loudest", bad, 128);
  ParamValue v = 0.0;
  // A known ID with a text that fits none of its values gets kResultFalse, while an unknown ID
  // gets kInvalidArgument, as the last check shows.
  EXPECT_EQ(c->getParamValueByString(kType, bad, v), kResultFalse) << "a text that is no value of Type";
  String128 s = {};
  EXPECT_EQ(c->getParamStringByValue(19, 0.0, s), kInvalidArgument) << "ID 19 is no parameter";
}

TEST_F(ParamsTest, PresetsAreTheRootUnitsProgramList) {
  void* obj = nullptr;
  // queryInterface hands out a counted reference, which the release at the end of the test gives
  // back.
  ASSERT_EQ(mInst->Controller()->queryInterface(IUnitInfo::iid, &obj), kResultOk);
  auto* units = static_cast<IUnitInfo*>(obj);
  ASSERT_EQ(units->getUnitCount(), 1);
  UnitInfo unit = {};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  ASSERT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list = {};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  // A host finds the presets through this link: the root unit names the list by its ID, and the
  // list then gives the programs by index.
  EXPECT_EQ(unit.programListId, list.id) << "the root unit carries the preset list";
  EXPECT_EQ(list.programCount, 3);
  const char* names[] = {"Default", "RMS 300 ML", "EBU R128"};
  for (int i = 0; i < 3; ++i) {
    String128 name = {};
    ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
    EXPECT_EQ(Text(name), names[i]) << "program " << i;
  }
  String128 name = {};
  // With three programs the valid indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(units->getProgramName(list.id, 3, name), kInvalidArgument) << "no fourth program";
  units->release();
}

// A level that survives only as long as nothing restarts the measurement: ML Max after loud then
// quiet audio stays at the loud level.
class RestartTest : public PlugTest {
 protected:
  // ML Max (normalised) after loud audio, then after the changes and quiet audio.
  std::pair<double, double> MaxBeforeAndAfter(const std::vector<std::pair<ParamID, double>>& changes) {
    // Each call prepares the plug-in anew, then runs a loud second, the changes and a quiet
    // second. The amplitudes 0.5 and 0.01 lie 20 * log10(50) = 34 dB apart, about 0.47 of the 72
    // dB output range. A maximum that was restarted therefore drops visibly, and one that was kept
    // does not move.
    Setup(48000.0, 512, false);
    const double loud = Run(Sine(2, 48000, 48000.0, 1000.0, 0.5), 512).Last(kOutRmsMLMax);
    // The changes are handed over between the two runs, so the quiet audio is measured after them.
    for (const auto& c : changes) Change(c.first, c.second);
    const double after = Run(Sine(2, 48000, 48000.0, 1000.0, 0.01), 512).Last(kOutRmsMLMax);
    return {loud, after};
  }
};

TEST_F(RestartTest, HostChangesForIdsWithoutParameterAreIgnored) {
  std::vector<std::pair<ParamID, double>> changes;
  // The list takes in the first IDs after the last parameter, the direct neighbours of Bypass and
  // Preset, and kNoParamId. Bypass and Preset themselves are left out, since they are real
  // parameters.
  for (ParamID id : {19u, 20u, 21u, 22u, 26u, 27u, 100u, kBypassId + 1, kPresetId + 1, kNoParamId})
    changes.emplace_back(id, 1.0);
  const auto r = MaxBeforeAndAfter(changes);
  // Guards the comparison that follows: two equal readings would prove nothing if the loud part
  // had not been measured at all.
  EXPECT_GT(r.first, 0.5) << "the loud part was measured";
  // Exact equality is right here, because a maximum that is kept is the same stored number and not
  // a new measurement.
  EXPECT_EQ(r.second, r.first) << "IDs 19 and up (the meter click codes among them) restart nothing";
  EXPECT_EQ(mInst->PlainValue(kType, Normalized(kType)), 0.0) << "no setting moved";
}

TEST_F(RestartTest, ReadOnlyIdsFromTheHostAreIgnored) {
  // The second change aims at ML Max itself, the value being watched. If the host's 0.0 were taken
  // over, the quiet audio could not bring the maximum back to the loud level.
  const auto r = MaxBeforeAndAfter({{kOutRmsIL, 1.0}, {kOutRmsMLMax, 0.0}, {kOutEbuLRA, 1.0}});
  EXPECT_EQ(r.second, r.first) << "a host change of an output restarts nothing";
  EXPECT_EQ(Plain(kOutEbuLRA), 0.0) << "an output keeps the value the plug-in gave it";
}

TEST_F(RestartTest, RepeatedValuesRestartNothingNewValuesDo) {
  // 0.0 is the default of both settings, so these changes carry the values already in force.
  const auto same = MaxBeforeAndAfter({{kType, 0.0}, {kSync, 0.0}});
  EXPECT_EQ(same.second, same.first) << "a host repeating the current values (automation) restarts nothing";
  // The second half needs an instance without the first half's maximum and settings. The old one
  // is destroyed before SetUp makes a new one.
  mInst.reset();
  SetUp();
  const auto changed = MaxBeforeAndAfter({{kSync, 1.0}});
  // The margin of 0.2 is 14.4 dB of the 72 dB range, less than half of the 34 dB between the two
  // signals.
  EXPECT_LT(changed.second, changed.first - 0.2) << "a new setting starts the measurement afresh";
  EXPECT_EQ(Plain(kSync), 1.0);
}

TEST_F(PlugTest, PresetParameterRecallsPresets) {
  Setup();
  const Signal block = Sine(2, 512, 48000.0, 1000.0, 0.1);
  // Both settings are first moved away from what the preset holds; otherwise a preset that did
  // nothing would pass as well.
  Change(kType, 1.0);
  // Changes carry normalised values, so the 1000 ms go through the controller's conversion, which
  // is not linear.
  Change(kRmsWindow, mInst->Controller()->plainParamToNormalized(kRmsWindow, 1000.0));
  Run(block, 512);
  ASSERT_EQ(Plain(kType), 1.0);
  ASSERT_NEAR(Plain(kRmsWindow), 1000.0, 1e-6);

  // With three presets the normalised value is the index divided by 2: 0.0, 0.5 and 1.0.
  Change(kPresetId, 0.5);
  const RunOutput recalled = Run(block, 512);
  EXPECT_EQ(Plain(kType), 0.0) << "\"RMS 300 ML\" sets Type back to RMS";
  EXPECT_NEAR(Plain(kRmsWindow), 300.0, 1e-9) << "\"RMS 300 ML\" sets RMS Window back to 300";
  EXPECT_EQ(Normalized(kPresetId), 0.5) << "Preset reads the current preset";
  // The block's output changes are how a host learns of values that moved inside the processor, so
  // the recalled settings must be among them and not just in the controller.
  EXPECT_EQ(recalled.Last(kType), 0.0) << "the host hears of the recalled settings in the block's output changes";
  EXPECT_NEAR(recalled.Last(kRmsWindow), Normalized(kRmsWindow), 1e-12);
  EXPECT_EQ(recalled.Last(kPresetId), 0.5) << "and of the preset";

  Change(kPresetId, 1.0);
  Run(block, 512);
  EXPECT_EQ(Plain(kType), 1.0) << "\"EBU R128\" sets Type";
  EXPECT_EQ(Normalized(kPresetId), 1.0);

  // From the controller side (host's main thread): recalled at once, and the host is told.
  EXPECT_EQ(mInst->Controller()->setParamNormalized(kPresetId, 0.0), kResultOk);
  EXPECT_EQ(Plain(kType), 0.0) << "\"Default\" sets Type to RMS";
  EXPECT_NEAR(Plain(kRmsWindow), 300.0, 1e-9);
  // The handler collects flags as bits, so the test looks at one bit and allows others beside it.
  EXPECT_TRUE(mInst->Handler().RestartFlags() & kParamValuesChanged) << "restartComponent(kParamValuesChanged)";
}

TEST_F(PlugTest, TheCurrentPresetIsRecalledAfterAStateLoad) {
  // A project saved with Type "EBU R128", loaded into a new instance whose current preset is
  // "Default"; the user then picks "Default", which the host hands to the controller and to the
  // next block.
  Setup();
  // One plain value for each of the 19 parameters, in the order of their IDs: 300 at index 4 is
  // RMS Window, and the outputs stand at the bottom of their ranges. The two lines below overwrite
  // the entries that matter.
  std::vector<double> values = {0, 0, 0, 0, 300, -60, -60, -60, -60, -60, 0, 0, -60, -60, -60, -60, -60, -60, 0};
  values[kType] = 1;
  values[kRmsWindow] = 750;
  std::string error;
  ASSERT_TRUE(mInst->SetState(DoublesAndFlag(values, 0), &error)) << error;
  ASSERT_EQ(Plain(kType), 1.0);
  // This is the heart of the test: the preset picked next has the very value that Preset already
  // shows. Code that acted only on a changed value would skip the recall and leave the loaded
  // settings in force.
  ASSERT_EQ(Normalized(kPresetId), 0.0) << "Preset still reads \"Default\"";
  // The change is queued for the processor and takes effect in the block run on the next line.
  mInst->QueueChange(kPresetId, 0.0);
  Run(Sine(2, 512, 48000.0, 1000.0, 0.1), 512);
  EXPECT_EQ(Plain(kType), 0.0) << "\"Default\" sets Type back to RMS";
  EXPECT_NEAR(Plain(kRmsWindow), 300.0, 1e-9) << "and RMS Window back to 300";

  // The same through the controller alone, after an edit.
  ASSERT_EQ(mInst->Controller()->setParamNormalized(kType, 1.0), kResultOk);
  ASSERT_EQ(mInst->Controller()->setParamNormalized(kPresetId, 0.0), kResultOk);
  EXPECT_EQ(Plain(kType), 0.0) << "after an edit, \"Default\" is recalled again";
}

TEST_F(PlugTest, ControllerSideValues) {
  IEditController* c = mInst->Controller();
  EXPECT_EQ(c->setParamNormalized(kType, 1.0), kResultOk);
  EXPECT_EQ(Plain(kType), 1.0) << "a setting given to the controller applies";
  // Accepting the call and taking over the value are two things: the result is kResultOk, yet the
  // reading on the next line stays at 0.
  EXPECT_EQ(c->setParamNormalized(kOutRmsIL, 0.75), kResultOk) << "hosts hand output values back; accepted";
  EXPECT_EQ(Normalized(kOutRmsIL), 0.0) << "the plug-in's own output value stays";
  EXPECT_EQ(c->setParamNormalized(19, 0.5), kInvalidArgument) << "no parameter 19";
  EXPECT_EQ(c->setParamNormalized(kBypassId, 1.0), kResultOk);
  EXPECT_EQ(Normalized(kBypassId), 1.0) << "bypass follows";
  // getParamNormalized returns a bare number and has no way to report an error, unlike the setter,
  // which refuses an unknown ID.
  EXPECT_EQ(c->getParamNormalized(12345), 0.0) << "an unknown ID reads 0";
  Steinberg::IPlugView* view = c->createView("editor");
  EXPECT_NE(view, nullptr) << "the editor's view";
  // createView passes a reference to the caller, who has to release it. The check for null keeps a
  // failed expectation from turning into a crash.
  if (view) view->release();
  EXPECT_EQ(c->createView("other"), nullptr) << "no view of another name";
}

// ---- Buses and arrangements

using BusTest = PlugTest;

TEST_F(BusTest, OneSixChannelBusEachWayAndNoLatency) {
  IComponent* comp = mInst->Component();
  IAudioProcessor* proc = mInst->Processor();
  ASSERT_EQ(comp->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(comp->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(comp->getBusCount(kEvent, kInput), 0) << "no MIDI bus";
  EXPECT_EQ(comp->getBusCount(kEvent, kOutput), 0);
  // Indexed by the bus direction, where kInput is 0 and kOutput is 1.
  const char* names[] = {"Main Input", "Output"};
  for (BusDirection dir : {kInput, kOutput}) {
    BusInfo bus = {};
    ASSERT_EQ(comp->getBusInfo(kAudio, dir, 0, bus), kResultOk);
    EXPECT_EQ(Text(bus.name), names[dir]);
    EXPECT_EQ(bus.channelCount, 6) << "six channels before any arrangement";
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_TRUE(bus.flags & BusInfo::kDefaultActive);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(proc->getBusArrangement(dir, 0, arr), kResultOk);
    // An arrangement has one bit for each speaker: 0x3F has six bits set, matching the six
    // channels of the bus.
    EXPECT_EQ(arr, 0x3Fu) << "5.1 before any arrangement";
    EXPECT_EQ(comp->getBusInfo(kAudio, dir, 1, bus), kInvalidArgument) << "no second bus";
  }
  EXPECT_EQ(proc->getLatencySamples(), 0u) << "latency 0";
  EXPECT_EQ(proc->getTailSamples(), 0u);
  EXPECT_EQ(proc->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(proc->canProcessSampleSize(kSample64), kResultTrue);
  // 7 is neither of the two sample sizes defined by the SDK.
  EXPECT_EQ(proc->canProcessSampleSize(7), kResultFalse);
  TUID cid = {};
  // Processor and controller are one component here, so there is no second class ID to give out.
  EXPECT_NE(comp->getControllerClassId(cid), kResultOk) << "no separate controller class";
}

TEST_F(BusTest, ArrangementsByChannelCount) {
  IAudioProcessor* proc = mInst->Processor();
  // wantIn and wantOut are read for accepted cases only, and the refused rows hold 0 there.
  // Channel counts follow from the bits: 0x107 has four set, so it counts as four channels. The
  // accepted rows have 1, 2, 4, 5 or 6 channels with the same count on both sides; 3 and 8
  // channels, unequal counts and any number of buses other than one each way are refused.
  struct Case {
    const char* what;
    std::vector<SpeakerArrangement> in, out;
    bool accepted;
    SpeakerArrangement wantIn, wantOut;
  } cases[] = {
      // A legal pair of channel counts keeps the layouts the host proposed (the meter takes its
      // channels by index), so a host that checks what it got finds its proposal.
      {"mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true, 0x80000, 0x80000},
      {"stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true, 0x3, 0x3},
      {"4.0 music (quad)", {SpeakerArr::k40Music}, {SpeakerArr::k40Music}, true, 0x33, 0x33},
      {"4.0 cine", {SpeakerArr::k40Cine}, {SpeakerArr::k40Cine}, true, 0x107, 0x107},
      {"first-order B-format", {SpeakerArr::kAmbi1stOrderACN}, {SpeakerArr::kAmbi1stOrderACN}, true, 0xF00000, 0xF00000},
      {"quad in, B-format out", {SpeakerArr::k40Music}, {SpeakerArr::kAmbi1stOrderACN}, true, 0x33, 0xF00000},
      {"5.0", {SpeakerArr::k50}, {SpeakerArr::k50}, true, 0x37, 0x37},
      {"4.1 cine (five channels)", {SpeakerArr::k41Cine}, {SpeakerArr::k41Cine}, true, 0x10F, 0x10F},
      {"5.1", {SpeakerArr::k51}, {SpeakerArr::k51}, true, 0x3F, 0x3F},
      {"6.0 cine", {SpeakerArr::k60Cine}, {SpeakerArr::k60Cine}, true, SpeakerArr::k60Cine, SpeakerArr::k60Cine},
      {"6.0 music", {SpeakerArr::k60Music}, {SpeakerArr::k60Music}, true, SpeakerArr::k60Music, SpeakerArr::k60Music},
      {"left speaker alone", {kSpeakerL}, {kSpeakerL}, true, 0x1, 0x1},
      {"2 in, 1 out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false, 0, 0},
      {"3 in, 3 out", {SpeakerArr::k30Cine}, {SpeakerArr::k30Cine}, false, 0, 0},
      {"7.1", {SpeakerArr::k71Cine}, {SpeakerArr::k71Cine}, false, 0, 0},
      {"main and side-chain input", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, false, 0, 0},
      {"no input bus", {}, {SpeakerArr::kStereo}, false, 0, 0},
      {"two output buses", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, false, 0, 0},
  };
  for (Case& k : cases) {
    // Start each case from a known arrangement: stereo.
    SpeakerArrangement st = SpeakerArr::kStereo, st2 = SpeakerArr::kStereo;
    // The reset also serves the refused cases: they must leave stereo in place, which could not be
    // told from a leftover of the case before.
    ASSERT_EQ(proc->setBusArrangements(&st, 1, &st2, 1), kResultOk);
    // An empty list goes in as a null pointer with count 0, which must be refused with
    // kResultFalse like the other impossible layouts. The lists are not const because the SDK call
    // takes pointers to non-const values.
    const tresult r = proc->setBusArrangements(k.in.empty() ? nullptr : k.in.data(), static_cast<int32>(k.in.size()),
                                               k.out.data(), static_cast<int32>(k.out.size()));
    EXPECT_EQ(r == kResultOk, k.accepted) << k.what;
    // Refusing a layout is a normal answer in a host's negotiation, so an error code would be
    // wrong even for the refused rows.
    EXPECT_TRUE(r == kResultOk || r == kResultFalse) << k.what << ": answers " << r;
    SpeakerArrangement in = 0, out = 0;
    proc->getBusArrangement(kInput, 0, in);
    proc->getBusArrangement(kOutput, 0, out);
    EXPECT_EQ(in, k.accepted ? k.wantIn : SpeakerArr::kStereo) << k.what << ": input arrangement";
    EXPECT_EQ(out, k.accepted ? k.wantOut : SpeakerArr::kStereo) << k.what << ": output arrangement";
    BusInfo bus = {};
    mInst->Component()->getBusInfo(kAudio, kInput, 0, bus);
    // The bus information must follow the arrangement now in force, whether it was just accepted
    // or kept from before a refusal.
    EXPECT_EQ(bus.channelCount, SpeakerArr::getChannelCount(in)) << k.what << ": the input bus reports its channels";
    mInst->Component()->getBusInfo(kAudio, kOutput, 0, bus);
    EXPECT_EQ(bus.channelCount, SpeakerArr::getChannelCount(out)) << k.what << ": the output bus reports its channels";
  }
  SpeakerArrangement a = SpeakerArr::kStereo;
  // A null list with a count above zero is a broken call and not a layout to judge, so it gets
  // kInvalidArgument, unlike the null list with count 0 in the table.
  EXPECT_EQ(proc->setBusArrangements(nullptr, 1, &a, 1), kInvalidArgument) << "a null list with a count";
}

}  // namespace
