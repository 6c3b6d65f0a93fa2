// tolvane-rtas-host: a command-line stand-in of the Pro Tools side of an RTAS module. Loads DAE and
// the module as the host does, lists the plug-in group and its effect types, makes an instance of
// each type, runs a sound file or a generated signal through it, and prints every control; settings
// chunks go to and come from files, the editor to a PNG file.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "HostOptions.h"
#include "RtasHosting.h"
#include "SignalSource.h"

using namespace rtas_host;

namespace {

// Standard output is flushed first, so that the report lines printed so far come before the
// message when both streams reach the same terminal or file. The result is 1 whatever the message,
// so a caller can end with return Fail(...) and main passes it on as the exit code.
int Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "tolvane-rtas-host: %s\n", message.c_str());
  return 1;
}

using host_common::ReadFile;
using host_common::WriteFile;

// Gestalts 0 to 63 that the answer calls declared.
template <class Has>
std::string GestaltList(Has has) {
  std::string s;
  // A nonzero answer counts as declared. If has answers for 3 and 7 alone, the result is "3 7":
  // the space goes in only once s holds something.
  for (int g = 0; g < 64; ++g)
    if (has(g)) s += (s.empty() ? "" : " ") + std::to_string(g);
  return s.empty() ? "none" : s;
}

void PrintGroup(const RtasModule& m, const HostOptions& o) {
  uint32_t maker = 0;
  int32_t version = 0;
  m.R().GetGroupCodes(&maker, &version);
  std::printf("group     maker \"%s\" (%s), product \"%s\", version %d, path \"%s\", gestalts %s\n",
              m.GroupName(kRtasMakerName, 63).c_str(), FourCCText(maker).c_str(),
              m.GroupName(kRtasProductName, 63).c_str(), version, m.PlugInPath().c_str(),
              GestaltList([&](int g) { return m.R().GroupHasGestalt(g) != 0; }).c_str());
  for (int t = 0; t < m.NumTypes(); ++t) {
    const RtasEffectTypeInfo ti = m.TypeInfo(t);
    std::printf("type %d    %s plug-in %s, category %u, setting %d, stems %d/%d/%d, %d in %d out, name \"%s\", "
                "gestalts %s\n",
                t, FourCCText(ti.typeID).c_str(), FourCCText(ti.plugInID).c_str(), ti.category, ti.perTypeSetting,
                ti.inputStemFormat, ti.outputStemFormat, ti.thirdStemValue, ti.inputChannels, ti.outputChannels,
                m.TypeName(t, 63).c_str(),
                GestaltList([&](int g) { return m.R().EffectTypeHasGestalt(t, g) != 0; }).c_str());
  }
  // The lines above asked for each name with room 63. Here the same names are asked for again with
  // each room in nameRooms, one line a room.
  for (int room : o.nameRooms) {
    std::printf("names %d  maker \"%s\", product \"%s\", types", room, m.GroupName(kRtasMakerName, room).c_str(),
                m.GroupName(kRtasProductName, room).c_str());
    for (int t = 0; t < m.NumTypes(); ++t) std::printf(" \"%s\"", m.TypeName(t, room).c_str());
    std::printf("\n");
  }
  // Prints the module's answers as the numbers they are, where the lists above only tell zero from
  // nonzero.
  for (int g : o.gestalts) {
    std::printf("gestalt %d: group %d, types", g, m.R().GroupHasGestalt(g));
    for (int t = 0; t < m.NumTypes(); ++t) std::printf(" %d", m.R().EffectTypeHasGestalt(t, g));
    std::printf("\n");
  }
}

void PrintControls(const RtasInstance& inst) {
  std::printf("  %7s  %-22s %10s  %-16s %s\n", "control", "name", "value", "text", "flags");
  // Controls count from 1, which leaves 0 free as FindControl's answer for an unknown name.
  for (int c = 1; c <= inst.NumControls(); ++c) {
    const RtasControlInfo info = inst.ControlInfo(c);
    std::string flags = info.readOnly ? "read-only" : "";
    // A read-only control with three such changes shows "read-only, 3 from plug-in"; a count of 0
    // adds nothing.
    if (info.changesFromPlugIn) flags += (flags.empty() ? "" : ", ") + std::to_string(info.changesFromPlugIn) + " from plug-in";
    std::printf("  %7d  %-22s %10.6f  %-16s %s\n", c, inst.ControlName(c).c_str(), info.value,
                inst.ControlText(c).c_str(), flags.c_str());
  }
}

// The signal as planar float channels, `channels` of them.
bool LoadSignal(const HostOptions& o, int channels, std::vector<std::vector<float>>* planar, double* rate,
                std::string* error) {
  std::unique_ptr<tolvane_host::SignalSource> src;
  if (!o.inputFile.empty()) {
    src = tolvane_host::OpenSoundFile(o.inputFile, error);
    if (!src) return false;
  } else {
    tolvane_host::GeneratorSettings g = o.generator;
    // A type without inputs still gets a generator of one channel; planar then stays empty, as it
    // is sized by channels and not by the source.
    g.channels = std::max(1, channels);
    src = tolvane_host::MakeGenerator(g);
  }
  *rate = src->SampleRate();
  const int nc = src->Channels();
  planar->assign(static_cast<size_t>(std::max(channels, 0)), std::vector<float>());
  std::vector<double> frames(static_cast<size_t>(nc) * 4096);
  for (;;) {
    const int n = src->Read(frames.data(), 4096);
    if (n <= 0) break;
    // The source delivers interleaved frames: with two channels, channel 1 of frame 3 is at 3 * 2
    // + 1 = 7. Channels the source lacks are filled with silence, so a mono file feeds only the
    // first input of a stereo type, and source channels beyond the type's inputs are dropped. Each
    // planar channel grows by n, which keeps them equally long.
    for (int c = 0; c < channels; ++c)
      for (int f = 0; f < n; ++f)
        (*planar)[static_cast<size_t>(c)].push_back(
            c < nc ? static_cast<float>(frames[static_cast<size_t>(f) * static_cast<size_t>(nc) + static_cast<size_t>(c)])
                   : 0.0f);
  }
  return true;
}

// The order matters: the signal is loaded first because its rate goes into Create, the state is
// set before Render, and controls, chunk and editor are read after it, so they show the instance
// as the run left it. The instance is local and ends with this call.
int RunInstance(const RtasModule& m, int typeIndex, const HostOptions& o, bool first) {
  const RtasEffectTypeInfo ti = m.TypeInfo(typeIndex);
  std::vector<std::vector<float>> in;
  double rate = 0.0;
  std::string error;
  if (!LoadSignal(o, ti.inputChannels, &in, &rate, &error)) return Fail(error);
  // All channels have the same length, so the first one gives the frame count; a type without
  // inputs reports 0 frames.
  const size_t frames = in.empty() ? 0 : in[0].size();

  RtasInstance inst(m, typeIndex);
  const RtasResult made = inst.Create(rate, o.blockSize);
  if (made != kRtasNoErr) return Fail("type " + std::to_string(typeIndex) + ": no instance, code " + ResultText(made));
  // Without an ID from the options, the type's plug-in ID names the chunk, for restoring and
  // saving alike.
  const uint32_t chunkId = o.chunkIdGiven ? o.chunkId : ti.plugInID;

  if (!o.stateIn.empty()) {
    std::vector<uint8_t> record;
    if (!ReadFile(o.stateIn, &record, &error)) return Fail(error);
    const RtasResult r = inst.SetChunk(chunkId, record);
    if (r != kRtasNoErr)
      return Fail("the chunk in " + o.stateIn + " (" + std::to_string(record.size()) + " bytes, ID " +
                  FourCCText(chunkId) + ") was refused with code " + ResultText(r));
    std::printf("chunk     %s: %zu bytes restored\n", o.stateIn.c_str(), record.size());
  }
  // Applied after the chunk, so a value set by name wins over the restored one; for a control
  // named twice, the later value is the last one set.
  for (const auto& s : o.sets) {
    const int c = inst.FindControl(s.first);
    if (!c) return Fail("unknown control \"" + s.first + "\"");
    if (inst.ControlInfo(c).readOnly) return Fail("control \"" + s.first + "\" is read-only");
    if (inst.SetControlFromText(c, s.second) != kRtasNoErr)
      return Fail("invalid value \"" + s.second + "\" for \"" + s.first + "\"");
  }

  std::vector<std::vector<float>> out;
  inst.Render(in, &out, o.blockSize, o.playing, 0.0);
  std::printf("instance  type %d %s: %d in, %d out; %zu frames at %g Hz in blocks of %d\n", typeIndex,
              FourCCText(ti.typeID).c_str(), ti.inputChannels, ti.outputChannels, frames, rate, o.blockSize);
  if (!o.quiet) PrintControls(inst);

  if (!o.stateOut.empty()) {
    std::vector<uint8_t> record;
    const RtasResult r = inst.GetChunk(chunkId, &record);
    if (r != kRtasNoErr)
      return Fail("the chunk of ID " + FourCCText(chunkId) + " was refused with code " + ResultText(r));
    if (!WriteFile(o.stateOut, record, &error)) return Fail(error);
    std::printf("chunk     %s: %zu bytes saved\n", o.stateOut.c_str(), record.size());
  }
  // Only the first instance that runs draws its editor, so a run over several types does not
  // replace the picture with that of a later type.
  if (first && !o.screenshot.empty()) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const RtasResult r = inst.DrawEditor("IPlugDigiView", &pixels, &w, &h);
    if (r != kRtasNoErr) return Fail("the editor view \"IPlugDigiView\" drew nothing (code " + ResultText(r) + ")");
    if (!WritePng(o.screenshot, pixels, w, h, &error)) return Fail(error);
    std::printf("editor    %s: %d x %d\n", o.screenshot.c_str(), w, h);
  }
  return 0;
}

}  // namespace

// Exit codes: 2 for a command line that does not parse, 1 for a failure after that, 0 for success
// or help.
int main(int argc, char** argv) {
  HostOptions o;
  std::string error;
  if (!ParseHostOptions(argc, argv, &o, &error)) {
    std::fprintf(stderr, "tolvane-rtas-host: %s\n\n%s", error.c_str(), HostUsageText());
    return 2;
  }
  if (o.help) {
    std::fputs(HostUsageText(), stdout);
    return 0;
  }

  RtasModule m;
  // A failed load is not reported at once: the module, DAE and resource lines are printed first,
  // as they show how far loading got, and only then does Fail end the run.
  const bool loaded = m.Load(o.module, o.dae, &error);
  std::string resource;
  const int requests = m.ResourceRequests(&resource);
  std::printf("module    %s\n", o.module.c_str());
  if (o.dae == DaeFlavour::kNone)
    std::printf("dae       none\n");
  else
    std::printf("dae       %s: open and close procedures %s\n", DaeFlavourName(o.dae),
                m.ProcsTakenByDae() ? "taken by DAE" : "not taken; the module opened itself as it loaded");
  std::printf("resource  %s (%d request%s, %d open)\n", requests ? resource.c_str() : "not asked for", requests,
              requests == 1 ? "" : "s", m.OpenResourceFiles());
  if (!loaded) return Fail(error);

  PrintGroup(m, o);
  if (!o.noRun) {
    // Types count from 0, so a module with two types refuses index 2. A negative index passes and
    // makes the loop below run every type.
    if (o.typeIndex >= m.NumTypes()) return Fail("no type " + std::to_string(o.typeIndex));
    bool first = true;
    for (int t = 0; t < m.NumTypes(); ++t) {
      if (o.typeIndex >= 0 && t != o.typeIndex) continue;
      const int rc = RunInstance(m, t, o, first);
      if (rc) return rc;
      first = false;
    }
  }
  // Unloaded by hand so that the module's closing code can decide the exit code. By now every
  // RtasInstance is gone, as each lived inside its RunInstance call.
  const RtasResult closed = m.Unload();
  if (closed != kRtasNoErr) return Fail("closing the module failed with code " + ResultText(closed));
  return 0;
}
