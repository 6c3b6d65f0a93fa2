// tolvane-host: a command-line VST 3 host. Loads a bundle, runs a sound file or a generated signal
// through its first audio effect in blocks, and reports what was played and what the plug-in
// published (with --every, the output parameters over time as well). It measures nothing itself.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CommandChanges.h"
#include "EditorWindow.h"
#include "FileBytes.h"
#include "HostApplication.h"
#include "MeterProfile.h"
#include "Module.h"
#include "Options.h"
#include "PluginInstance.h"
#include "Report.h"
#include "ReportBuilder.h"
#include "SignalSource.h"

using namespace tolvane_host;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParameterInfo;

namespace {

// Prints to stderr, which keeps stdout for the report, and hands the status back so that a caller
// can print and return, or print and set status, in one statement.
int Fail(const std::string& message, int status = kExitFailure) {
  std::fprintf(stderr, "tolvane-host: %s\n", message.c_str());
  return status;
}

// Gives 32 hex digits in memory order. The cast matters where char is signed: the byte 0xE7 would
// otherwise widen to FFFFFFE7, and the three-byte buffer would keep just FF.
std::string CidText(const Steinberg::TUID cid) {
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(cid[i]));
    s += b;
  }
  return s;
}

using host_common::ReadFile;
using host_common::WriteFile;

// Called right after Create, before SetChannels and Setup, so the buses, arrangements and latency
// are what the plug-in reports before main asks for a layout, rate or block size.
void PrintInfo(const Vst3Module& module, const ClassEntry& cls, PluginInstance& inst) {
  const Steinberg::PFactoryInfo& fi = module.FactoryInfo();
  std::printf("module    %s\n", module.LibraryPath().c_str());
  // The precisions match the sizes of the factory's fixed char arrays, so printing stops at the
  // array's end even when a plug-in fills it without a terminator.
  std::printf("factory   vendor \"%.64s\", url \"%.256s\", email \"%.128s\", flags %d\n", fi.vendor, fi.url,
              fi.email, fi.flags);
  for (const ClassEntry& e : module.Classes())
    std::printf("class %d   %s \"%s\" category \"%s\" sub-categories \"%s\" version \"%s\" vendor \"%s\" flags %u\n",
                e.index, CidText(e.cid).c_str(), e.name.c_str(), e.category.c_str(), e.subCategories.c_str(),
                e.version.c_str(), e.vendor.c_str(), e.classFlags);
  std::printf("instance  class \"%s\", %s\n", cls.name.c_str(),
              inst.IsSingleObject() ? "component and controller in one object" : "separate edit controller");
  // The numbers 0 and 1 are VST 3's own bus directions, kInput and kOutput.
  for (int dir = 0; dir < 2; ++dir) {
    const int n = inst.Component()->getBusCount(Steinberg::Vst::kAudio, dir);
    for (int b = 0; b < n; ++b) {
      // Zeroed for each bus because the result of getBusInfo is ignored: a call that fails and
      // writes nothing prints an empty name and 0 channels.
      Steinberg::Vst::BusInfo bus = {};
      inst.Component()->getBusInfo(Steinberg::Vst::kAudio, dir, b, bus);
      Steinberg::Vst::SpeakerArrangement arr = 0;
      inst.Processor()->getBusArrangement(dir, b, arr);
      std::string name;
      // The name is UTF-16 in 128 units. Units outside ASCII become a question mark, so a
      // surrogate pair gives two of them.
      for (int i = 0; i < 128 && bus.name[i]; ++i) name += static_cast<char>(bus.name[i] < 128 ? bus.name[i] : '?');
      std::printf("bus       %s %d \"%s\", %d channels, arrangement 0x%llX\n", dir == 0 ? "in " : "out", b,
                  name.c_str(), bus.channelCount, static_cast<unsigned long long>(arr));
    }
  }
  std::printf("latency   %u samples\n", inst.Processor()->getLatencySamples());
  const std::vector<std::string> programs = inst.ProgramNames();
  for (size_t i = 0; i < programs.size(); ++i) std::printf("preset %zu  \"%s\"\n", i, programs[i].c_str());
}

// IDs past the 16-bit range are four-character codes (Bypass 'Byps' = 0x42797073): shown in hex.
std::string IdText(ParamID id) {
  char b[16];
  std::snprintf(b, sizeof b, id > 0xFFFF ? "0x%08X" : "%u", id);
  return b;
}

// "RMS | EBU R128" for a list, "10 to 3000 ms" for a continuous parameter.
std::string RangeText(PluginInstance& inst, const ParamEntry& p) {
  // A step count of n means n + 1 choices at k / n: with 2 steps the texts are taken at 0, 0.5 and
  // 1. Lists of 64 steps or more fall through to the plain range, as does a step count of 0, which
  // is continuous.
  if (p.stepCount > 0 && p.stepCount < 64) {
    std::string t;
    for (int k = 0; k <= p.stepCount; ++k)
      t += (k ? " | " : "") + inst.ValueText(p.id, static_cast<double>(k) / p.stepCount);
    return t;
  }
  double lo = 0.0, hi = 0.0;
  inst.PlainRange(p.id, &lo, &hi);
  return NumberText(lo) + " to " + NumberText(hi) + (p.units.empty() ? "" : " " + p.units);
}

void PrintParameterInfo(PluginInstance& inst) {
  std::printf("\nParameters (settings are given with --set \"NAME=VALUE\"; read-only outputs are what the plug-in publishes)\n");
  std::printf("%10s  %-22s %-12s %-20s %s\n", "ID", "Name", "Default", "Flags", "Range or choices");
  for (const ParamEntry& p : inst.Params())
    std::printf("%10s  %-22s %-12s %-20s %s\n", IdText(p.id).c_str(), p.title.c_str(),
                inst.ValueText(p.id, p.defaultNormalized).c_str(), FlagText(p.flags).c_str(), RangeText(inst, p).c_str());
  bool any = false;
  // Readouts are matched by parameter name. Those the plug-in lacks, or has as a writable
  // parameter, are passed over, and the heading waits for the first match, so no match means no
  // heading.
  for (const ReadoutName& r : AllReadoutNames()) {
    const ParamEntry* p = inst.FindParam(r.parameter);
    if (!p || !p->IsReadOnly()) continue;
    if (!any) std::printf("\nWhat the outputs are (the published values stop at the ends of the ranges above)\n");
    any = true;
    const std::string label = std::string(r.name) + " (" + r.abbrev + ")";
    std::printf("  %-18s %-38s %s\n", r.parameter, label.c_str(), r.meaning);
  }
}

// One line per reporting frame: the time and every output value reported at that frame.
void PrintOutputs(PluginInstance& inst, int64_t blockStart, double sampleRate) {
  // Groups neighbouring points with equal offsets, so one frame gives one line only if its points
  // lie together. With blockStart 4800 at 48000 Hz, offsets 1200, 1200, 2400 print two lines, at
  // 0.125 s and 0.150 s.
  const std::vector<OutputPoint>& points = inst.LastOutputPoints();
  size_t i = 0;
  while (i < points.size()) {
    const int32_t offset = points[i].offset;
    std::string line;
    char head[48];
    std::snprintf(head, sizeof head, "%10.3f s", static_cast<double>(blockStart + offset) / sampleRate);
    line = head;
    // Advances the outer loop's index. The first point always matches, since offset was read from
    // it, so every outer pass makes progress.
    for (; i < points.size() && points[i].offset == offset; ++i) {
      const ParamEntry* p = inst.FindParamById(points[i].id);
      const std::string name = p ? p->title : "#" + std::to_string(points[i].id);
      line += "  " + name + "=" + inst.ValueText(points[i].id, points[i].value);
      if (p && !p->units.empty()) line += " " + p->units;
    }
    std::printf("%s\n", line.c_str());
  }
}

// Progress on stderr, for signals longer than five seconds. A terminal gets one line rewritten at
// each new percent; a log or pipe gets a line per quarter.
class Progress {
 public:
  Progress(int64_t total, double rate) : mTotal(total), mRate(rate), mShow(total > 5 * rate), mTty(isatty(2)) {}
  void Update(int64_t done) {
    if (!mShow) return;
    const int percent = static_cast<int>(100 * done / std::max<int64_t>(1, mTotal));
    const int step = mTty ? 1 : 25;
    // Prints when the percentage enters a new step. The starting value of -1 makes a terminal show
    // 0%, while with steps of 25 the division gives -1 / 25 = 0, so nothing appears before 25%.
    if (percent / step == mLast / step) return;
    mLast = percent;
    std::fprintf(stderr, mTty ? "\r  %8.1f / %.1f s (%3d%%)" : "  %8.1f / %.1f s (%3d%%)\n",
                 static_cast<double>(done) / mRate, static_cast<double>(mTotal) / mRate, percent);
    std::fflush(stderr);
  }
  void Finish() {
    if (mShow && mTty) std::fprintf(stderr, "\n");
  }

 private:
  int64_t mTotal;
  double mRate;
  bool mShow;
  bool mTty;
  int mLast = -1;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "tolvane-host: %s\n(tolvane-host --help lists the options)\n", error.c_str());
    return kExitUsage;
  }
  if (opt.help) {
    std::printf("%s", UsageText().c_str());
    return kExitOk;
  }
  if (opt.listOptions) {
    std::printf("%s", OptionListText().c_str());
    return kExitOk;
  }

  // Opened before the module is loaded, so bad input ends the run before any plug-in code is run.
  // With --info it stays null, which holds because that path returns before the source is used.
  std::unique_ptr<SignalSource> source;
  if (!opt.info) {
    source = opt.inputFile.empty() ? MakeGenerator(opt.generator) : OpenSoundFile(opt.inputFile, &error);
    if (!source) return Fail(error, kExitInput);
  }

  Vst3Module module;
  if (!module.Load(opt.bundle, &error)) return Fail(error);
  const ClassEntry* cls = module.FirstAudioEffect();
  if (!cls) return Fail("the module holds no class of the category \"Audio Module Class\": " + module.LibraryPath());

  // Declared after the module and before the instance: destruction runs in reverse, so the
  // instance goes first while the host object and the library still exist, on the early returns
  // too.
  HostApplication host;
  int status = kExitOk;
  {
    PluginInstance inst(&host);
    if (!inst.Create(module, *cls, &error)) return Fail(error);
    if (opt.info) {
      PrintInfo(module, *cls, inst);
      PrintParameterInfo(inst);
      return kExitOk;
    }

    const int channels = source->Channels();
    const double rate = source->SampleRate();
    // A refused arrangement is processed anyway, as hosts do; the report says what was measured.
    const bool refused = !inst.SetChannels(channels, channels);

    // The state goes in before the settings are resolved and queued, so --set comes on top of it.
    // An unreadable file ends the run; a state the plug-in refuses is only a warning.
    if (!opt.stateIn.empty()) {
      std::vector<uint8_t> state;
      if (!ReadFile(opt.stateIn, &state, &error)) return Fail(error, kExitUsage);
      if (!inst.SetState(state, &error)) std::fprintf(stderr, "tolvane-host: warning: %s\n", error.c_str());
    }

    std::vector<std::pair<ParamID, double>> changes;
    std::vector<std::string> adjustments;
    // Resolved before Setup, so a bad setting ends with the usage status before any output file is
    // opened; the changes themselves are queued after Setup.
    if (!ResolveChanges(inst, opt, &changes, &error, &adjustments)) return Fail(error, kExitUsage);
    for (const std::string& a : adjustments) std::fprintf(stderr, "tolvane-host: note: %s\n", a.c_str());

    const int block = opt.blockSize;
    if (!inst.Setup(rate, block, opt.use64, &error)) return Fail(error);
    for (const auto& c : changes) inst.QueueChange(c.first, c.second);

    SoundFileSink sink;
    if (!opt.outputFile.empty() && !sink.Open(opt.outputFile, channels, rate, &error)) return Fail(error);
    // Serves both directions: the source fills it, and once the samples are in the channel buffers
    // the output is gathered in it for the sink.
    std::vector<double> interleaved(static_cast<size_t>(block) * static_cast<size_t>(channels));
    std::vector<std::vector<double>> in64(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(block)));
    std::vector<std::vector<double>> out64 = in64;
    std::vector<std::vector<float>> in32(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
    std::vector<std::vector<float>> out32 = in32;
    std::vector<void*> inPtrs(static_cast<size_t>(channels)), outPtrs(static_cast<size_t>(channels));
    // The pointers are taken once for the whole run, so the channel buffers must not be resized
    // after this. With inPlace both lists name the same memory and the plug-in overwrites its
    // input.
    for (int c = 0; c < channels; ++c) {
      const size_t k = static_cast<size_t>(c);
      inPtrs[k] = opt.use64 ? static_cast<void*>(in64[k].data()) : static_cast<void*>(in32[k].data());
      outPtrs[k] = opt.inPlace ? inPtrs[k]
                               : (opt.use64 ? static_cast<void*>(out64[k].data()) : static_cast<void*>(out32[k].data()));
    }

    Progress progress(source->TotalFrames(), rate);
    // Grows only after a block is processed and written, so during a block it is the position of
    // that block's first frame, which PrintOutputs and the failure messages rely on.
    int64_t done = 0;
    // One block: the frames processed, 0 at the end of the signal, -1 after a failure.
    auto processBlock = [&]() -> int {
      const int n = source->Read(interleaved.data(), block);
      if (n <= 0) return 0;
      for (int c = 0; c < channels; ++c) {
        const size_t k = static_cast<size_t>(c);
        for (int f = 0; f < n; ++f) {
          // Frames are interleaved: with 2 channels, frame 3 of channel 1 lies at 3 * 2 + 1 = 7.
          const double x = interleaved[static_cast<size_t>(f * channels + c)];
          if (opt.use64) in64[k][static_cast<size_t>(f)] = x;
          else in32[k][static_cast<size_t>(f)] = static_cast<float>(x);
        }
      }
      // Passes n rather than the block size, because the last block may be shorter and the buffers
      // still hold older samples past n.
      if (!inst.Process(inPtrs.data(), outPtrs.data(), n, opt.playing)) {
        status = Fail("process failed at " + std::to_string(done) + " frames");
        return -1;
      }
      if (opt.every) PrintOutputs(inst, done, rate);
      if (!opt.outputFile.empty()) {
        for (int c = 0; c < channels; ++c) {
          const size_t k = static_cast<size_t>(c);
          for (int f = 0; f < n; ++f)
            interleaved[static_cast<size_t>(f * channels + c)] =
                opt.use64 ? static_cast<double*>(outPtrs[k])[f] : static_cast<float*>(outPtrs[k])[f];
        }
        if (!sink.Write(interleaved.data(), n, &error)) {
          status = Fail(error + " (after " + std::to_string(done) + " frames)");
          return -1;
        }
      }
      done += n;
      progress.Update(done);
      return n;
    };
    if (opt.editor.seconds > 0) {
      // The blocks run on an audio thread in real time while this thread runs the editor.
      std::string editorError;
      // A failure already recorded by processBlock keeps its status and message, and a false
      // result without a message does not count as an error.
      if (!RunEditor(inst, opt.editor, rate, processBlock, &editorError) && !editorError.empty() && status == kExitOk)
        status = Fail(editorError);
    } else {
      while (processBlock() > 0) {}
    }
    progress.Finish();
    inst.Stop();

    if (!opt.stateOut.empty()) {
      std::vector<uint8_t> state;
      // A failed save changes the exit status but does not return, so the report is still printed.
      if (!inst.GetState(&state, &error) || !WriteFile(opt.stateOut, state, &error)) status = Fail(error);
    }
    if (!opt.quiet) {
      const Report report = MakeReport(inst, module, *cls, opt, *source, done, refused);
      const std::string text = opt.json ? ReportJson(report, opt.all) : ReportText(report, opt.all);
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
  return status;
}
