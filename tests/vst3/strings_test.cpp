// Text into VST 3's UTF-16 fields: well-formed UTF-8 converts exactly; every ill-formed sequence
// (overlong forms, surrogates, code points past U+10FFFF, bytes that never start a character,
// sequences cut short) becomes U+FFFD, one per maximal ill-formed part, never a wrong character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vst3/Vst3Strings.h"

namespace {

// Converts through a buffer one unit longer than maxChars and filled with 0x7777, so a terminator
// that was not written shows up as a non-zero unit at index n. maxChars counts the terminator; the
// returned n does not.
std::vector<unsigned> ToUtf16(const std::string& text, int maxChars = 128) {
  std::vector<Steinberg::char16> out(static_cast<size_t>(maxChars) + 1, 0x7777);
  const int n = vst3::Utf8ToUtf16(text.c_str(), out.data(), maxChars);
  EXPECT_EQ(out[static_cast<size_t>(n)], 0) << "the text is terminated after its " << n << " units";
  return std::vector<unsigned>(out.begin(), out.begin() + n);
}

TEST(Utf8ToUtf16Test, WellAndIllFormedSequences) {
  const unsigned R = 0xFFFD;
  // An ill-formed part is the longest prefix that could still have become a character. E2 82 is
  // such a prefix, so it gives one U+FFFD; in E0 80 AF the 80 cannot follow E0, so all three bytes
  // stand alone and give three.
  struct Case {
    const char* what;
    // A \x escape takes in every hex digit after it, so a letter that follows one here has to be
    // outside a to f, such as z.
    std::string utf8;
    std::vector<unsigned> utf16;
  } cases[] = {
      {"ASCII", "Ab", {0x41, 0x62}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes, a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"the last code point, U+10FFFF", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}},
      {"overlong '/' in two bytes", "\xC0\xAF", {R, R}},
      {"overlong in two bytes, C1", "\xC1\xBF", {R, R}},
      {"overlong '/' in three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"a surrogate code point, U+D800", "\xED\xA0\x80", {R, R, R}},
      {"a surrogate code point, U+DFFF", "\xED\xBF\xBF", {R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"lead byte F5", "\xF5\x80\x80\x80", {R, R, R, R}},
      {"lead byte F8 (five bytes)", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
      {"lead bytes FE and FF", "\xFE\xFF", {R, R}},
      {"a stray continuation byte", "a\x80z", {0x61, R, 0x7A}},
      {"cut short at the end", "a\xE2\x82", {0x61, R}},
      {"cut short before ASCII", "\xE2\x82z", {R, 0x7A}},
      {"cut short before another character", "\xF0\x9F\xC3\xA9", {R, 0xE9}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.what;
}

TEST(Utf8ToUtf16Test, CutToTheField) {
  EXPECT_EQ(ToUtf16("abc", 3), (std::vector<unsigned>{0x61, 0x62})) << "three units hold two characters and the terminator";
  // The pair needs two units and the terminator a third, but "a" leaves only two of the three.
  EXPECT_EQ(ToUtf16("a\xF0\x9F\x98\x80", 3), (std::vector<unsigned>{0x61})) << "a surrogate pair is never split";
  EXPECT_EQ(ToUtf16("abc", 1), std::vector<unsigned>{}) << "one unit holds the terminator only";
  EXPECT_EQ(vst3::Utf8ToUtf16(nullptr, nullptr, 8), 0) << "no field, nothing written";
}

}  // namespace
