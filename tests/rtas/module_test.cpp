// The built RTAS module as the stand-in host loads it: its opening, the plug-in group and its effect
// types, names by room, gestalts, instances with their controls and audio, and the editor view.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RtasTestSupport.h"
#include "TestAllocator.h"

using namespace rtastest;
using rtas_host::RtasInstance;

namespace {

const RtasRoutines& R() { return Module().R(); }

TEST(RtasModuleOpen, HandsItsProceduresToDaeAndAsksForItsResourceFileOnce) {
  ASSERT_EQ(Module().OpenResult(), kRtasNoErr) << "the module opens";
  EXPECT_TRUE(Module().ProcsTakenByDae()) << "the module hands its open and close procedures to DAE";
  std::string requested;
  // The counts belong to the module all tests in the program share, so an additional request made
  // by any earlier test would show here too.
  EXPECT_EQ(Module().ResourceRequests(&requested), 1) << "one resource file is asked for";
  EXPECT_EQ(requested, std::string(TOLVANE_RTAS_MODULE) + ".rsr") << "the module's path with .rsr appended";
  EXPECT_EQ(Module().OpenResourceFiles(), 1) << "the resource file stays open while the module is";

  // A second open answers the first one's result and builds nothing again.
  auto open = reinterpret_cast<RtasPlugInOpenProc>(dlsym(Module().Library(), RTAS_EXPORT_OPEN));
  ASSERT_NE(open, nullptr) << "WinPlugInOpen is exported";
  // The export is called directly on a module that is already open, so the open procedure has to
  // remember its first result instead of building the group again.
  EXPECT_EQ(open(), kRtasNoErr) << "a second open answers the first one's result";
  EXPECT_EQ(Module().ResourceRequests(nullptr), 1) << "only the first open asks for the resource file";
  EXPECT_EQ(Module().NumTypes(), 5) << "a second open makes no second set of types";
}

TEST(RtasModuleOpen, RoutineTableOfAnotherVersionIsRefused) {
  // Looking up the export by hand lets the test pass a version number of its own choosing.
  auto get = reinterpret_cast<RtasGetRoutinesProc>(dlsym(Module().Library(), RTAS_EXPORT_GET_ROUTINES));
  ASSERT_NE(get, nullptr) << "_PI_GetRoutineDescriptor is exported";
  EXPECT_EQ(get(RTAS_ROUTINES_VERSION + 1), nullptr) << "no table for an unknown version";
  // Addresses are compared, so the module must hand out one table and not a fresh copy for each
  // request.
  EXPECT_EQ(get(RTAS_ROUTINES_VERSION), &R()) << "the same table every time";
}

TEST(RtasGroup, CodesVersionPathAndGestalt) {
  uint32_t maker = 0;
  int32_t version = 0;
  ASSERT_EQ(R().GetGroupCodes(&maker, &version), kRtasNoErr) << "the group answers its codes";
  EXPECT_EQ(maker, kMakerCode) << "maker code MRFD";
  EXPECT_EQ(version, 1) << "the RTAS version is 1, not the 1.3.0 of the VST 3 build";
  EXPECT_EQ(Module().PlugInPath(), "Plug-Ins/Marrowfeld/Tolvane/1") << "the processes' path";
  EXPECT_EQ(R().GroupHasGestalt(14), 1) << "the group declares gestalt 14";
  // The list includes the neighbours of 14 and the gestalts the effect types declare: the group
  // and its types answer from separate sets.
  for (int g : {0, 7, 8, 13, 15, 29, 48, 55})
    EXPECT_EQ(R().GroupHasGestalt(g), 0) << "the group declares no gestalt " << g;

  // Filled without a zero byte, so the comparison below holds only if the routine writes the
  // terminator. Here the size includes it: 4 bytes take three letters and the zero.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(R().GetPlugInPath(small, sizeof small), kRtasNoErr) << "a short buffer takes the path cut";
  EXPECT_STREQ(small, "Plu") << "the path cut to the buffer, terminated";
}

TEST(RtasGroup, NamesByRoom) {
  struct Case {
    int room;
    const char* maker;
    const char* product;
  };
  // The long name is used when it fits whole, then the four-letter short name, and only below 4 is
  // the short name cut. With room for 9, "Marrowfeld" (10 letters) gives way to "MRFD" and is not
  // trimmed. At 7 the maker is already short while "Tolvane" still fits.
  const Case cases[] = {
      {63, "Marrowfeld", "Tolvane"}, {10, "Marrowfeld", "Tolvane"}, {9, "MRFD", "Tolvane"}, {7, "MRFD", "Tolvane"},
      {6, "MRFD", "VEDA"},           {4, "MRFD", "VEDA"},           {3, "MRF", "VED"},      {1, "M", "V"},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Module().GroupName(kRtasMakerName, c.room), c.maker) << "maker name with room for " << c.room;
    EXPECT_EQ(Module().GroupName(kRtasProductName, c.room), c.product) << "product name with room for " << c.room;
    for (int t = 0; t < Module().NumTypes(); ++t)
      EXPECT_EQ(Module().TypeName(t, c.room), c.product) << "type " << t << " name with room for " << c.room;
  }
  // Room counts characters without the terminator, unlike the size given to GetPlugInPath, so 7
  // goes with a buffer of 8.
  char out[8];
  EXPECT_EQ(R().GetGroupName(2, 7, out), kRtasErrBadArgument) << "no third kind of group name";
  EXPECT_EQ(R().GetGroupName(kRtasMakerName, -1, out), kRtasErrBadArgument) << "a negative room is refused";
}

TEST(RtasEffectTypes, FiveTypesInListOrder) {
  struct Expected {
    const char* typeID;
    int stemIn, stemOut, channelsIn, channelsOut;
  };
  // Stem codes and channel counts are listed apart because they do not run in step: four channels
  // have code 3, five have code 5.
  const Expected expected[] = {
      {"EFN1", 0, 0, 1, 1}, {"EFN2", 1, 1, 2, 2}, {"EFN4", 3, 3, 4, 4}, {"EFN5", 5, 5, 5, 5}, {"EFN6", 6, 6, 6, 6},
  };
  ASSERT_EQ(Module().NumTypes(), 5) << "one type per pair of 1-1 2-2 4-4 5-5 6-6";
  std::set<uint32_t> ids;
  for (int t = 0; t < 5; ++t) {
    const Expected& e = expected[t];
    const RtasEffectTypeInfo info = Module().TypeInfo(t);
    EXPECT_EQ(rtas_host::FourCCText(info.typeID), e.typeID) << "type ID of type " << t;
    EXPECT_EQ(info.plugInID, kPlugInID) << "plug-in ID of type " << t;
    EXPECT_EQ(info.category, 8192u) << "category of type " << t << " (\"Effect\")";
    EXPECT_EQ(info.perTypeSetting, 6) << "per-type setting of type " << t;
    EXPECT_EQ(info.inputStemFormat, e.stemIn) << "input stem code of type " << t;
    EXPECT_EQ(info.outputStemFormat, e.stemOut) << "output stem code of type " << t;
    EXPECT_EQ(info.thirdStemValue, 0) << "third stem value of type " << t;
    EXPECT_EQ(info.inputChannels, e.channelsIn) << "input channels of type " << t;
    EXPECT_EQ(info.outputChannels, e.channelsOut) << "output channels of type " << t;
    ids.insert(info.typeID);
    for (int g : {7, 8, 29, 48, 55}) EXPECT_EQ(R().EffectTypeHasGestalt(t, g), 1) << "type " << t << " gestalt " << g;
    // Most of these sit right next to a declared number, and 14 belongs to the group, so a range
    // test or a mix-up with the group's set would fail.
    for (int g : {0, 6, 9, 14, 28, 30, 47, 49, 54, 56})
      EXPECT_EQ(R().EffectTypeHasGestalt(t, g), 0) << "type " << t << " declares no gestalt " << g;
  }
  EXPECT_EQ(ids.size(), 5u) << "five distinct type IDs";

  // The five types have indices 0 to 4, so 5 and -1 are the nearest indices outside on either
  // side.
  RtasEffectTypeInfo info;
  EXPECT_EQ(R().GetEffectTypeInfo(5, &info), kRtasErrBadArgument) << "no sixth type";
  EXPECT_EQ(R().GetEffectTypeInfo(-1, &info), kRtasErrBadArgument) << "no type -1";
  // This routine answers 0 or 1 and not a result code, so an index out of range reads as "not
  // declared".
  EXPECT_EQ(R().EffectTypeHasGestalt(5, 7), 0) << "a type that does not exist declares nothing";
}

TEST(RtasInstances, EveryTypeMakesAnInstanceWithTheControlsOfThePlugIn) {
  // In parameter order, so names[4] belongs to control 6: control 1 is the master bypass and
  // parameters start at control 2.
  const char* names[kNumParams] = {"Type", "Sync", "RMS Channel Config", "RMS Meter Mode", "RMS Window",
                                   "OUT:RMS IL", "OUT:RMS ML", "OUT:RMS ML Max", "OUT:RMS Peak Max",
                                   "OUT:RMS TP Max", "OUT:RMS Crest", "EBU Channel Config", "OUT:EBU IL",
                                   "OUT:EBU ML", "OUT:EBU ML Max", "OUT:EBU SL", "OUT:EBU SL Max", "OUT:EBU TP Max",
                                   "OUT:EBU LRA"};
  for (int t = 0; t < Module().NumTypes(); ++t) {
    RtasInstance inst(Module(), t);
    ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "an instance of type " << t;
    ASSERT_EQ(inst.NumControls(), kNumControls) << "controls of type " << t;
    EXPECT_EQ(inst.ControlName(1), "Master Bypass") << "control 1 of type " << t;
    for (int i = 0; i < kNumParams; ++i) {
      EXPECT_EQ(inst.ControlName(Control(i)), names[i]) << "control " << Control(i) << " of type " << t;
      // Parameters 5 to 10 and 12 to 18 are readouts the plug-in writes. The settings are 0 to 4
      // and 11, which the host may change.
      const bool output = (i >= 5 && i <= 10) || i >= 12;
      EXPECT_EQ(inst.ControlInfo(Control(i)).readOnly, output ? 1 : 0) << "read-only flag of " << names[i];
    }
    // The cut is by characters alone, so the space after "RMS" stays as the fourth.
    EXPECT_EQ(inst.ControlName(Control(kRmsWindow), 4), "RMS ") << "a control name cut to its room";
    EXPECT_EQ(inst.ControlText(Control(kRmsWindow)), "300 ms") << "RMS Window's default text";
    EXPECT_EQ(inst.ControlText(Control(kType)), "RMS") << "Type's default text";
  }
  // Starts null so that a handle stored despite the refusal would be seen.
  RtasProcessRef none = nullptr;
  EXPECT_EQ(R().NewProcess(5, &none), kRtasErrBadArgument) << "no instance of a type that does not exist";
  EXPECT_EQ(none, nullptr) << "and no process handed out";
}

TEST(RtasInstances, EachInstanceHasItsOwnPlugInObject) {
  const int t = TypeWithChannels(2);
  RtasInstance a(Module(), t), b(Module(), t);
  ASSERT_EQ(a.Create(48000.0, 512), kRtasNoErr) << "instance a";
  ASSERT_EQ(b.Create(48000.0, 512), kRtasNoErr) << "instance b";
  // Both instances exist before one is changed, so state shared between plug-in objects would show
  // up in b's text.
  ASSERT_EQ(a.SetControlFromText(Control(kType), "EBU R128"), kRtasNoErr) << "a's Type set by its text";
  EXPECT_EQ(a.ControlText(Control(kType)), "EBU R128") << "a switched to EBU R128";
  EXPECT_EQ(b.ControlText(Control(kType)), "RMS") << "b keeps RMS";

  std::vector<std::vector<float>> out;
  // One second at 48000 Hz is 48000 frames. Readouts publish every 50 ms, or 2400 frames, which
  // gives the 20 changes expected below.
  a.Render(Sine(2, 48000, 48000.0, 1000.0, 0.1), &out, 512, true, 0.0);
  EXPECT_EQ(b.ControlInfo(Control(kOutEbuIL)).changesFromPlugIn, 0u) << "b measured nothing of a's audio";
  EXPECT_EQ(a.ControlInfo(Control(kOutEbuIL)).changesFromPlugIn, 20u) << "a published every 50 ms of 1 s";
  EXPECT_EQ(a.ControlInfo(Control(kOutRmsIL)).changesFromPlugIn, 0u) << "only the current mode's outputs publish";
}

TEST(RtasAudio, PassesTheAudioUnchangedAndPublishesReadoutsToTheOutputControls) {
  const int t = TypeWithChannels(2);
  RtasInstance inst(Module(), t);
  ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "a stereo instance";
  const auto in = Sine(2, 48000, 48000.0, 1000.0, 0.1);  // -20 dBFS peak
  std::vector<std::vector<float>> out;
  // Blocks of 500 frames do not divide the 2400-frame publishing interval (4.8 blocks), so the
  // count of 20 holds only if publishing follows frames and not block boundaries.
  inst.Render(in, &out, 500, true, 0.0);
  ASSERT_EQ(out.size(), 2u) << "two output channels";
  // Samples are compared for exact equality, so even a gain step that only rounds would fail.
  EXPECT_EQ(out, in) << "the audio passes unchanged";
  // Published every 2400 frames: 20 times in 1 s, each the parameter's own clamped value.
  const RtasControlInfo peak = inst.ControlInfo(Control(8));
  EXPECT_EQ(peak.changesFromPlugIn, 20u) << "OUT:RMS Peak Max published 20 times";
  // At 48 samples per cycle one sample falls on the crest, so the peak is the amplitude 0.1, or 20
  // * log10(0.1) = -20 dB. Normalised, that is (-20 + 60) / (12 + 60) = 40 / 72, about 0.556.
  EXPECT_NEAR(peak.value, 40.0 / 72.0, 1e-9) << "OUT:RMS Peak Max holds -20 dBFS normalised over -60..12";
  EXPECT_EQ(inst.ControlText(Control(8)), "-20.0 dBFS") << "its text";
  EXPECT_EQ(inst.ControlInfo(Control(kType)).changesFromPlugIn, 0u) << "a setting is not republished by audio";
}

TEST(RtasAudio, ChannelsTheHostLeavesOutReadAsSilenceAndTheirOutputsAreSilent) {
  const int t = TypeWithChannels(6);
  RtasInstance inst(Module(), t);
  ASSERT_EQ(inst.Create(44100.0, 256), kRtasNoErr) << "a six-channel instance";
  // Just one channel vector is handed to a six-channel instance, so five inputs are missing, not
  // merely silent.
  std::vector<std::vector<float>> in = Sine(1, 4410, 44100.0, 997.0, 0.5);  // only the first channel
  std::vector<std::vector<float>> out;
  inst.Render(in, &out, 256, false, 0.0);
  ASSERT_EQ(out.size(), 6u) << "six outputs";
  EXPECT_EQ(out[0], in[0]) << "channel 0 passes";
  // A missing input must still give a full-length output of zeros. Leaving the buffer unwritten or
  // repeating channel 0 would fail.
  for (size_t c = 1; c < 6; ++c)
    EXPECT_EQ(out[c], std::vector<float>(4410, 0.0f)) << "channel " << c << " without input is silent";
}

TEST(RtasAudio, MasterBypassCopiesTheAudioAndMeasuresNothing) {
  const int t = TypeWithChannels(2);
  RtasInstance inst(Module(), t);
  ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "a stereo instance";
  // Control 1 is the bypass itself and has no parameter behind it, so it is addressed by number
  // and not through Control().
  ASSERT_EQ(inst.SetControlFromText(1, "on"), kRtasNoErr) << "the master bypass is switched on";
  EXPECT_EQ(inst.ControlInfo(1).value, 1.0) << "the bypass control holds 1";
  // 9600 frames cover four publishing intervals of 2400, long enough for readouts to appear if the
  // bypass did not stop the measuring.
  const auto in = Sine(2, 9600, 48000.0, 440.0, 0.3);
  std::vector<std::vector<float>> out;
  inst.Render(in, &out, 512, true, 0.0);
  EXPECT_EQ(out, in) << "bypassed audio passes";
  EXPECT_EQ(inst.ControlInfo(Control(kOutRmsIL)).changesFromPlugIn, 0u) << "nothing is measured while bypassed";
}

TEST(RtasAudio, RenderingAllocatesNothing) {
  const int t = TypeWithChannels(6);
  RtasInstance inst(Module(), t);
  ASSERT_EQ(inst.Create(48000.0, 2048), kRtasNoErr) << "a six-channel instance";
  // The signal, the output buffers and the pointer lists are all built before the counter starts,
  // because their own allocations would otherwise be counted.
  const auto in = Sine(6, 4800, 48000.0, 1000.0, 0.2);
  std::vector<std::vector<float>> out(6, std::vector<float>(4800));
  std::vector<const float*> ip;
  std::vector<float*> op;
  for (int c = 0; c < 6; ++c) {
    ip.push_back(in[static_cast<size_t>(c)].data());
    op.push_back(out[static_cast<size_t>(c)].data());
  }
  RtasTransport transport = {1, 0.0, 120.0};
  // The routine is called directly, without the host helper, so only the render call lies between
  // starting the counter and reading it. The 4800 frames exceed the 2048 given to Create and take
  // at least three pieces, such as 2048 + 2048 + 704.
  tolvane_test::ScopedAllocationCounter allocs;
  // Longer than the largest block announced: rendered in pieces, still without allocating.
  R().RenderAudio(inst.Ref(), ip.data(), op.data(), 4800, &transport);
  EXPECT_EQ(allocs.Count(), 0u) << "a render call allocates nothing";
}

TEST(RtasControls, HostChangesAreClampedAndOutputControlsAreReadOnly) {
  RtasInstance inst(Module(), TypeWithChannels(2));
  ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "an instance";
  // A text out of range is accepted and clamped, not refused; the error code is kept for texts
  // that name no value at all.
  EXPECT_EQ(inst.SetControlFromText(Control(kRmsWindow), "5000"), kRtasNoErr) << "a window beyond the range";
  EXPECT_EQ(inst.ControlText(Control(kRmsWindow)), "3000 ms") << "the window is clamped to 3000 ms";
  EXPECT_EQ(inst.SetControl(Control(kRmsWindow), 2.0), kRtasNoErr) << "a normalised value above 1";
  EXPECT_EQ(inst.ControlInfo(Control(kRmsWindow)).value, 1.0) << "is taken as 1";
  // The attempt is answered with an error and not silently ignored. The value stays at normalised
  // 0, the bottom of the range, where the -60 default lies.
  EXPECT_EQ(inst.SetControl(Control(kOutRmsIL), 0.5), kRtasErrBadArgument) << "an output control is read-only";
  EXPECT_EQ(inst.ControlInfo(Control(kOutRmsIL)).value, 0.0) << "and keeps its value";
  // "EBU" is only the beginning of "EBU R128", so a partial match must not select it.
  EXPECT_EQ(inst.SetControlFromText(Control(kType), "EBU"), kRtasErrBadArgument) << "a text that is no value";
  // Valid controls run from 1 to 20, so 0 and 21 are the nearest numbers outside on either side.
  EXPECT_EQ(inst.SetControl(0, 0.0), kRtasErrBadArgument) << "there is no control 0";
  EXPECT_EQ(inst.SetControl(kNumControls + 1, 0.0), kRtasErrBadArgument) << "nor one past the last";
  // Comparisons with a NaN are false, so clamping alone can let it through; it needs a check of
  // its own.
  EXPECT_EQ(inst.SetControl(Control(kSync), std::nan("")), kRtasErrBadArgument) << "a value that is not a number";
}

TEST(RtasProcesses, AFailedAllocationMakesNoProcessAndLeavesNothing) {
  // Finding the type here also loads the module, so neither step happens while allocations are
  // made to fail.
  const int t = TypeWithChannels(2);
  // Each allocation of the process and of its plug-in object fails in turn; every failure answers
  // out of memory and frees what was made (the sanitizer build checks the leaks).
  int failures = 0;
  // The loop normally ends by the break below, at the first k that no allocation reaches. The
  // bound only keeps it from running without end.
  for (size_t k = 0; k < 20000; ++k) {
    RtasProcessRef process = nullptr;
    RtasResult result;
    size_t failed;
    {
      // The failure is armed just around NewProcess, called through the table and not through
      // RtasInstance, so the host side's own allocations are not hit. The block closes before any
      // assertion runs.
      tolvane_test::ScopedAllocationFailure fail(k, 1);
      result = R().NewProcess(t, &process);
      failed = fail.Failures();
    }
    if (failed == 0) {
      EXPECT_EQ(result, kRtasNoErr) << "with no allocation failing the process is made";
      R().DeleteProcess(process);
      break;
    }
    ++failures;
    // Success with a failed allocation is allowed here, and the process then exists and must be
    // deleted like any other. An error, by contrast, has to be out of memory with the handle still
    // null.
    if (result == kRtasNoErr) {
      // The plug-in copes with some failures on its own (its engines stay usable without memory).
      R().DeleteProcess(process);
      continue;
    }
    EXPECT_EQ(result, kRtasErrOutOfMemory) << "allocation " << k << " failing answers out of memory";
    EXPECT_EQ(process, nullptr) << "and hands out no process (allocation " << k << ")";
  }
  // Without this the test would pass emptily if the failures never reached the module: the first
  // round would count none and leave the loop at once.
  EXPECT_GT(failures, 10) << "the process and its plug-in object make many allocations";
}

TEST(RtasViews, TheEditorViewCreatorIsRegisteredAsIPlugDigiView) {
  RtasInstance inst(Module(), TypeWithChannels(2));
  ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "an instance";
  RtasViewRef view = nullptr;
  // A wrong name comes first, while the handle is still null, so the check after it proves that
  // nothing was stored.
  EXPECT_EQ(R().CreateView(inst.Ref(), "IPlugVST3View", &view), kRtasErrBadArgument) << "no creator of that name";
  EXPECT_EQ(view, nullptr) << "and no view";
  ASSERT_EQ(R().CreateView(inst.Ref(), "IPlugDigiView", &view), kRtasNoErr) << "the framework's creator";
  int32_t w = 0, h = 0;
  EXPECT_EQ(R().GetViewSize(view, &w, &h), kRtasNoErr) << "the view's size";
  EXPECT_EQ(w, 616) << "editor width";
  EXPECT_EQ(h, 320) << "editor height";
  // Ten pixels match the 5 by 2 passed in, so the call is consistent in itself and is refused only
  // because the view is 616 by 320.
  std::vector<uint32_t> small(10);
  EXPECT_EQ(R().DrawView(view, small.data(), 5, 2), kRtasErrBadArgument) << "pixels of another size are refused";
  // The view draws from its process, so the order is fixed: views go first, then the process. The
  // same call succeeds further down once the view is gone.
  EXPECT_EQ(R().DeleteProcess(inst.Ref()), kRtasErrInUse) << "a process with an open view is not deleted";
  std::vector<uint32_t> pixels(616 * 320, 0u);
  EXPECT_EQ(R().DrawView(view, pixels.data(), 616, 320), kRtasNoErr) << "the editor draws";
  size_t opaque = 0;
  // The top byte is alpha. The buffer starts at 0, so a pixel the editor never painted counts as
  // not opaque.
  for (uint32_t p : pixels) opaque += (p >> 24) == 0xFF;
  EXPECT_EQ(opaque, pixels.size()) << "the drawn editor is opaque";
  EXPECT_EQ(R().DeleteView(view), kRtasNoErr) << "the view is deleted";
  // The handle is stale on purpose: the module has to recognise that it no longer names a live
  // view before using it. The process handle gets the same test at the end.
  EXPECT_EQ(R().DeleteView(view), kRtasErrBadArgument) << "a view deleted twice is refused";
  EXPECT_EQ(R().DrawView(view, pixels.data(), 616, 320), kRtasErrBadArgument) << "a deleted view draws nothing";
  EXPECT_EQ(R().DeleteProcess(inst.Ref()), kRtasNoErr) << "without views the process can go";
  EXPECT_EQ(R().DeleteProcess(inst.Ref()), kRtasErrBadArgument) << "a process deleted twice is refused";
}

TEST(RtasModuleClose, RefusedWhileTheHostHoldsProcesses) {
  RtasInstance inst(Module(), 0);
  ASSERT_EQ(inst.Create(48000.0, 512), kRtasNoErr) << "an instance";
  auto close = reinterpret_cast<RtasPlugInCloseProc>(dlsym(Module().Library(), RTAS_EXPORT_CLOSE));
  ASSERT_NE(close, nullptr) << "WinPlugInClose is exported";
  // The refusal also matters to the rest of the program, since all tests share this module and
  // would lose its group if the close went through.
  EXPECT_EQ(close(), kRtasErrInUse) << "closing with a process alive is refused";
  EXPECT_EQ(Module().NumTypes(), 5) << "and the group stays";
  EXPECT_EQ(inst.NumControls(), kNumControls) << "and the process keeps working";
}

}  // namespace

namespace {

// The host's three threads at once: the audio thread renders, the main thread sets controls and
// reads them, the GUI thread draws the editor view. The thread sanitizer build checks for races.
TEST(RtasThreads, RenderingEditingAndDrawingAtOnce) {
  RtasInstance inst(Module(), TypeWithChannels(2));
  ASSERT_EQ(inst.Create(48000.0, 256), kRtasNoErr) << "an instance";
  RtasViewRef view = nullptr;
  ASSERT_EQ(R().CreateView(inst.Ref(), "IPlugDigiView", &view), kRtasNoErr) << "a view";
  // The flag and both counters are shared between threads and therefore atomic. The audio and
  // pixel buffers are local to their threads, so a race reported here comes from the instance or
  // the view.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, draws{0};
  std::thread audio([&] {
    const auto in = Sine(2, 256, 48000.0, 1000.0, 0.5);
    std::vector<float> l(256), r(256);
    const float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {l.data(), r.data()};
    RtasTransport transport = {1, 0.0, 120.0};
    // The thread goes on until it is told to stop and has done 50 blocks. Even if the main loop
    // finishes before this thread gets going, the count checked at the end is reached.
    while (!stop.load() || blocks.load() < 50) {
      R().RenderAudio(inst.Ref(), ip, op, 256, &transport);
      // Moves on by one block so that the transport runs continuously, as it would during
      // playback.
      transport.samplePosition += 256;
      ++blocks;
    }
  });
  std::thread gui([&] {
    std::vector<uint32_t> pixels(616 * 320);
    // The same double condition as in the audio thread, with a lower minimum of three full draws.
    while (!stop.load() || draws.load() < 3) {
      R().DrawView(view, pixels.data(), 616, 320);
      ++draws;
    }
  });
  // No ASSERT may stand between starting the threads and joining them: it would return early, and
  // destroying a joinable std::thread ends the program.
  for (int i = 0; i < 200; ++i) {
    // Odd rounds set Type and even rounds the RMS window, with values going through 0, 1/6 and so
    // on up to 1. Type thus switches modes while the audio thread is measuring.
    inst.SetControl(Control(i % 2 ? kType : kRmsWindow), (i % 7) / 6.0);
    (void)inst.ControlInfo(Control(kOutEbuIL));
    (void)inst.ControlText(Control(kOutRmsIL));
  }
  stop = true;
  // Both joins must come before the view is deleted and the function returns, because the threads
  // use the view, the instance and these locals by reference.
  audio.join();
  gui.join();
  EXPECT_GE(blocks.load(), 50) << "the audio thread rendered";
  EXPECT_GE(draws.load(), 3) << "the GUI thread drew";
  EXPECT_EQ(R().DeleteView(view), kRtasNoErr) << "the view is deleted";
}

}  // namespace
