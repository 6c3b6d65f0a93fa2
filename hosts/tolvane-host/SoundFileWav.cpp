// The sound files of the Windows host, which has no libsndfile: RIFF WAVE read and written here.
// Reading gives the same doubles as libsndfile's sf_readf_double: integer samples are scaled by a
// power of two (8-bit: 1/128, 16-bit: 1/32768, 24-bit: 1/8388608, 32-bit: 1/2147483648), floats are
// widened as they are. Written files are 32-bit float, as on Linux.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SignalSource.h"

namespace tolvane_host {

namespace {

// Format tags of the "fmt " chunk. The extensible tag only wraps one of the other two and is
// resolved while opening.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, so neither host byte order nor alignment matters: 44 AC 00 00 in hex gives
// 44100. The top byte is widened first because shifting it by 24 as an int could reach the sign
// bit.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Lowest byte first: 36 is appended as 24 00 00 00 in hex.
void PutLe32(std::vector<unsigned char>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutLe16(std::vector<unsigned char>* out, uint16_t v) {
  out->push_back(static_cast<unsigned char>(v));
  out->push_back(static_cast<unsigned char>(v >> 8));
}

// Takes over an open file that must stand at the first sample byte; mPos counts the frames
// delivered since then.
class WavSource : public SignalSource {
 public:
  WavSource(std::FILE* file, int channels, double rate, int64_t frames, uint16_t format, int bytes)
      : mFile(file), mChannels(channels), mRate(rate), mFrames(frames), mFormat(format), mBytes(bytes) {}
  ~WavSource() override { std::fclose(mFile); }
  int Channels() const override { return mChannels; }
  double SampleRate() const override { return mRate; }
  int64_t TotalFrames() const override { return mFrames; }
  void SetPath(const std::string& path) { mPath = path; }
  SourceDescription Describe() const override {
    SourceDescription d;
    d.path = mPath;
    d.container = "WAV";
    const int bits = 8 * mBytes;
    // A width of 3 bytes gives "24-bit integer". In WAV only the 8-bit samples are unsigned.
    d.sampleFormat = std::to_string(bits) + (mFormat == kFormatFloat ? "-bit float" : bits == 8 ? "-bit unsigned integer" : "-bit integer");
    return d;
  }

  // Stops at the frame count of the data chunk, so chunks after it are never taken for audio.
  // fread counts in whole frames, so a frame cut off by the end of the file is dropped, and mPos
  // moves only by what was really read.
  int Read(double* out, int frames) override {
    const int64_t left = mFrames - mPos;
    int n = static_cast<int>(left < frames ? left : frames);
    if (n <= 0) return 0;
    const size_t frameBytes = size_t(mBytes) * mChannels;
    mRaw.resize(size_t(n) * frameBytes);
    n = static_cast<int>(std::fread(mRaw.data(), frameBytes, size_t(n), mFile));
    const unsigned char* p = mRaw.data();
    for (int i = 0; i < n * mChannels; ++i, p += mBytes) out[i] = Sample(p);
    mPos += n;
    return n;
  }

 private:
  // Decodes one sample from mBytes little-endian bytes. The float bits go through memcpy, which
  // reinterprets them without breaking the aliasing rules.
  double Sample(const unsigned char* p) const {
    if (mFormat == kFormatFloat) {
      if (mBytes == 4) {
        float f;
        uint32_t u = Le32(p);
        std::memcpy(&f, &u, 4);
        return f;
      }
      uint64_t u = Le32(p) | uint64_t(Le32(p + 4)) << 32;
      double d;
      std::memcpy(&d, &u, 8);
      return d;
    }
    switch (mBytes) {
      // Centred on 128: byte 0 gives -1.0, 128 gives 0.0, 255 gives 0.9921875.
      case 1: return (int(p[0]) - 128) / 128.0;
      // The cast brings the sign in: 8000 in hex becomes -32768, so -1.0.
      case 2: return static_cast<int16_t>(Le16(p)) / 32768.0;
      // The three bytes fill the top of a 32-bit word, so that their sign bit becomes its sign
      // bit. Dividing by 2^31 then equals the 24-bit value over 2^23: 00 00 40 in hex gives 0.5.
      case 3: return static_cast<int32_t>((p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) / 2147483648.0;
      default: return static_cast<int32_t>(Le32(p)) / 2147483648.0;
    }
  }

  std::FILE* mFile;
  std::string mPath;
  int mChannels;
  double mRate;
  int64_t mFrames;
  uint16_t mFormat;
  int mBytes;
  int64_t mPos = 0;
  std::vector<unsigned char> mRaw;
};

}  // namespace

// Walks the chunks up to the data chunk and returns a source with the file standing at its first
// sample.
std::unique_ptr<SignalSource> OpenSoundFile(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = errno == ENOENT ? "no such file: " + path : "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    if (error) *error = path + " is a directory, not a sound file";
    return nullptr;
  }
  if (st.st_size == 0) {
    if (error) *error = path + " is empty (0 bytes), not a sound file";
    return nullptr;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Closes the file, so every failure from here on must leave through this; on success the source
  // closes it.
  auto refuse = [&](const std::string& why) -> std::unique_ptr<SignalSource> {
    std::fclose(f);
    if (error) *error = "cannot read " + path + " as a sound file: " + why;
    return nullptr;
  };
  unsigned char head[12];
  // The RIFF size in bytes 4 to 7 is not looked at.
  if (std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return refuse("not a RIFF WAVE file");
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  // Each chunk starts with a 4-byte name and a 4-byte size. The loop ends at the data chunk or
  // with a refusal, so chunks after the data are not visited.
  for (;;) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, f) != 8) return refuse("no data chunk");
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      // 16 bytes are the basic form and 40 the extensible one; the upper limit also keeps the read
      // inside fmt.
      if (size < 16 || size > sizeof fmt || std::fread(fmt, 1, size, f) != size) return refuse("bad format chunk");
      format = Le16(fmt);
      channels = Le16(fmt + 2);
      rate = Le32(fmt + 4);
      bits = Le16(fmt + 14);
      // The extensible form names the sample format in the first two bytes of its sub-format GUID.
      if (format == kFormatExtensible) {
        if (size < 40) return refuse("bad extensible format chunk");
        format = Le16(fmt + 24);
      }
      haveFormat = true;
      // Chunks are padded to an even length and the size does not count the pad byte.
      if (size & 1) std::fseek(f, 1, SEEK_CUR);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Without the format the size of a frame is unknown.
      if (!haveFormat) return refuse("data before the format chunk");
      const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
      if (!pcm && !flt) return refuse("unsupported sample format");
      if (channels == 0 || rate == 0) return refuse("no channels or no sample rate");
      const int bytes = bits / 8;
      // Whole frames only: 1001 bytes of 16-bit stereo give 250, leaving one byte over. The size
      // is the header's, so a file cut short announces more frames than Read delivers.
      const int64_t frames = size / (int64_t(bytes) * channels);
      auto source = std::make_unique<WavSource>(f, channels, double(rate), frames, format, bytes);
      source->SetPath(path);
      return source;
    } else {
      // Skipped in 64 bits and only within the file: long is 32 bits on Windows, where a chunk size
      // of 2 GiB or more would otherwise seek backwards and read the same chunks again for ever.
      const uint64_t skip = uint64_t(size) + (size & 1u);
      const long here = std::ftell(f);
      // A chunk ending exactly at the end of the file passes; the next header read then reports
      // that there is no data chunk.
      if (here < 0 || skip > uint64_t(st.st_size) - uint64_t(here) || std::fseek(f, long(skip), SEEK_CUR) != 0)
        return refuse("truncated file");
    }
  }
}

// Fills in the two sizes that Open left provisional. For 1000 stereo frames the file ends at 8044,
// so 8036 goes to offset 4 and 8000 to offset 40.
SoundFileSink::~SoundFileSink() {
  std::FILE* f = static_cast<std::FILE*>(mFile);
  if (!f) return;
  // The sizes in the header are known only now.
  const long end = std::ftell(f);
  if (end >= 44) {
    std::vector<unsigned char> v;
    PutLe32(&v, uint32_t(end - 8));
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(v.data(), 1, 4, f);
    v.clear();
    PutLe32(&v, uint32_t(end - 44));
    std::fseek(f, 40, SEEK_SET);
    std::fwrite(v.data(), 1, 4, f);
  }
  std::fclose(f);
}

// Writes a 44-byte header that describes an empty file. The destructor patches offsets 4 and 40,
// so a change of this layout has to be made there too.
bool SoundFileSink::Open(const std::string& path, int channels, double sampleRate, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  std::vector<unsigned char> h;
  const uint32_t rate = static_cast<uint32_t>(std::lround(sampleRate));
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  PutLe32(&h, 36);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe32(&h, 16);
  PutLe16(&h, kFormatFloat);
  PutLe16(&h, static_cast<uint16_t>(channels));
  PutLe32(&h, rate);
  // Bytes per second, then bytes per frame: 48000 Hz stereo gives 384000 and 8.
  PutLe32(&h, rate * 4u * uint32_t(channels));
  PutLe16(&h, static_cast<uint16_t>(4 * channels));
  PutLe16(&h, 32);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  PutLe32(&h, 0);
  // mFile is set only after the header is written, so after a failure here Write refuses and the
  // destructor has nothing to finish.
  if (std::fwrite(h.data(), 1, h.size(), f) != h.size()) {
    std::fclose(f);
    if (error) *error = "cannot write " + path;
    return false;
  }
  mFile = f;
  mPath = path;
  mChannels = channels;
  return true;
}

// Narrows each double to float and stores its bits little-endian, unclipped. A partial write
// returns false, but the bytes already accepted stay in the file.
bool SoundFileSink::Write(const double* interleaved, int frames, std::string* error) {
  std::FILE* f = static_cast<std::FILE*>(mFile);
  if (!f) {
    if (error) *error = "cannot write: no sound file open";
    return false;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(size_t(frames) * mChannels * 4);
  for (int i = 0; i < frames * mChannels; ++i) {
    const float s = static_cast<float>(interleaved[i]);
    uint32_t u;
    std::memcpy(&u, &s, 4);
    PutLe32(&bytes, u);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (error) *error = "cannot write " + mPath;
    return false;
  }
  return true;
}

}  // namespace tolvane_host
