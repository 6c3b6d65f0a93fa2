// What the two modules hold: the RTAS module exports its four entry points and nothing else; the
// VST 3 bundle, built from the same plug-in sources, holds nothing of the RTAS side.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Symbols {
  bool readable = false;
  std::set<std::string> exported;  // defined, global or weak, default visibility, in .dynsym
  std::set<std::string> all;       // every name in .dynsym and .symtab
};

Symbols ReadSymbols(const std::string& path) {
  Symbols out;
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return out;
  out.readable = true;
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM && sh[i].sh_type != SHT_SYMTAB) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      const Elf64_Sym& s = syms[k];
      const std::string name = bytes.data() + strtab.sh_offset + s.st_name;
      if (name.empty()) continue;
      out.all.insert(name);
      const int bind = ELF64_ST_BIND(s.st_info);
      if (sh[i].sh_type == SHT_DYNSYM && s.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) &&
          ELF64_ST_VISIBILITY(s.st_other) == STV_DEFAULT)
        out.exported.insert(name);
    }
  }
  return out;
}

// Pieces of names that only the RTAS side has.
const char* const kRtasNames[] = {
    "CEffectGroup", "CEffectTypeRTAS", "CEffectProcess", "IPlugRTAS", "IPlugProcess", "IPlugGroup",
    "IPlugDigiView", "NewPlugIn", "WinPlugInOpen", "WinPlugInClose", "PI_GetRoutineDescriptor",
    "DefineRtasEffectTypes", "NewRtasProcess", "StemFormatForChannelCount", "rtaslib",
};

bool AnyContains(const std::set<std::string>& names, const std::string& piece) {
  for (const std::string& n : names)
    if (n.find(piece) != std::string::npos) return true;
  return false;
}

TEST(RtasSymbols, TheModuleExportsItsFourEntryPointsOnly) {
  const Symbols s = ReadSymbols(TOLVANE_RTAS_MODULE);
  ASSERT_TRUE(s.readable) << "the RTAS module is a 64-bit ELF file";
  const std::set<std::string> expected = {"NewPlugIn", "_PI_GetRoutineDescriptor", "WinPlugInOpen", "WinPlugInClose"};
  EXPECT_EQ(s.exported, expected) << "exports of the RTAS module";
  EXPECT_TRUE(AnyContains(s.all, "Tolvane")) << "the RTAS module holds the plug-in object";
}

TEST(RtasSymbols, TheVst3BundleHoldsNothingOfTheRtasSide) {
  const Symbols vst3 = ReadSymbols(TOLVANE_VST3_LIBRARY);
  ASSERT_TRUE(vst3.readable) << "the VST 3 module is a 64-bit ELF file";
  EXPECT_TRUE(AnyContains(vst3.all, "Tolvane")) << "the VST 3 module holds the plug-in object";
  const Symbols rtas = ReadSymbols(TOLVANE_RTAS_MODULE);
  for (const char* piece : kRtasNames) {
    EXPECT_FALSE(AnyContains(vst3.all, piece)) << "no symbol of the VST 3 module names " << piece;
    // The same search finds them where they are, so an empty result above means something.
    if (!rtas.all.empty() && rtas.all.size() > rtas.exported.size()) {
      EXPECT_TRUE(AnyContains(rtas.all, piece)) << "the RTAS module has a symbol naming " << piece;
    }
  }
}

}  // namespace
