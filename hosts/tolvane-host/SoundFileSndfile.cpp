// The sound files of the Linux host, through libsndfile.
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>

#include "SignalSource.h"

namespace tolvane_host {

namespace {

class SoundFileSource : public SignalSource {
 public:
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
