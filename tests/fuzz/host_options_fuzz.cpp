// tolvane-host's command line: the input, split at NUL bytes, is the argument list after the
// program name. Checked: a refusal always says why; an accepted line names a bundle (or asks for
// help or the option list), combines no options that exclude each other, and leaves every number
// within the range its option allows. The usage text and the option list are made once as well.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "Options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_CHECK(!tolvane_host::UsageText().empty(), "a usage text");
  FUZZ_CHECK(!tolvane_host::OptionListText().empty(), "an option list");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1, "tolvane-host");
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  tolvane_host::Options o;
  std::string error;
  const bool ok = tolvane_host::ParseOptions(static_cast<int>(args.size()), argv.data(), &o, &error);
  if (!ok) {
    FUZZ_CHECK(!error.empty(), "a refused command line says why");
    return 0;
  }
  FUZZ_CHECK(o.help || o.listOptions || !o.bundle.empty(), "an accepted command line names a bundle");
  FUZZ_CHECK(!(o.json && o.every), "--every is refused with --json");
  FUZZ_CHECK(o.blockSize >= 1 && o.blockSize <= (1 << 20), "block %d", o.blockSize);
  const tolvane_host::GeneratorSettings& g = o.generator;
  FUZZ_CHECK(g.channels >= 1 && g.channels <= 64, "channels %d", g.channels);
  FUZZ_CHECK(std::isfinite(g.seconds) && g.seconds >= 0 && g.seconds <= 86400, "length %g", g.seconds);
  FUZZ_CHECK(std::isfinite(g.sampleRate) && g.sampleRate >= 1000 && g.sampleRate <= 1536000, "rate %g", g.sampleRate);
  FUZZ_CHECK(std::isfinite(g.frequencyHz) && g.frequencyHz >= 0, "frequency %g", g.frequencyHz);
  FUZZ_CHECK(std::isfinite(g.levelDbfs), "level %g", g.levelDbfs);
  FUZZ_CHECK(o.inputFile.empty() || o.generatorOption.empty(), "signal options are refused with --input");
  for (const auto& s : o.sets) FUZZ_CHECK(!s.first.empty(), "a --set names a parameter");
  return 0;
}
