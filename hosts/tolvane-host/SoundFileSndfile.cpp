// The sound files of the Linux host, through libsndfile.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "SignalSource.h"

namespace tolvane_host {

namespace {

// Only the container bits are compared, so the sample format and byte order packed into the same
// integer do not matter.
std::string ContainerName(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: return "WAV";
    case SF_FORMAT_WAVEX: return "WAV (extensible)";
    case SF_FORMAT_RF64: return "RF64";
    case SF_FORMAT_W64: return "Wave64";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_CAF: return "CAF";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_OGG: return "Ogg";
    case SF_FORMAT_AU: return "AU";
    case SF_FORMAT_RAW: return "raw";
    case SF_FORMAT_MPEG: return "MPEG";
    default: break;
  }
  SF_FORMAT_INFO info = {};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.name) return info.name;
  return "unknown container";
}

// Only the sample format bits are compared: 24-bit samples give the same text in a WAV and in a
// FLAC file.
std::string SampleFormatName(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return "8-bit integer";
    case SF_FORMAT_PCM_U8: return "8-bit unsigned integer";
    case SF_FORMAT_PCM_16: return "16-bit integer";
    case SF_FORMAT_PCM_24: return "24-bit integer";
    case SF_FORMAT_PCM_32: return "32-bit integer";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    case SF_FORMAT_ULAW: return "u-law";
    case SF_FORMAT_ALAW: return "A-law";
    case SF_FORMAT_VORBIS: return "Vorbis";
    case SF_FORMAT_OPUS: return "Opus";
    case SF_FORMAT_MPEG_LAYER_III: return "MP3";
    default: break;
  }
  SF_FORMAT_INFO info = {};
  info.format = format & SF_FORMAT_SUBMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info) == 0 && info.name) return info.name;
  return "unknown sample format";
}

// Owns both the libsndfile handle and the descriptor beneath it, from construction to destruction.
class SoundFileSource : public SignalSource {
 public:
  SoundFileSource(int fd, SNDFILE* file, const SF_INFO& info, std::string path)
      : mFd(fd), mFile(file), mInfo(info), mPath(std::move(path)) {}
  // The handle goes first because it works on the descriptor. It was opened with SF_FALSE, so
  // sf_close leaves the descriptor open and it needs its own close.
  ~SoundFileSource() override {
    sf_close(mFile);
    close(mFd);
  }
  int Channels() const override { return mInfo.channels; }
  double SampleRate() const override { return mInfo.samplerate; }
  int64_t TotalFrames() const override { return mInfo.frames; }
  // Counts frames, not samples: a result of 512 in stereo means 1024 doubles written, so the
  // buffer must hold frames times channels. Near the end the count falls short, then it is 0.
  int Read(double* interleaved, int frames) override {
    return static_cast<int>(sf_readf_double(mFile, interleaved, frames));
  }
  SourceDescription Describe() const override {
    SourceDescription d;
    d.path = mPath;
    d.container = ContainerName(mInfo.format);
    d.sampleFormat = SampleFormatName(mInfo.format);
    return d;
  }

 private:
  int mFd;
  SNDFILE* mFile;
  SF_INFO mInfo;
  std::string mPath;
};

}  // namespace

// The checks run from the path to the content, so that the message names the first cause found.
// Each failure after the descriptor is opened has to close it; success passes it to the source.
std::unique_ptr<SignalSource> OpenSoundFile(const std::string& path, std::string* error) {
  // Gives back nullptr so that a failure is one return statement; error itself may be null.
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return nullptr;
  };
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail("no such file: " + path);
    return fail("cannot open " + path + ": " + std::strerror(errno));
  }
  // Has to be caught here, since on Linux a directory can be opened read-only without an error.
  if (S_ISDIR(st.st_mode)) return fail(path + " is a directory, not a sound file");
  // Restricted to regular files because a pipe or a device can report size 0 and still deliver
  // data.
  if (S_ISREG(st.st_mode) && st.st_size == 0) return fail(path + " is empty (0 bytes), not a sound file");
  // Opened here rather than by libsndfile, whose message for a refused open names no cause.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
  // Zeroed because libsndfile wants format to be 0 when it is to detect the format itself.
  SF_INFO info = {};
  // The descriptor stays ours: libsndfile closes it on some failures and not on others.
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (!file) {
    // With no handle to ask, a null argument fetches the error of the failed open. Code and text
    // are saved before anything else is called.
    const int code = sf_error(nullptr);
    const std::string why = sf_strerror(nullptr);
    close(fd);
    if (code == SF_ERR_UNRECOGNISED_FORMAT)
      return fail(path + " is not a sound file in a format tolvane-host reads (WAV, FLAC, AIFF, Ogg and the "
                         "other formats of libsndfile): " + why);
    if (code == SF_ERR_UNSUPPORTED_ENCODING)
      return fail(path + " is a sound file in an encoding tolvane-host cannot decode: " + why);
    return fail(path + " cannot be read as a sound file (damaged, cut short, or a variant libsndfile does not "
                       "decode): " + why);
  }
  // Guarantees at least one channel and a positive rate for every source returned, which code
  // dividing by either relies on.
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    close(fd);
    return fail(path + " is a damaged sound file: it gives no channels or no sample rate");
  }
  return std::make_unique<SoundFileSource>(fd, file, info, path);
}

// Closing also brings the lengths in the WAV header up to date, so the file is complete only after
// this. A sink that never opened has nothing to close.
SoundFileSink::~SoundFileSink() {
  if (mFile) sf_close(static_cast<SNDFILE*>(mFile));
}

// SF_INFO holds a whole-number rate, so the given one is rounded: 44099.6 becomes 44100. The path
// is kept for the messages of Write.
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

// libsndfile narrows the doubles to 32-bit float, so samples beyond 1.0 are stored as they are,
// not clipped. Fewer frames written than asked counts as failure, though some may already be in
// the file.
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
