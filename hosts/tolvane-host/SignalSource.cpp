/*
 * Supplies audio as interleaved doubles through one pull interface, from a sound file read by
 * libsndfile or from a synthesised signal of fixed length, and writes processed audio to a float
 * WAV. A caller gets a source from one of the two factory functions and calls Read until it
 * returns 0. Each source keeps its own position with no rewind, so a second pass needs a new
 * source. The sink must be opened before its first Write, and its destructor closes the file.
 */
#include "SignalSource.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>

namespace tolvane_host {

namespace {

class SoundFileSource : public SignalSource {
 public:
  // Takes ownership of the open handle. OpenSoundFile closes it itself only when it rejects the
  // file before building this object.
  SoundFileSource(SNDFILE* file, const SF_INFO& info) : mFile(file), mInfo(info) {}
  ~SoundFileSource() override { sf_close(mFile); }
  int Channels() const override { return mInfo.channels; }
  double SampleRate() const override { return mInfo.samplerate; }
  int64_t TotalFrames() const override { return mInfo.frames; }
  int Read(double* interleaved, int frames) override {
    return static_cast<int>(sf_readf_double(mFile, interleaved, frames));
  }

 private:
  SNDFILE* mFile;
  SF_INFO mInfo;
};

class Generator : public SignalSource {
 public:
  // Ten seconds at 48000 Hz give 480000 frames, and -20 dBFS gives an amplitude of 0.1. A zero
  // seed becomes 1 because xorshift can never leave the all-zero state.
  explicit Generator(const GeneratorSettings& s)
      : mS(s),
        mTotal(static_cast<int64_t>(std::llround(s.seconds * s.sampleRate))),
        mAmplitude(std::pow(10.0, s.levelDbfs / 20.0)),
        mState(s.seed ? s.seed : 1) {}
  int Channels() const override { return mS.channels; }
  double SampleRate() const override { return mS.sampleRate; }
  int64_t TotalFrames() const override { return mTotal; }
  int Read(double* out, int frames) override {
    const int64_t left = mTotal - mPos;
    const int n = static_cast<int>(left < frames ? left : frames);
    const double twoPi = 6.283185307179586;
    for (int f = 0; f < n; ++f, ++mPos) {
      double v = 0.0;
      if (mS.kind == GeneratorSettings::kSine) {
        // The phase comes from the absolute position, so the sine runs on unbroken across Read
        // calls and rounding errors do not add up.
        v = mAmplitude * std::sin(twoPi * mS.frequencyHz * static_cast<double>(mPos) / mS.sampleRate);
      }
      for (int c = 0; c < mS.channels; ++c) {
        double x = v;
        // Drawn for silenced channels too, so changing the mask does not alter the noise on the
        // others.
        if (mS.kind == GeneratorSettings::kNoise) x = mAmplitude * NextUniform();
        // The bound comes before the shift because shifting a 64-bit value by 64 or more is
        // undefined.
        const bool active = c < 64 && ((mS.activeMask >> c) & 1u);
        out[f * mS.channels + c] = active ? x : 0.0;
      }
    }
    return n;
  }

 private:
  // xorshift32 mapped to [-1, 1).
  double NextUniform() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return static_cast<double>(mState) / 2147483648.0 - 1.0;
  }

  GeneratorSettings mS;
  int64_t mTotal;
  int64_t mPos = 0;
  double mAmplitude;
  uint32_t mState;
};

}  // namespace

std::unique_ptr<SignalSource> OpenSoundFile(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = "no such file: " + path;
    return nullptr;
  }
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // With no handle to ask, a null argument fetches the reason for the failed open.
    if (error) *error = "cannot read " + path + " as a sound file: " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    if (error) *error = "cannot read " + path + ": no channels or no sample rate";
    return nullptr;
  }
  return std::make_unique<SoundFileSource>(file, info);
}

std::unique_ptr<SignalSource> MakeGenerator(const GeneratorSettings& settings) {
  return std::make_unique<Generator>(settings);
}

SoundFileSink::~SoundFileSink() {
  if (mFile) sf_close(static_cast<SNDFILE*>(mFile));
}

bool SoundFileSink::Open(const std::string& path, int channels, double sampleRate, std::string* error) {
  SF_INFO info = {};
  info.channels = channels;
  info.samplerate = static_cast<int>(std::lround(sampleRate));
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  mFile = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!mFile) {
    if (error) *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  mPath = path;
  return true;
}

bool SoundFileSink::Write(const double* interleaved, int frames, std::string* error) {
  if (!mFile) {
    if (error) *error = "cannot write: no sound file open";
    return false;
  }
  SNDFILE* file = static_cast<SNDFILE*>(mFile);
  const sf_count_t written = sf_writef_double(file, interleaved, frames);
  if (written != frames) {
    if (error) *error = "cannot write " + mPath + ": " + sf_strerror(file);
    return false;
  }
  return true;
}

}  // namespace tolvane_host
