// tolvane-host: a command-line VST 3 host. Loads a bundle, runs a sound file or a generated signal
// through its first audio effect in blocks, and reports the parameters (and, with --every, the
// output parameters as the plug-in publishes them).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HostApplication.h"
#include "Module.h"
#include "Options.h"
#include "PluginInstance.h"
#include "SignalSource.h"

using namespace tolvane_host;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParameterInfo;

namespace {

// Returns 1 so that a caller can print and leave with one return statement; command-line errors
// exit with 2 instead.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tolvane-host: %s\n", message.c_str());
  return 1;
}

// Gives 32 hex digits in memory order. The cast keeps a byte such as 0x80 from being sign-extended
// to FFFFFF80, which the three-byte buffer would cut to FF.
std::string CidText(const Steinberg::TUID cid) {
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(cid[i]));
    s += b;
  }
  return s;
}

std::string FlagText(int32_t flags) {
  std::string s;
  auto add = [&](const char* t) { s += s.empty() ? t : std::string(",") + t; };
  if (flags & ParameterInfo::kCanAutomate) add("auto");
  if (flags & ParameterInfo::kIsReadOnly) add("read-only");
  if (flags & ParameterInfo::kIsList) add("list");
  if (flags & ParameterInfo::kIsHidden) add("hidden");
  if (flags & ParameterInfo::kIsBypass) add("bypass");
  if (flags & ParameterInfo::kIsProgramChange) add("program");
  return s;
}

// Both pointers must be non-null. An empty file counts as success and gives an empty vector.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // This one test also covers a failed open, since writing to a stream that never opened sets its
  // failure flags.
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Calls straight through the component and processor pointers, so it needs an instance whose
// Create succeeded.
void PrintInfo(const Vst3Module& module, const ClassEntry& cls, PluginInstance& inst) {
  const Steinberg::PFactoryInfo& fi = module.FactoryInfo();
  std::printf("module    %s\n", module.LibraryPath().c_str());
  // The precisions match the sizes of the fixed arrays in PFactoryInfo, so a field filled to its
  // end without a terminator is not read past.
  std::printf("factory   vendor \"%.64s\", url \"%.256s\", email \"%.128s\", flags %d\n", fi.vendor, fi.url,
              fi.email, fi.flags);
  for (const ClassEntry& e : module.Classes())
    std::printf("class %d   %s \"%s\" category \"%s\" sub-categories \"%s\" version \"%s\" vendor \"%s\" flags %u\n",
                e.index, CidText(e.cid).c_str(), e.name.c_str(), e.category.c_str(), e.subCategories.c_str(),
                e.version.c_str(), e.vendor.c_str(), e.classFlags);
  std::printf("instance  class \"%s\", %s\n", cls.name.c_str(),
              inst.IsSingleObject() ? "component and controller in one object" : "separate edit controller");
  // VST 3 numbers the bus directions 0 for input and 1 for output, which lets the loop counter
  // serve as the direction.
  for (int dir = 0; dir < 2; ++dir) {
    const int n = inst.Component()->getBusCount(Steinberg::Vst::kAudio, dir);
    for (int b = 0; b < n; ++b) {
      Steinberg::Vst::BusInfo bus = {};
      inst.Component()->getBusInfo(Steinberg::Vst::kAudio, dir, b, bus);
      Steinberg::Vst::SpeakerArrangement arr = 0;
      inst.Processor()->getBusArrangement(dir, b, arr);
      std::string name;
      // The name holds at most 128 UTF-16 units; those outside ASCII are shown as question marks.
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
  // 65535 prints as a decimal number and 65536 as 0x00010000.
  std::snprintf(b, sizeof b, id > 0xFFFF ? "0x%08X" : "%u", id);
  return b;
}

void PrintTable(PluginInstance& inst) {
  std::printf("%10s  %-22s %12s  %-12s %-6s %s\n", "ID", "Name", "Value", "Text", "Unit", "Flags");
  for (const ParamEntry& p : inst.Params()) {
    // The value and text columns are both derived from this one reading, so they describe the same
    // moment.
    const double n = inst.NormalizedValue(p.id);
    std::printf("%10s  %-22s %12.6g  %-12s %-6s %s\n", IdText(p.id).c_str(), p.title.c_str(),
                inst.PlainValue(p.id, n), inst.ValueText(p.id, n).c_str(), p.units.c_str(),
                FlagText(p.flags).c_str());
  }
}

// One line per reporting frame: the time and every output value reported at that frame.
void PrintOutputs(PluginInstance& inst, int64_t blockStart, double sampleRate) {
  const std::vector<OutputPoint>& points = inst.LastOutputPoints();
  size_t i = 0;
  while (i < points.size()) {
    // A line gathers neighbouring points with this offset, so having one line per frame relies on
    // the list being ordered by offset. The inner loop takes at least the point the offset came
    // from, so the outer loop advances.
    const int32_t offset = points[i].offset;
    std::string line;
    char head[48];
    // A block starting at frame 48000 with a point at offset 480 shows 1.010 s at 48000 Hz.
    std::snprintf(head, sizeof head, "%10.3f s", static_cast<double>(blockStart + offset) / sampleRate);
    line = head;
    for (; i < points.size() && points[i].offset == offset; ++i) {
      const ParamEntry* p = inst.FindParamById(points[i].id);
      // An ID that is not in the parameter list is still reported, by number.
      const std::string name = p ? p->title : "#" + std::to_string(points[i].id);
      line += "  " + name + "=" + inst.ValueText(points[i].id, points[i].value);
      if (p && !p->units.empty()) line += " " + p->units;
    }
    std::printf("%s\n", line.c_str());
  }
}

// Reports progress on stderr, which keeps stdout for results, and only for signals longer than
// five seconds. A terminal gets one line that is rewritten; a redirected stream gets separate
// lines.
class Progress {
 public:
  Progress(int64_t total, double rate) : mTotal(total), mRate(rate), mShow(total > 5 * rate), mTty(isatty(2)) {}
  void Update(int64_t done) {
    if (!mShow) return;
    const int percent = static_cast<int>(100 * done / std::max<int64_t>(1, mTotal));
    const int step = mTty ? 1 : 25;
    // Integer division puts the percentage into buckets, and a line appears only when the bucket
    // changes. With a step of 25, going from 24 to 25 prints, while 25 to 49 stays silent. The
    // initial -1 falls into bucket 0 there, so nothing is printed below 25%; with a step of 1 it
    // makes 0% print.
    if (percent / step == mLast / step) return;
    mLast = percent;
    std::fprintf(stderr, mTty ? "\r  %8.1f / %.1f s (%3d%%)" : "  %8.1f / %.1f s (%3d%%)\n",
                 static_cast<double>(done) / mRate, static_cast<double>(mTotal) / mRate, percent);
    std::fflush(stderr);
  }
  void Finish() {
    // The rewritten terminal line has no newline of its own, so later output would otherwise
    // continue on it.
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
    std::fprintf(stderr, "tolvane-host: %s\n\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (opt.help) {
    std::printf("%s", UsageText());
    return 0;
  }

  std::unique_ptr<SignalSource> source;
  // The info mode needs no audio and returns before the source is used, so the pointer may stay
  // null there. Otherwise the source is opened before the module, and a missing input file is
  // reported without loading the plug-in.
  if (!opt.info) {
    source = opt.inputFile.empty() ? MakeGenerator(opt.generator) : OpenSoundFile(opt.inputFile, &error);
    if (!source) return Fail(error);
  }

  Vst3Module module;
  if (!module.Load(opt.bundle, &error)) return Fail(error);
  const ClassEntry* cls = module.FirstAudioEffect();
  if (!cls) return Fail("the module holds no class of the category \"Audio Module Class\": " + module.LibraryPath());

  HostApplication host;
  // Failures inside the processing loop set this and break, so stopping, saving the state and
  // printing the table still take place. Failures during preparation return at once.
  int status = 0;
  {
    // Declared after the module and the host, so it is destroyed before both, on early returns
    // too. It keeps a pointer to the host, and the plug-in's code lives in the module.
    PluginInstance inst(&host);
    if (!inst.Create(module, *cls, &error)) return Fail(error);
    if (opt.info) {
      PrintInfo(module, *cls, inst);
      PrintTable(inst);
      return 0;
    }

    const int channels = source->Channels();
    const double rate = source->SampleRate();
    // The same count is proposed for input and output because the loop below shares one set of
    // channel indices between them.
    if (!inst.SetChannels(channels, channels))
      std::fprintf(stderr, "tolvane-host: warning: the plug-in refused %d in / %d out; processing anyway\n",
                   channels, channels);

    // The state goes in before Setup, as the lifecycle of PluginInstance asks. An unreadable file
    // ends the run, but a state the plug-in does not accept only gives a warning.
    if (!opt.stateIn.empty()) {
      std::vector<uint8_t> state;
      if (!ReadFile(opt.stateIn, &state, &error)) return Fail(error);
      if (!inst.SetState(state, &error)) std::fprintf(stderr, "tolvane-host: warning: %s\n", error.c_str());
    }

    // Resolve every change before touching the audio, so a typo fails fast.
    std::vector<std::pair<ParamID, double>> changes;
    // The preset is put first in the list, so individually set parameters are queued after it.
    if (!opt.preset.empty()) {
      const ParamEntry* pc = inst.ProgramChangeParam();
      const std::vector<std::string> names = inst.ProgramNames();
      // The match is exact, including case; on a miss the message lists the names to choose from.
      auto it = std::find(names.begin(), names.end(), opt.preset);
      if (!pc || it == names.end()) {
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
        return Fail("unknown preset \"" + opt.preset + "\"" + (list.empty() ? "; the plug-in has none" : "; presets: " + list));
      }
      const int index = static_cast<int>(it - names.begin());
      // Maps the index to a normalized step: with five programs and a step count of 4, index 2
      // becomes 0.5. A step count of 0 would divide by zero, so it gives 0.0.
      changes.emplace_back(pc->id, pc->stepCount > 0 ? static_cast<double>(index) / pc->stepCount : 0.0);
    }
    for (const auto& set : opt.sets) {
      const ParamEntry* p = inst.FindParam(set.first);
      if (!p) {
        std::string list;
        for (const ParamEntry& e : inst.Params()) list += (list.empty() ? "\"" : ", \"") + e.title + "\"";
        return Fail("unknown parameter \"" + set.first + "\"; parameters: " + list);
      }
      double n = 0.0;
      if (!inst.ParseValue(*p, set.second, &n, &error)) return Fail(error);
      changes.emplace_back(p->id, n);
    }

    const int block = opt.blockSize;
    // The block size given here is also the most frames the loop reads at once, so no Process call
    // exceeds it.
    if (!inst.Setup(rate, block, opt.use64, &error)) return Fail(error);
    // Queued before the first Process call, so the changes belong to the first block.
    for (const auto& c : changes) inst.QueueChange(c.first, c.second);

    SoundFileSink sink;
    // Opening for writing truncates an existing file, so this waits until the options, the state
    // file and the set-up have passed.
    if (!opt.outputFile.empty() && !sink.Open(opt.outputFile, channels, rate, &error)) return Fail(error);

    // Serves twice per block: for the samples read, and then for the processed samples on their
    // way to the sink.
    std::vector<double> interleaved(static_cast<size_t>(block) * static_cast<size_t>(channels));
    std::vector<std::vector<double>> in64(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(block)));
    std::vector<std::vector<double>> out64 = in64;
    std::vector<std::vector<float>> in32(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
    std::vector<std::vector<float>> out32 = in32;
    std::vector<void*> inPtrs(static_cast<size_t>(channels)), outPtrs(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      const size_t k = static_cast<size_t>(c);
      inPtrs[k] = opt.use64 ? static_cast<void*>(in64[k].data()) : static_cast<void*>(in32[k].data());
      // For in-place processing the output pointers are the input ones, so the plug-in overwrites
      // its own input. The choice of sample width must match the one given to Setup, because the
      // void pointers carry no type.
      outPtrs[k] = opt.inPlace ? inPtrs[k]
                               : (opt.use64 ? static_cast<void*>(out64[k].data()) : static_cast<void*>(out32[k].data()));
    }

    Progress progress(source->TotalFrames(), rate);
    int64_t done = 0;
    for (;;) {
      // The last block may be shorter. Samples beyond n are left over from the block before, so
      // everything below works with n rather than the block size.
      const int n = source->Read(interleaved.data(), block);
      if (n <= 0) break;
      for (int c = 0; c < channels; ++c) {
        const size_t k = static_cast<size_t>(c);
        for (int f = 0; f < n; ++f) {
          // Splits frames into channels: in stereo, frame 3 of channel 1 is at index 7.
          const double x = interleaved[static_cast<size_t>(f * channels + c)];
          if (opt.use64) in64[k][static_cast<size_t>(f)] = x;
          else in32[k][static_cast<size_t>(f)] = static_cast<float>(x);
        }
      }
      if (!inst.Process(inPtrs.data(), outPtrs.data(), n, opt.playing)) {
        // The count does not include the failed block, so the message gives the frames finished
        // before it.
        status = Fail("process failed at " + std::to_string(done) + " frames");
        break;
      }
      // Must come before done is advanced, because the reported offsets count from the start of
      // this block.
      if (opt.every) PrintOutputs(inst, done, rate);
      if (!opt.outputFile.empty()) {
        // The input samples were already copied to the channel buffers, so the interleaved buffer
        // can be overwritten.
        for (int c = 0; c < channels; ++c) {
          const size_t k = static_cast<size_t>(c);
          for (int f = 0; f < n; ++f)
            interleaved[static_cast<size_t>(f * channels + c)] =
                opt.use64 ? static_cast<double*>(outPtrs[k])[f] : static_cast<float*>(outPtrs[k])[f];
        }
        if (!sink.Write(interleaved.data(), n, &error)) {
          status = Fail(error + " (after " + std::to_string(done) + " frames)");
          break;
        }
      }
      done += n;
      progress.Update(done);
    }
    progress.Finish();
    // Reached after an early break as well as at the end of the input.
    inst.Stop();

    if (!opt.stateOut.empty()) {
      std::vector<uint8_t> state;
      // GetState must succeed before the file is opened, so a plug-in failure leaves an existing
      // state file as it was.
      if (!inst.GetState(&state, &error) || !WriteFile(opt.stateOut, state, &error)) status = Fail(error);
    }
    if (!opt.quiet) {
      std::printf("%lld frames at %.0f Hz, %d channels, blocks of %d, %d-bit, transport %s\n",
                  static_cast<long long>(done), rate, channels, block, opt.use64 ? 64 : 32,
                  opt.playing ? "playing" : "stopped");
      // Shows the values after processing, including whatever the queued changes and the loaded
      // state led to.
      PrintTable(inst);
    }
  }
  return status;
}
