// tolvane-render as a person runs it: a sound file written here, the built tool run on it as a
// separate process, and its PNG against the same editor drawn in this process after the same audio.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "lice/lice.h"

namespace
{
  // A file of this process's own under the test folder: ctest runs the cases of a suite as separate
  // processes at once, and other builds may run the same suite beside them.
  std::string TempPath(const std::string& name)
  {
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  }

  // Runs the tool with its output into files; returns its exit status (-1 when it did not exit).
  int RunTool(const std::vector<std::string>& args, std::string* pErr)
  {
    const std::string errPath = TempPath("render_tool.err");
    const pid_t pid = fork();
    if (pid == 0)
    {
      const int out = open("/dev/null", O_WRONLY);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0) _exit(126);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(TOLVANE_RENDER_TOOL)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    {
      std::ifstream f(errPath);
      *pErr = std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::remove(errPath.c_str());
    return exited ? WEXITSTATUS(status) : -1;
  }

  bool ReadPng(const std::string& path, LICE_MemBitmap* out)
  {
    std::ifstream f(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return !bytes.empty() && LICE_LoadPNGFromMemory(bytes.data(), static_cast<int>(bytes.size()), out);
  }

  // Two channels, 2 s at 48 kHz: a 997 Hz sine at half scale on the first, a quarter on the second.
  double Sample(long n, int ch) { return (ch == 0 ? 0.5 : 0.25) * std::sin(2.0 * M_PI * 997.0 * n / 48000.0); }
  constexpr long kFrames = 96000;
}

class RenderToolTest : public PluginTest
{
};

TEST_F(RenderToolTest, DrawsWhatTheEditorShowsAfterTheSameSoundFile)
{
  const std::string wav = TempPath("render_tool.wav");
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
  SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<double> frames(kFrames * 2);
  for (long n = 0; n < kFrames; ++n)
    for (int ch = 0; ch < 2; ++ch) frames[static_cast<size_t>(2 * n + ch)] = Sample(n, ch);
  ASSERT_EQ(sf_writef_double(file, frames.data(), kFrames), kFrames);
  sf_close(file);

  struct Case
  {
    const char* panel;
    int mode;
  };
  for (const Case& c : {Case{"rms", kModeRms}, Case{"ebu", kModeEbu}})
  {
    const std::string png = TempPath(std::string("render_tool_") + c.panel + ".png");
    std::string err;
    ASSERT_EQ(RunTool({"--input", wav, "--panel", c.panel, "--set", "RMS Window=1000", "--output", png}, &err), 0)
      << c.panel << ": " << err;
    LICE_MemBitmap drawn;
    const bool read = ReadPng(png, &drawn);
    std::remove(png.c_str());
    ASSERT_TRUE(read) << c.panel << ": a PNG the decoder reads";
    ASSERT_EQ(drawn.w, 616);
    ASSERT_EQ(drawn.h, 320);

    // The same settings and audio here, in blocks of the tool's size.
    SetUp();
    plug->HostSetBlockSize(512);
    StartAt(48000.0);
    SetParam(kRmsWindow, 1000.0);
    SetParam(kType, c.mode);
    Run(kFrames, [](long n, int ch) { return ch < 2 ? Sample(n, ch) : 0.0; }, 512);
    Gui()->SetAllControlsDirty();
    Gui()->OnTimerTick(nullptr);
    const LICE_MemBitmap& here = *Gui()->GetDrawBitmap();
    int differ = 0;
    for (size_t i = 0; i < here.pixels.size(); ++i) differ += here.pixels[i] != drawn.pixels[i];
    EXPECT_EQ(differ, 0) << c.panel << ": the tool's picture is the editor's";
    EXPECT_EQ(Text(plug->mPeakTextCtrls[0]), " -6.0") << "and it shows the file: half scale on channel 1";
  }
  std::remove(wav.c_str());
}

TEST_F(RenderToolTest, RefusesWhatItCannotDo)
{
  const std::string png = TempPath("render_tool_refused.png");
  struct Case
  {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
    {{"--panel", "rms"}, 2, "--output"},
    {{"--output", png, "--panel", "loud"}, 2, "rms or ebu"},
    {{"--output", png, "--signal", "pink"}, 2, "music, sine, noise or silence"},
    {{"--output", png, "--seconds", "abc"}, 2, "not a number"},
    {{"--output", png, "--bogus", "1"}, 2, "unknown option"},
    {{"--output", png, "--input", "/nonexistent.wav"}, 1, "cannot read"},
    {{"--output", png, "--set", "Volume=3"}, 1, "no setting named \"Volume\""},
    {{"--output", png, "--set", "Type=Loud"}, 1, "neither a number nor a value"},
    {{"--output", png, "--set", "OUT:RMS IL=3"}, 1, "an output"},
    {{"--output", "/nonexistent-folder/x.png", "--seconds", "0"}, 1, "cannot write"},
  };
  for (const Case& c : cases)
  {
    std::string err;
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(RunTool(c.args, &err), c.status) << line;
    EXPECT_NE(err.find(c.says), std::string::npos) << line << ": says \"" << c.says << "\", said " << err;
  }
  std::remove(png.c_str());
}
