// Audio for tolvane-host: a WAV file (on Linux any file libsndfile reads), or a generated signal, read as
// interleaved double frames; and an optional WAV sink for the processed audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvane_host {

// What a source plays, for the report: a file's container and sample format, or the generated signal.
struct SourceDescription {
  bool generated = false;
  std::string path;          // the file as given
  std::string container;     // "WAV", "FLAC", ...
  std::string sampleFormat;  // "24-bit integer", "32-bit float", ...
};

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  virtual int Channels() const = 0;
  virtual double SampleRate() const = 0;
  virtual int64_t TotalFrames() const = 0;
  // Fills up to `frames` interleaved frames; returns how many were read (0 at the end).
  virtual int Read(double* interleaved, int frames) = 0;
  virtual SourceDescription Describe() const = 0;
};

// Opens a sound file; null with a reason in error when it is missing, a directory, unreadable or in
// no format libsndfile reads.
std::unique_ptr<SignalSource> OpenSoundFile(const std::string& path, std::string* error);

struct GeneratorSettings {
  enum Kind { kSine, kNoise, kSilence } kind = kSine;
  double frequencyHz = 1000.0;
  double levelDbfs = -20.0;  // peak level of the sine, or of the uniform white noise
  double seconds = 10.0;
  double sampleRate = 48000.0;
  int channels = 2;
  uint64_t activeMask = ~uint64_t(0);  // bit c set: channel c carries the signal, else silence
  uint32_t seed = 1;
};

std::unique_ptr<SignalSource> MakeGenerator(const GeneratorSettings& settings);

class SoundFileSink {
 public:
  ~SoundFileSink();
  bool Open(const std::string& path, int channels, double sampleRate, std::string* error);
  // False with a reason in error when not every frame was written (a full disk, a size limit).
  bool Write(const double* interleaved, int frames, std::string* error);

 private:
  void* mFile = nullptr;
  std::string mPath;
  int mChannels = 0;
};

}  // namespace tolvane_host
