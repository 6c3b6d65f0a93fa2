// tolvane-render: draws the editor offscreen into a PNG file, after running a sound file or a built-in
// signal through a headless plug-in instance. Needs no window system.
//
//   tolvane-render --output FILE.png [--panel rms|ebu] [--input FILE.wav | --signal KIND ...]
//                  [--preset NAME] [--set NAME=VALUE]...
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tolvane.h"
#include "igraphics/IGraphics.h"
#include "igraphics/ITextEntry.h"
#include "lice/lice.h"

namespace
{
// This is the ceiling for --channels, the number of buffers handed to the plug-in per block, and
// the point past which a file's channels are dropped.
constexpr int kMaxChannels = 6;
// No block passed to HostProcess is longer than this, and every sample buffer in Run is sized from
// it.
constexpr int kBlock = 512;

void PrintUsage(FILE* out)
{
  std::fputs(
    "usage: tolvane-render --output FILE.png [options]\n"
    "Runs audio through a headless Tolvane, then writes its editor (616 x 320) to a PNG file.\n"
    "  --output FILE         the PNG file to write (required)\n"
    "  --panel rms|ebu       the panel to show; sets Type (default: from Type, which --set may give)\n"
    "  --input FILE          a sound file (WAV, FLAC...) to run through, up to 6 channels\n"
    "  --signal KIND         without --input: music (default), sine, noise or silence\n"
    "  --seconds S           length of the built-in signal (12)\n"
    "  --level DBFS          peak level of sine and noise (-12); music peaks just over 0 dBFS on channel 1\n"
    "  --freq HZ             frequency of the sine (997)\n"
    "  --channels N          channels of the built-in signal, 1 to 6 (6)\n"
    "  --rate HZ             sample rate of the built-in signal (48000)\n"
    "  --preset NAME         recall a factory preset first\n"
    "  --set NAME=VALUE      a setting by its name, to a plain value or a value name, e.g.\n"
    "                        --set \"RMS Window=1000\" --set \"EBU Channel Config=5.1 Surround\"\n",
    out);
}

// The result is always false, so a caller can report and give up in one return statement, or store
// the result as Run does with its ok flag.
bool Fail(const std::string& message)
{
  std::fprintf(stderr, "tolvane-render: %s\n", message.c_str());
  return false;
}

struct Options
{
  std::string output, input, panel, signal = "music", preset;
  double seconds = 12.0, levelDb = -12.0, freqHz = 997.0, rate = 48000.0;
  int channels = kMaxChannels;
  std::vector<std::string> sets;
};

bool ParseNumber(const std::string& option, const std::string& text, double* pValue)
{
  if (!ParseTextEntryNumber(text.c_str(), pValue)) return Fail(option + ": not a number: \"" + text + "\"");
  return true;
}

// Options are read in pairs, name then value. A repeated option overwrites the earlier one, except
// --set, which accumulates in the order given.
bool ParseOptions(int argc, char** argv, Options* o)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h")
    {
      PrintUsage(stdout);
      std::exit(0);
    }
    // This comes before the name is looked up, so an unknown option in last place is reported as
    // lacking a value.
    if (i + 1 >= argc) return Fail(a + " needs a value (see --help)");
    const std::string v = argv[++i];
    double n = 0.0;
    if (a == "--output") o->output = v;
    else if (a == "--input") o->input = v;
    else if (a == "--panel")
    {
      if (v != "rms" && v != "ebu") return Fail("--panel: rms or ebu, not \"" + v + "\"");
      o->panel = v;
    }
    else if (a == "--signal")
    {
      if (v != "music" && v != "sine" && v != "noise" && v != "silence")
        return Fail("--signal: music, sine, noise or silence, not \"" + v + "\"");
      o->signal = v;
    }
    else if (a == "--seconds") { if (!ParseNumber(a, v, &o->seconds)) return false; }
    else if (a == "--level") { if (!ParseNumber(a, v, &o->levelDb)) return false; }
    else if (a == "--freq") { if (!ParseNumber(a, v, &o->freqHz)) return false; }
    else if (a == "--rate") { if (!ParseNumber(a, v, &o->rate)) return false; }
    else if (a == "--channels")
    {
      if (!ParseNumber(a, v, &n)) return false;
      // The comparison with floor turns away fractions such as 2.5, and also NaN, which passes the
      // two range tests but is unequal to itself.
      if (n < 1 || n > kMaxChannels || n != std::floor(n)) return Fail("--channels: 1 to 6");
      o->channels = static_cast<int>(n);
    }
    else if (a == "--preset") o->preset = v;
    else if (a == "--set") o->sets.push_back(v);
    else return Fail("unknown option " + a + " (see --help)");
  }
  if (o->output.empty()) return Fail("--output FILE.png is required (see --help)");
  // The ranges are checked after the loop because the limit for --freq depends on --rate, which
  // may come later on the command line. Each test is a negated "in range", so NaN fails too. They
  // also apply when --input makes the values irrelevant.
  if (!(o->seconds >= 0.0 && o->seconds <= 3600.0)) return Fail("--seconds: 0 to 3600");
  if (!(o->rate >= 8000.0 && o->rate <= 384000.0)) return Fail("--rate: 8000 to 384000");
  if (!(o->freqHz > 0.0 && o->freqHz < o->rate / 2.0)) return Fail("--freq: above 0 and below half the rate");
  return true;
}

// A setting by name: a value name of an enumerated setting, or a plain number.
bool ApplySetting(Tolvane* plug, const std::string& assignment)
{
  // The split is at the first '=', so a value may contain that character but a setting name can't.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return Fail("--set: NAME=VALUE, not \"" + assignment + "\"");
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  for (int idx = 0; idx < plug->NParams(); ++idx)
  {
    IParam* param = plug->GetParam(idx);
    if (name != param->GetNameForHost()) continue;
    if (param->IsOutput()) return Fail("--set: \"" + name + "\" is an output, not a setting");
    double plain = 0.0;
    // Value names are tried before numbers, so a text that is both is taken as the name.
    if (!param->MapDisplayText(value.c_str(), &plain) && !ParseTextEntryNumber(value.c_str(), &plain))
      return Fail("--set: \"" + value + "\" is neither a number nor a value of \"" + name + "\"");
    plug->HostSetParam(idx, param->ToNormalizedParam(plain));
    return true;
  }
  return Fail("--set: no setting named \"" + name + "\"");
}

// The built-in signals. "music": per channel a chord of three partials under a slow swell, with
// bursts of noise, each channel a few dB below the one before; channel 1 has two short peaks just
// over full scale so that its clip light shows.
class Signal
{
public:
  // Only a reference to the options is kept, so they must outlive this object. The level becomes a
  // linear factor: -12 dB gives 10^(-0.6), about 0.25.
  explicit Signal(const Options& o) : mO(o), mAmp(std::pow(10.0, o.levelDb / 20.0)) {}
  double Sample(long n, int ch)
  {
    const double t = static_cast<double>(n) / mO.rate;
    const double twoPi = 6.283185307179586;
    if (mO.signal == "silence") return 0.0;
    if (mO.signal == "sine") return mAmp * std::sin(twoPi * mO.freqHz * t);
    if (mO.signal == "noise") return mAmp * Noise();
    // Each channel is 4 dB down on the last: factor 1 for ch 0, about 0.63 for ch 1 and 0.1 for ch
    // 5.
    const double gain = std::pow(10.0, -4.0 * ch / 20.0);
    // The swell moves between 0.1 and 1.0, about once every 4.3 seconds, with a different phase
    // per channel.
    const double swell = 0.55 + 0.45 * std::sin(twoPi * 0.23 * t + ch);
    const double chord = 0.5 * std::sin(twoPi * 220.0 * t) + 0.3 * std::sin(twoPi * 277.2 * t + ch) +
                         0.2 * std::sin(twoPi * 329.6 * t + 2.0 * ch);
    // A burst lasts 0.12 s in every 1.5 s. The offset staggers the channels: ch 0 starts at 0 s,
    // ch 1 at 1.13 s. Noise() advances only during a burst.
    const double burst = std::fmod(t + 0.37 * ch, 1.5) < 0.12 ? 0.25 * Noise() : 0.0;
    // Chord and burst together reach at most 1.25, so the factor 0.8 keeps this part within full
    // scale.
    double x = gain * swell * (chord + burst) * 0.8;
    // Each peak covers about 1 ms and flips sign on every sample. 1.05 is about +0.4 dBFS. A
    // signal shorter than 3 seconds contains neither peak.
    if (ch == 0 && (std::fabs(t - 3.0) < 0.0005 || std::fabs(t - 7.5) < 0.0005)) x = (n % 2 ? 1.05 : -1.05);
    return x;
  }

private:
  // A 32-bit xorshift generator, scaled to between -1 and 1. The state must never be zero, since
  // it would then stay zero. The fixed seed repeats the same sequence on every run, but all
  // channels draw from one state, so the order of calls to Sample decides which channel gets which
  // value.
  double Noise()
  {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return static_cast<double>(mState) / 2147483648.0 - 1.0;
  }
  const Options& mO;
  double mAmp;
  uint32_t mState = 1;
};

// One block of interleaved frames of `channels` (at most six) channels; the others get silence.
void RunBlock(Tolvane* plug, int channels, long frames, const std::vector<double>& interleaved,
              std::vector<double> (&in)[kMaxChannels], std::vector<double> (&out)[kMaxChannels])
{
  // Each buffer must hold at least `frames` values. In stereo, frame 10 of channel 1 is read from
  // index 10 * 2 + 1 = 21.
  double* inPtr[kMaxChannels];
  double* outPtr[kMaxChannels];
  for (int k = 0; k < kMaxChannels; ++k)
  {
    for (long f = 0; f < frames; ++f)
      in[k][static_cast<size_t>(f)] = k < channels ? interleaved[static_cast<size_t>(f * channels + k)] : 0.0;
    inPtr[k] = in[k].data();
    outPtr[k] = out[k].data();
  }
  plug->HostProcess(inPtr, outPtr, static_cast<int>(frames));
}

bool Run(const Options& o)
{
  Tolvane plug{IPlugInstanceInfo()};
  // Stays null for the built-in signal; the loop below picks its source by this.
  SNDFILE* file = nullptr;
  SF_INFO info{};
  int channels = o.channels;
  double rate = o.rate;
  // The longest case, 3600 s at 384000 Hz, is 1382400000 frames and still fits a 32-bit long.
  long total = std::lround(o.seconds * o.rate);
  if (!o.input.empty())
  {
    file = sf_open(o.input.c_str(), SFM_READ, &info);
    if (!file) return Fail("cannot read " + o.input + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1)
    {
      sf_close(file);
      return Fail(o.input + ": no channels or no sample rate");
    }
    channels = info.channels;
    rate = info.samplerate;
    total = static_cast<long>(info.frames);
  }

  plug.HostSetSampleRate(rate);
  plug.HostSetBlockSize(kBlock);
  plug.HostReset();
  // From here a failure clears this flag instead of returning, so that the sound file is still
  // closed. Preset, --set and --panel are applied in that order, each able to override the one
  // before, and the first failure skips the rest.
  bool ok = true;
  if (!o.preset.empty() && !plug.RestorePreset(o.preset.c_str())) ok = Fail("no preset named \"" + o.preset + "\"");
  for (const std::string& s : o.sets) ok = ok && ApplySetting(&plug, s);
  if (ok && !o.panel.empty()) plug.HostSetParam(kType, o.panel == "ebu" ? 1.0 : 0.0);

  std::vector<double> in[kMaxChannels], out[kMaxChannels];
  for (int k = 0; k < kMaxChannels; ++k)
  {
    in[k].assign(kBlock, 0.0);
    out[k].assign(kBlock, 0.0);
  }
  // Files with more channels than the plug-in has: the first six are measured.
  std::vector<double> frames(static_cast<size_t>(kBlock) * static_cast<size_t>(channels));
  // Frames are repacked to this width before RunBlock. In an 8-channel file, frame 2 of channel 3
  // moves from index 19 to index 15.
  const int used = std::min(channels, kMaxChannels);
  std::vector<double> firstSix(static_cast<size_t>(kBlock) * static_cast<size_t>(used));
  Signal signal(o);
  long done = 0;
  while (ok && done < total)
  {
    // The last block may be short: 1000 frames run as 512 and then 488.
    long n = std::min<long>(kBlock, total - done);
    if (file)
    {
      // The count actually read replaces the one asked for, and a file that ends early stops the
      // loop.
      n = static_cast<long>(sf_readf_double(file, frames.data(), n));
      if (n <= 0) break;
    }
    else
    {
      // done + f counts from the start of the signal, so the waves run on smoothly across block
      // borders.
      for (long f = 0; f < n; ++f)
        for (int k = 0; k < channels; ++k)
          frames[static_cast<size_t>(f * channels + k)] = signal.Sample(done + f, k);
    }
    for (long f = 0; f < n; ++f)
      for (int k = 0; k < used; ++k) firstSix[static_cast<size_t>(f * used + k)] = frames[static_cast<size_t>(f * channels + k)];
    RunBlock(&plug, used, n, firstSix, in, out);
    done += n;
  }
  if (file) sf_close(file);
  if (!ok) return false;

  // No window drives the editor here, so everything is marked dirty and one timer tick is made by
  // hand before the bitmap is saved.
  IGraphics* gui = plug.GetGUI();
  gui->SetAllControlsDirty();
  gui->OnTimerTick(nullptr);
  if (!LICE_WritePNG(o.output.c_str(), *gui->GetDrawBitmap())) return Fail("cannot write " + o.output);
  // The time printed comes from the frames really processed, not from the length requested.
  std::printf("%s: %s panel after %.2f s of %s\n", o.output.c_str(),
              plug.GetParam(kType)->Int() == 1 ? "EBU R128" : "RMS", static_cast<double>(done) / rate,
              o.input.empty() ? o.signal.c_str() : o.input.c_str());
  return true;
}
}  // namespace

// Exit status is 2 for a bad command line, 1 for a failed run, and 0 for success or --help.
int main(int argc, char** argv)
{
  Options o;
  if (!ParseOptions(argc, argv, &o)) return 2;
  return Run(o) ? 0 : 1;
}
