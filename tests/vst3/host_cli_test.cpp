// tolvane-host as a person meets it: small sound files written here with libsndfile, the built
// tool run on them as a separate process, and its report, its messages and its exit status checked.
// scripts/run.sh is checked for what it answers before it builds anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The -1 stays in place when the fork or the wait fails, or when a signal ends the program. No row
// of the tables expects it, so a crash of the tool shows up as a wrong exit status.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string, just as an empty file does. Binary mode and
// the copy through the stream buffer keep each byte, NUL and 0xff among them.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs a program with stdout and stderr into files; dropPrivileges runs it as nobody (for a file
// that root could read whatever its mode says).
Result RunProgram(const std::vector<std::string>& argv, const std::string& dir, bool dropPrivileges = false) {
  // The two names are fixed, so each run in the same folder overwrites the output of the one
  // before. Callers work on the strings in Result, and two runs at the same time in one folder
  // would mix their output.
  const std::string outPath = dir + "/run.out", errPath = dir + "/run.err";
  const pid_t pid = fork();
  // The child leaves this block through exec or _exit. A plain return or exit would run the test
  // program's own clean-up and flush its buffered output a second time.
  if (pid == 0) {
    // Both files are opened before privileges are dropped: the suite's folder belongs to the user
    // running the tests, and nobody could not create files in it.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child reports its own failures by exit status: 126 for output files that cannot be
    // opened, 125 for privileges that cannot be dropped, 127 for a program that cannot be
    // executed. UnreadableFile relies on 125 and 127 to tell a skipped case from a failed one.
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    // The order matters: supplementary groups first, then the group, then the user, because after
    // setuid the process no longer has the right to change its groups. The chain stops at the
    // first call that fails, so the program is not started with half of root's rights left.
    if (dropPrivileges && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    std::vector<char*> args;
    // execv takes pointers to non-const characters, hence the cast. The strings belong to argv,
    // which outlives the call, so no copy is needed.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer.
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] has to be a path, as in /bin/bash or /usr/bin/jq. It
    // returns only when it fails, and then the next line runs.
    execv(args[0], args.data());
    _exit(127);
  }
  Result r;
  int wstatus = 0;
  // The test for pid > 0 comes first because waitpid with -1, the result of a failed fork, would
  // wait for any child. WEXITSTATUS has a meaning only after WIFEXITED, so a program killed by a
  // signal leaves status at -1.
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  // The files are read after waitpid has returned, when the program has finished writing to them.
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  return r;
}

// One test signal. The frame count is not stored but follows from seconds times rate, and the name
// is relative to the folder given to WriteSound. With spike set, levelDbfs is not used.
struct Sound {
  const char* name;
  int format;
  int channels;
  int rate;
  double seconds;
  double levelDbfs;  // peak of a 997 Hz sine on every channel; below -200: silence
  bool spike = false;  // silence with one sample at 0.9 on channel 0, halfway
};

// Writes the described signal with libsndfile, the same samples in the same phase on each channel
// unless spike is set. The function returns void because the ASSERT macros need that, and a failed
// ASSERT leaves this function but not its caller.
void WriteSound(const std::string& dir, const Sound& s) {
  // libsndfile needs the rate, the channel count and the format filled in before it opens a file
  // for writing; the other fields start at zero.
  SF_INFO info = {};
  info.samplerate = s.rate;
  info.channels = s.channels;
  info.format = s.format;
  const std::string path = dir + "/" + s.name;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // There is no handle to ask after a failed open, so sf_strerror gets a null pointer and answers
  // for the last failed sf_open.
  ASSERT_NE(f, nullptr) << "cannot write " << path << ": " << sf_strerror(nullptr);
  // Rounding keeps a product that falls just under a whole number from losing a frame. 2.0 s at
  // 44100 Hz gives the 88200 frames the report of stereo24.wav must show; 0.0 s gives 0 frames and
  // a file with a header but no sound.
  const int64_t frames = static_cast<int64_t>(std::llround(s.seconds * s.rate));
  // The level in decibels becomes a linear peak, where 1.0 is full scale: -20 gives 10^(-1) = 0.1,
  // and -64 gives 10^(-3.2), about 0.00063.
  const double amplitude = s.levelDbfs < -200 ? 0.0 : std::pow(10.0, s.levelDbfs / 20.0);
  // Samples are interleaved: channel c of frame i sits at i * channels + c. One second of six.wav
  // therefore takes 48000 * 6 = 288000 doubles.
  std::vector<double> buffer(static_cast<size_t>(frames * s.channels));
  // For the spike, frames / 2 picks the sample: of 48000 frames, number 24000 is 0.9 and the rest
  // are zero.
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < s.channels; ++c)
      buffer[static_cast<size_t>(i * s.channels + c)] =
          s.spike ? (c == 0 && i == frames / 2 ? 0.9 : 0.0)
                  : amplitude * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(i) / s.rate);
  // The function counts frames, not single samples, so the result is compared with frames whatever
  // the number of channels. For nothing.wav both sides are 0.
  ASSERT_EQ(sf_writef_double(f, buffer.data(), frames), frames) << "short write to " << path;
  // Closing completes the header and flushes the data, so it has to happen before the tool reads
  // the file.
  sf_close(f);
}

// Replaces any file of that name. The length comes from the string object and not from a
// terminating NUL, which is why the bytes of cut.wav are built with an explicit length of 24: the
// literal has NUL bytes inside, and without the count it would end at the first.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A libsndfile format joins a container and a sample encoding; sf_open needs both parts to write a
// file.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;

// The expected reports are worked out from these numbers, so a change here must be followed in the
// cases. quiet.wav peaks at -64 dBFS, under the published floor of -60. spike.wav has one sample
// of 0.9 in 48000, so over the whole second its peak lies 10 * log10(48000), about 46.8 dB, above
// its RMS level, well past the crest factor's top of 30 dB. three.wav has a channel count that no
// setting matches exactly, and eight.wav has more channels than the widest setting reads.
const Sound kSounds[] = {
    {"mono16.wav", kWav16, 1, 48000, 1.0, -20.0},
    {"stereo24.wav", kWav24, 2, 44100, 2.0, -20.0},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 0.5, -20.0},
    {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 0.5, -20.0},
    {"three.wav", kWav16, 3, 48000, 0.5, -20.0},
    {"six.wav", kWav24, 6, 48000, 1.0, -20.0},
    {"eight.wav", kWav16, 8, 48000, 0.5, -20.0},
    {"quiet.wav", kWav24, 2, 48000, 1.0, -64.0},
    {"spike.wav", kWav24, 1, 48000, 1.0, 0.0, true},
    {"nothing.wav", kWav16, 2, 48000, 0.0, -20.0},
    {"odd\xff.wav", kWav16, 2, 48000, 0.1, -20.0},  // a name that is not UTF-8
};

// Fixture whose sound files are written once and shared by the whole suite. The tests add their
// own files and subfolders to the same folder, so a test that needs stub programs keeps them in a
// subfolder of its own.
class HostCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tolvane_host_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    sDir = pattern;
    // mkdtemp creates the folder with mode 0700. Without search permission for others, nobody
    // would be stopped at the folder instead of at the mode of the file under test.
    chmod(sDir.c_str(), 0755);  // the unreadable-file case runs the tool as nobody
    for (const Sound& s : kSounds) WriteSound(sDir, s);
    WriteBytes(sDir + "/notes.wav", "These are notes, not sound.\n");
    // Opening the stream creates the file even though no byte follows, so the tool meets an empty
    // file here and not a missing one.
    WriteBytes(sDir + "/zero.wav", "");
    // A RIFF/WAVE header whose chunks stop after the format's first fields.
    WriteBytes(sDir + "/cut.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0", 24));
    // The relative target is resolved in the link's own folder, so the link leads back to itself
    // and opening it fails with ELOOP, whose system text one of the cases expects.
    symlink("loop.wav", (sDir + "/loop.wav").c_str());
  }
  // A folder that cannot be removed is reported on stderr without failing a test. rm does not
  // follow links inside the tree, so the link to the built bundle made by
  // RunScriptBuildsQuietlyAndReports goes and the bundle itself stays.
  static void TearDownTestSuite() {
    const std::string command = "rm -rf '" + sDir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", sDir.c_str());
  }

  // "@name" stands for a file of the suite's folder, "@" for the folder itself.
  static std::vector<std::string> HostArgs(const std::vector<std::string>& args) {
    // The tool takes the path of the bundle as its first argument, before the options. Both paths
    // are macros set when the test is compiled.
    std::vector<std::string> argv = {TOLVANE_HOST, TOLVANE_VST3_BUNDLE};
    for (const std::string& a : args) argv.push_back(Expand(a));
    return argv;
  }
  // Replaces each @ character wherever it stands, so "@six.wav" becomes the folder, a slash and
  // "six.wav", and "Played     @mono16.wav" works in an expected text as well. An argument or
  // expected text therefore cannot contain a literal @.
  static std::string Expand(const std::string& s) {
    std::string t;
    for (char c : s) t += c == '@' ? sDir + "/" : std::string(1, c);
    return t;
  }

  // Held without a trailing slash; Expand and the callers add it. It is static because the suite's
  // set-up and tear-down are static functions.
  static std::string sDir;
};

std::string HostCli::sDir;

// One run of a program and what it must answer. Each text is searched for on its own, so the order
// of the strings in a row is not checked; what must stand together has to be one string.
struct Case {
  const char* name;
  std::vector<std::string> args;
  // The rows use 0 for a finished run, 2 for a command line that cannot be carried out and 3 for
  // an input file that cannot be used.
  int status;
  std::vector<std::string> out;     // each must appear on standard output
  std::vector<std::string> err;     // each must appear on standard error
  std::vector<std::string> notOut;  // none may appear on standard output
};

TEST_F(HostCli, ReportsMessagesAndExitStatuses) {
  // Several expected texts keep their runs of spaces and line breaks on purpose: they pin the
  // columns and that two lines follow each other. The notOut texts catch wording that belongs to
  // another case, such as \"1 channels\" for a mono file or a loudness line in mode RMS. Frame
  // counts follow from the length: a generated 0.5 s at 48000 Hz is 24000 frames. The two-second
  // stereo24.wav is shorter than the 3 s short-term window, which is why its range reads 0.0 and a
  // note goes with it.
  const std::vector<Case> cases = {
      // What was played.
      {"mono file", {"--input", "@mono16.wav"}, 0,
       {"Played     @mono16.wav: WAV, 16-bit integer, 48000 Hz, 1 channel, 1.000 s (48000 frames)",
        "the one channel measured (RMS Channel Config \"Stereo\")", "Readouts in mode RMS",
        "Integrated RMS level (IL)", "Crest factor (Crest)", "\nSettings\n  Type                   RMS\n",
        "  RMS Window             300 ms\n  EBU Channel Config     2.0 Stereo             (mode EBU R128 only)\n"},
       {}, {"Integrated loudness", "OUT:EBU", "1 channels", "Every parameter"}},
      {"24-bit file in EBU mode", {"--input", "@stereo24.wav", "--mode", "ebu"}, 0,
       {"WAV, 24-bit integer, 44100 Hz, 2 channels, 2.000 s (88200 frames)", "Readouts in mode EBU R128",
        "Integrated loudness (IL)", "Momentary loudness (ML)", "Highest short-term loudness (SL Max)",
        "Highest true peak (TP Max)", "Loudness range (LRA)", "LUFS", "all 2 measured",
        "  RMS Window             300 ms                 (mode RMS only)\n  EBU Channel Config     2.0 Stereo\n"},
       {}, {"Integrated RMS level", "32-bit integer"}},
      {"float file", {"--input", "@float.wav"}, 0, {"WAV, 32-bit float, 48000 Hz, 2 channels, 0.500 s"}, {}, {}},
      {"FLAC file", {"--input", "@stereo.flac"}, 0, {"FLAC, 16-bit integer, 48000 Hz"}, {}, {}},
      {"generated signal", {"--length", "0.5", "--freq", "440", "--level", "-12"}, 0,
       {"Played     a generated sine, 440 Hz at -12.0 dBFS peak, 48000 Hz, 2 channels, 0.500 s (24000 frames)"}, {}, {}},
      {"generated noise on one channel", {"--length", "0.5", "--signal", "noise", "--on", "1"}, 0,
       {"generated white noise (uniform, seed 1) at -20.0 dBFS peak on channel 2,"}, {}, {}},
      {"file without frames", {"--input", "@nothing.wav"}, 0,
       {"0.000 s (0 frames)", "-60.0 or below", "nothing was measured yet"}, {}, {"Note:"}},
      {"file without frames in EBU mode", {"--input", "@nothing.wav", "--mode", "ebu"}, 0,
       {"Note: shorter than the 400 ms momentary window: no loudness readout has a value."}, {}, {}},
      // Channel guidance.
      {"5.1 file in 2.0 Stereo", {"--input", "@six.wav", "--mode", "EBU R128"}, 0,
       {"EBU Channel Config \"2.0 Stereo\" measured channels 1-2 of 6; left out: 3-6.",
        "--set \"EBU Channel Config=5.1 Surround\" measures all 6 (in mode RMS: --set \"RMS Channel Config=6 Channel\")."},
       {}, {"refused"}},
      {"5.1 file in 5.1 Surround", {"--input", "@six.wav", "--mode", "ebu", "--set", "EBU Channel Config=5.1 Surround"}, 0,
       {"all 6 measured (EBU Channel Config \"5.1 Surround\")"}, {}, {"left out"}},
      {"5.1 file in RMS Right", {"--input", "@six.wav", "--set", "RMS Channel Config=Right"}, 0,
       {"RMS Channel Config \"Right\" measured channel 2 of 6; left out: 1, 3-6.",
        "--set \"RMS Channel Config=6 Channel\" measures all 6 (in mode EBU R128: --set \"EBU Channel Config=5.1 Surround\")."},
       {}, {}},
      {"8 channels", {"--input", "@eight.wav", "--mode", "ebu", "--set", "EBU Channel Config=5.1 Surround"}, 0,
       {"EBU Channel Config \"5.1 Surround\" measured channels 1-6 of 8; left out: 7-8.",
        "The meter reads at most 6 channels: no setting measures channels 7-8."},
       {}, {"--set \"EBU"}},
      {"3 channels", {"--input", "@three.wav"}, 0,
       {"left out: 3.",
        "--set \"RMS Channel Config=4 Channel\" measures all 3 (in mode EBU R128: --set \"EBU Channel Config=4.0 Surround\")."},
       {}, {}},
      // The ends of the published ranges.
      {"below the floor", {"--input", "@quiet.wav", "--mode", "ebu"}, 0,
       {"Integrated loudness (IL)                  -60.0 or below  LUFS", "the true value is that or lower"}, {}, {}},
      {"crest above the top", {"--input", "@spike.wav"}, 0,
       {"Crest factor (Crest)                       30.0 or above  dB"}, {}, {}},
      {"steady signal has a range of 0", {"--input", "@stereo24.wav", "--mode", "ebu"}, 0,
       {"Loudness range (LRA)                        0.0           LU",
        "Note: shorter than the 3 s short-term window: SL, SL Max and LRA have no value."},
       {}, {"0.0 or below  LU\n"}},
      {"everything", {"--input", "@float.wav", "--all"}, 0,
       {"Outputs of mode EBU R128: not measured in this run, they keep their last values",
        "Integrated loudness (IL)                  -60.0 or below  LUFS", "Every parameter", "0x42797073  Bypass"},
       {}, {}},
      // The input file cannot be used.
      {"directory", {"--input", "@"}, 3, {}, {"is a directory, not a sound file"}, {"Played"}},
      {"missing file", {"--input", "@absent.wav"}, 3, {}, {"no such file: @absent.wav"}, {}},
      {"not a sound file", {"--input", "@notes.wav"}, 3, {},
       {"@notes.wav is not a sound file in a format tolvane-host reads (WAV, FLAC, AIFF, Ogg"}, {}},
      {"empty file", {"--input", "@zero.wav"}, 3, {}, {"@zero.wav is empty (0 bytes), not a sound file"}, {}},
      {"cut-off WAV", {"--input", "@cut.wav"}, 3, {}, {"@cut.wav cannot be read as a sound file (damaged, cut short"}, {}},
      {"link to itself", {"--input", "@loop.wav"}, 3, {}, {"cannot open @loop.wav: Too many levels of symbolic links"}, {}},
      // The command line asks for what cannot be done.
      // A number beyond a setting's range is taken at the nearer end, and the note says so.
      {"window below range", {"--set", "RMS Window=5", "--length", "1"}, 0, {"  RMS Window             10 ms"},
       {"note: \"RMS Window=5\" is outside the range of \"RMS Window\", 10 to 3000 ms: set to 10 ms"}, {}},
      {"window above range", {"--set", "RMS Window=99999 ms", "--length", "1"}, 0, {"  RMS Window             3000 ms"},
       {"10 to 3000 ms: set to 3000 ms"}, {}},
      {"choice number out of range", {"--set", "EBU Channel Config=9"}, 2, {}, {"outside the range of \"EBU Channel Config\", 0 to 3"}, {}},
      {"read-only output", {"--set", "OUT:EBU IL=3"}, 2, {},
       {"\"OUT:EBU IL\" is a read-only output: the plug-in publishes a readout there, and nothing can set it; settings: \"Type\""},
       {}},
      {"unknown parameter", {"--set", "Loudness=1"}, 2, {}, {"unknown parameter \"Loudness\"; settings: \"Type\", \"Sync\""}, {}},
      {"unknown choice", {"--set", "Type=EBU"}, 2, {}, {"invalid value \"EBU\" for \"Type\"; one of: \"RMS\", \"EBU R128\""}, {}},
      {"unknown mode", {"--mode", "loud"}, 2, {}, {"--mode: no mode \"loud\"; modes: \"RMS\", \"EBU R128\""}, {}},
      {"unknown preset", {"--preset", "Loud"}, 2, {}, {"unknown preset \"Loud\"; presets: \"Default\", \"RMS 300 ML\", \"EBU R128\""}, {}},
      {"unknown option", {"--loudest"}, 2, {}, {"unknown option --loudest", "tolvane-host --help lists the options"}, {}},
      {"text and JSON at once", {"--every", "--json"}, 2, {}, {"--every prints lines of text and cannot be given with --json"}, {}},
      {"value missing", {"--set"}, 2, {}, {"--set needs a value (NAME=VALUE)"}, {}},
      // What the plug-in offers.
      {"info", {"--info"}, 0,
       {"RMS | EBU R128", "Stereo | Left | Right | 4 Channel | 6 Channel", "2.0 Stereo | 4.0 Surround | 4.1 Surround | 5.1 Surround",
        "RMS (dBFS) | RMS +3dB (dBFS)", "10 to 3000 ms", "-60 to 12 dBFS", "-60 to 12 LUFS", "0 to 30 dB", "0 to 60 LU",
        "preset 2  \"EBU R128\""},
       {}, {}},
      {"help", {"--help"}, 0, {"--mode MODE", "--json", "--all", "LRA loudness range; --info says what each output is", "exit status: 0 done"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunProgram(HostArgs(c.args), sDir);
    // EXPECT and not ASSERT, so one wrong case does not hide the results of those after it.
    EXPECT_EQ(r.status, c.status) << c.name << ": expected exit status " << c.status << "\nstdout:\n" << r.out
                                  << "\nstderr:\n" << r.err;
    // The expected text is expanded like the arguments, because the tool prints the path it was
    // given, folder included.
    for (const std::string& want : c.out)
      EXPECT_NE(r.out.find(Expand(want)), std::string::npos) << c.name << ": expected on stdout: " << Expand(want)
                                                             << "\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
    for (const std::string& want : c.err)
      EXPECT_NE(r.err.find(Expand(want)), std::string::npos) << c.name << ": expected on stderr: " << Expand(want)
                                                             << "\nstderr:\n" << r.err;
    for (const std::string& unwanted : c.notOut)
      EXPECT_EQ(r.out.find(Expand(unwanted)), std::string::npos) << c.name << ": not expected on stdout: " << unwanted
                                                                 << "\nstdout:\n" << r.out;
  }
}

// The JSON report holds what the text holds, and is valid JSON (checked with jq where installed).
TEST_F(HostCli, JsonReport) {
  // The full path is tested because RunProgram starts jq without a search through PATH. The skip
  // ends the whole test here.
  if (access("/usr/bin/jq", X_OK) != 0) GTEST_SKIP() << "jq is not installed";
  struct JsonCase {
    const char* name;
    std::vector<std::string> args;
    const char* filter;  // a jq expression that must be true
  };
  // Readouts are addressed by position, so these filters also fix their order: in mode RMS index 0
  // is IL and index 5 is Crest, in mode EBU R128 index 6 is LRA. The 0.25 s of generated signal
  // are 12000 frames at 48000 Hz. JSON text has to be Unicode, so the lone byte 0xff in a file
  // name is expected as the replacement character U+FFFD. With --all, 21 parameters are the
  // plug-in's 19 plus Bypass and Preset.
  const std::vector<JsonCase> cases = {
      {"5.1 in stereo", {"--input", "@six.wav", "--mode", "ebu"},
       ".mode == \"EBU R128\" and .played.kind == \"file\" and .played.container == \"WAV\" and "
       ".played.sampleFormat == \"24-bit integer\" and .played.channels == 6 and .played.frames == 48000 and "
       ".channels.measured == [1,2] and .channels.leftOut == [3,4,5,6] and "
       ".channels.measuresAll == \"--set \\\"EBU Channel Config=5.1 Surround\\\"\" and "
       "([.readouts[].abbreviation] == [\"IL\",\"ML\",\"ML Max\",\"SL\",\"SL Max\",\"TP Max\",\"LRA\"]) and "
       ".readouts[0].name == \"Integrated loudness\" and .readouts[0].unit == \"LUFS\" and "
       "(.settings | map(.parameter) | index(\"EBU Channel Config\")) != null and (has(\"parameters\") | not)"},
      {"floor", {"--input", "@quiet.wav"},
       ".readouts[0].bound == \"bottom\" and .readouts[0].display == \"-60.0 or below\" and "
       ".readouts[0].value == -60 and .readouts[0].text == \"-60.0\" and .readouts[1].bound == \"bottom\""},
      {"top", {"--input", "@spike.wav"}, ".readouts[5].bound == \"top\" and .readouts[5].display == \"30.0 or above\""},
      {"range of a steady signal", {"--input", "@stereo24.wav", "--mode", "ebu"},
       ".readouts[6].abbreviation == \"LRA\" and .readouts[6].display == \"0.0\""},
      {"generated", {"--length", "0.25", "--freq", "500"},
       ".played.kind == \"generated\" and .played.signal == \"sine\" and .played.frequencyHz == 500 and "
       ".played.peakDbfs == -20 and .played.frames == 12000"},
      {"file name that is not UTF-8", {"--input", "@odd\xff.wav"}, ".played.path | endswith(\"odd\\ufffd.wav\")"},
      {"everything", {"--input", "@float.wav", "--all"},
       ".otherMode == \"EBU R128\" and (.otherModeOutputs | length) == 7 and (.parameters | length) == 21"},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const Result r = RunProgram(HostArgs(args), sDir);
    // Without a successful run there is no report to examine, so this ASSERT ends the test,
    // remaining cases included.
    ASSERT_EQ(r.status, 0) << c.name << ": expected exit 0\n" << r.err;
    // The report gets a file of its own because the jq run that follows truncates run.out before
    // jq starts to read.
    WriteBytes(sDir + "/report.json", r.out);
    // With -e, jq exits with 0 only when its last result is neither false nor null, which turns
    // the filter into a pass or a failure. The filter goes in as it is, without Expand.
    const Result check = RunProgram({"/usr/bin/jq", "-e", c.filter, sDir + "/report.json"}, sDir);
    EXPECT_EQ(check.status, 0) << c.name << ": expected true from jq: " << c.filter << "\njq said: " << check.out
                               << check.err << "\nreport:\n" << ReadAll(sDir + "/report.json");
  }
}

// A file its reader may not open. Root opens anything, so the tool runs as nobody there.
TEST_F(HostCli, UnreadableFile) {
  const std::string path = sDir + "/locked.wav";
  // The sound is valid and is written before its mode is taken away, so the permission is the one
  // thing that stands between the tool and the file.
  WriteSound(sDir, {"locked.wav", kWav16, 2, 48000, 0.1, -20.0});
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Privileges are dropped only when the test runs as root. For an ordinary user mode 0 already
  // shuts out the owner, and an attempt to change groups would fail with 125.
  const Result r = RunProgram(HostArgs({"--input", "@locked.wav"}), sDir, geteuid() == 0);
  // 125 means that the user could not be changed, 127 that nobody could not execute the tool, for
  // example because it lies in a private folder. Neither says how the tool treats the unreadable
  // file.
  if (r.status == 125 || r.status == 127) GTEST_SKIP() << "cannot run the tool as another user here";
  EXPECT_EQ(r.status, 3) << "expected exit 3 for an unreadable file\n" << r.err;
  EXPECT_NE(r.err.find("cannot open " + path + ": Permission denied"), std::string::npos)
      << "expected the reason on stderr:\n" << r.err;
}

// scripts/run.sh answers these before it installs or builds anything.
TEST_F(HostCli, RunScriptRefusesBeforeBuilding) {
  const std::string script = std::string(TOLVANE_SOURCE_DIR) + "/scripts/run.sh";
  // These messages start with \"run.sh:\", which shows that the script itself refused and not the
  // tool it would have started. The notOut lists are empty because the loop below does not look at
  // them.
  const std::vector<Case> cases = {
      {"help", {"--help"}, 0, {"usage: scripts/run.sh [options] [FILE...]", "--mode", "--set", "--preset"}, {}, {}},
      {"missing file", {"@absent.wav"}, 3, {}, {"run.sh: no such file: @absent.wav"}, {}},
      {"directory", {"@"}, 3, {}, {"is a directory"}, {}},
      {"option without value", {"--set"}, 2, {}, {"run.sh: --set needs a value"}, {}},
      {"unknown mode", {"--mode", "loud"}, 2, {}, {"run.sh: --mode: rms, ebu or both"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script is handed to bash by path, so it need not be marked executable.
    std::vector<std::string> argv = {"/bin/bash", script};
    for (const std::string& a : c.args) argv.push_back(Expand(a));
    const Result r = RunProgram(argv, sDir);
    EXPECT_EQ(r.status, c.status) << c.name << ": expected exit " << c.status << "\n" << r.out << r.err;
    for (const std::string& want : c.out)
      EXPECT_NE(r.out.find(want), std::string::npos) << c.name << ": expected on stdout: " << want << "\n" << r.out;
    for (const std::string& want : c.err)
      EXPECT_NE(r.err.find(Expand(want)), std::string::npos) << c.name << ": expected on stderr: " << Expand(want)
                                                             << "\n" << r.err;
  }
}

// scripts/run.sh with stand-ins for cmake and dpkg-query: a build that fails shows the end of its log
// and exits 1; a build that succeeds stays quiet, keeps its log, and the reports (here of the tool
// and bundle already built) are all that reaches standard output.
TEST_F(HostCli, RunScriptBuildsQuietlyAndReports) {
  const std::string root = TOLVANE_SOURCE_DIR;
  // run.sh runs the default build's tool, which loads the default build's bundle (a sanitizer
  // build's bundle needs its runtime loaded first).
  const std::string builtHost = root + "/build/hosts/tolvane-host/tolvane-host";
  // The real tool and bundle must exist already, since the cmake used below builds nothing. If
  // either is absent, the test is skipped.
  const std::string builtBundle = root + "/build/Tolvane.vst3";
  if (access(builtHost.c_str(), X_OK) != 0 || access(builtBundle.c_str(), R_OK) != 0)
    GTEST_SKIP() << "no tolvane-host and bundle in " << root << "/build for run.sh to run";
  const std::string bin = sDir + "/runbin";
  const std::string installDir = sDir + "/vst3";
  mkdir(bin.c_str(), 0755);
  mkdir(installDir.c_str(), 0755);
  // The stub cmake installs nothing either, so a link to the built bundle is put into the install
  // folder beforehand.
  symlink(builtBundle.c_str(), (installDir + "/Tolvane.vst3").c_str());
  // Writes a small shell program into bin. Calling it again with the same name replaces the
  // program, which is how cmake first fails and later succeeds. The chmod is needed because a file
  // made by a stream is not executable.
  auto stub = [&](const char* name, const std::string& body) {
    const std::string path = bin + "/" + name;
    WriteBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  };
  // Each package asked about is reported as installed, so the package check finds nothing missing.
  stub("dpkg-query", "echo 'install ok installed'\n");
  // The stub folder goes to the front of PATH and so hides the system's programs of the same
  // names. $PATH stands outside the quotes for the shell to expand, and exec makes the script's
  // exit status the one RunProgram sees. Arguments are put in single quotes, so they must not
  // contain one.
  auto runScript = [&](const std::vector<std::string>& args) {
    std::string command = "PATH='" + bin + "':$PATH TOLVANE_VST3_INSTALL_DIR='" + installDir + "' exec /bin/bash '" +
                          root + "/scripts/run.sh'";
    for (const std::string& a : args) command += " '" + Expand(a) + "'";
    return RunProgram({"/bin/sh", "-c", command}, sDir);
  };

  // One line goes to each stream, so the test shows that the compiler's error on stderr ends up in
  // what the script prints.
  stub("cmake", "echo 'compiling everything'\necho 'stub.cpp:1: error: the stand-in compiler failed' >&2\nexit 1\n");
  Result r = runScript({"@mono16.wav"});
  EXPECT_EQ(r.status, 1) << "expected exit 1 when the build fails\n" << r.err;
  EXPECT_EQ(r.out, "") << "expected no report after a failed build";
  EXPECT_NE(r.err.find("run.sh: the build failed; the end of its log"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("stub.cpp:1: error: the stand-in compiler failed"), std::string::npos)
      << "expected the log's end on stderr:\n" << r.err;

  // The stub prints its own arguments, so the log records which cmake commands the script ran. The
  // second half looks like a compiler line and must appear in neither stream.
  stub("cmake", "echo \"cmake $*: [ 50%] Building CXX object noisy.o\"\n");
  r = runScript({"@mono16.wav", "@stereo24.wav", "--mode", "ebu"});
  EXPECT_EQ(r.status, 0) << "expected two reports\n" << r.err;
  EXPECT_EQ(r.out.find("Building CXX"), std::string::npos) << "expected no build lines among the reports:\n" << r.out;
  EXPECT_EQ(r.err.find("Building CXX"), std::string::npos) << "expected a quiet build:\n" << r.err;
  EXPECT_NE(r.err.find("run.sh: building Tolvane and tolvane-host (log: build/run-build.log)"), std::string::npos) << r.err;
  // This log lies in the build folder of the source tree, not in the suite's folder, and is not
  // removed by the tear-down. It is read here, before the next run of the script.
  const std::string log = ReadAll(root + "/build/run-build.log");
  EXPECT_NE(log.find("cmake --build --preset default"), std::string::npos) << "expected the build in its log:\n" << log;
  EXPECT_NE(log.find("cmake --install build --component vst3 --prefix " + installDir), std::string::npos) << log;
  // The positions of the two headings are kept to compare the order of the reports. npos is the
  // largest size_t, so the comparison alone would also pass with the second report missing; hence
  // the two checks before it.
  const size_t first = r.out.find("Played     " + sDir + "/mono16.wav");
  const size_t second = r.out.find("Played     " + sDir + "/stereo24.wav");
  EXPECT_NE(first, std::string::npos) << "expected the first file's report:\n" << r.out;
  EXPECT_NE(second, std::string::npos) << "expected the second file's report:\n" << r.out;
  EXPECT_LT(first, second) << "expected the files in the order given";
  EXPECT_EQ(r.out.find("Readouts in mode RMS"), std::string::npos) << "expected only mode EBU R128:\n" << r.out;

  // Both modes by default; with --json one array for every file and mode.
  r = runScript({"--json", "@mono16.wav", "@stereo24.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  WriteBytes(sDir + "/run.json", r.out);
  // Here a missing jq leaves out this check alone, and the rest of the test goes on. Two files in
  // two modes make four reports, both modes of the first file before those of the second.
  if (access("/usr/bin/jq", X_OK) == 0) {
    const Result check = RunProgram({"/usr/bin/jq", "-e", "length == 4 and ([.[].mode] == [\"RMS\",\"EBU R128\",\"RMS\",\"EBU R128\"])",
                                     sDir + "/run.json"}, sDir);
    EXPECT_EQ(check.status, 0) << "expected an array of four reports:\n" << r.out << check.err;
  }

  // A file that cannot be read fails alone: the next is still metered, and the status says so.
  r = runScript({"--mode", "rms", "@notes.wav", "@mono16.wav"});
  // The unusable file comes first on purpose: status 3 has to survive the success of the file
  // after it.
  EXPECT_EQ(r.status, 3) << "expected exit 3 for the unreadable file\n" << r.err;
  EXPECT_NE(r.err.find("notes.wav is not a sound file"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Played     " + sDir + "/mono16.wav"), std::string::npos) << "expected the next file metered:\n" << r.out;
}

// The package step names what it installs and lets apt's progress through, instead of going silent.
// apt-get, dpkg-query and id are stand-ins that record how they were called.
TEST_F(HostCli, DependencyStepShowsProgress) {
  // A folder apart from runbin, because the dpkg-query stub here answers differently from the one
  // there.
  const std::string bin = sDir + "/fakebin";
  mkdir(bin.c_str(), 0755);
  auto stub = [&](const char* name, const std::string& body) {
    const std::string path = bin + "/" + name;
    WriteBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  };
  // Only a query that mentions \"present\" gets an answer; the other packages print nothing and so
  // count as missing.
  stub("dpkg-query", "case \"$*\" in *present*) echo 'install ok installed';; esac\n");
  // The script is told that it runs as root, whoever runs the test.
  stub("id", "echo 0\n");
  // Calls are appended, so the update and the install both remain in the record. The progress line
  // is printed on stdout, while the test wants it on stderr: the step has to redirect it.
  stub("apt-get", "echo \"apt-get $*\" >> " + sDir + "/apt.calls\necho \"Get:1 http://deb.example stable/main fakepkg\"\n");
  const std::string script = std::string(TOLVANE_SOURCE_DIR) + "/scripts/deps.sh";
  // The two lists are assigned after the script is sourced, so they replace whatever lists it sets
  // itself. Arrays and source belong to bash, which is why /bin/bash runs the command.
  const std::string command = "PATH='" + bin + "':$PATH; source '" + script +
                              "'; TOLVANE_PACKAGES=(present fakepkg); TOLVANE_TEST_PACKAGES=(testpkg); "
                              "tolvane_install_deps tests";
  const Result r = RunProgram({"/bin/bash", "-c", command}, sDir);
  EXPECT_EQ(r.status, 0) << "expected the stand-in install to succeed\n" << r.err;
  EXPECT_EQ(r.out, "") << "expected nothing on stdout, which carries the reports";
  // Of the three packages named, one is installed already, which leaves two. The argument
  // \"tests\" is what brings testpkg into the list.
  EXPECT_NE(r.err.find("Installing 2 Debian package(s) with apt-get: fakepkg testpkg"), std::string::npos)
      << "expected the package names first:\n" << r.err;
  EXPECT_NE(r.err.find("Get:1 http://deb.example stable/main fakepkg"), std::string::npos)
      << "expected apt's own lines on stderr:\n" << r.err;
  const std::string calls = ReadAll(sDir + "/apt.calls");
  EXPECT_NE(calls.find("update"), std::string::npos) << "expected apt-get update:\n" << calls;
  EXPECT_NE(calls.find("install -y -q --no-install-recommends fakepkg testpkg"), std::string::npos)
      << "expected one install of the missing packages only:\n" << calls;
  EXPECT_NE(calls.find("DPkg::Lock::Timeout="), std::string::npos) << "expected apt to wait for a held lock:\n" << calls;
}

}  // namespace
