// The number typed into a text entry: the input, cut at its first NUL, is the typed text, held in a
// buffer that ends right after its terminator (AddressSanitizer reports any read past it). Checked
// against a grammar of this test's own and the C library's strtod: an accepted text is a number of
// that grammar with a finite value equal to strtod's; a text of the grammar whose value strtod reads
// finite and in range is accepted; anything refused leaves the value untouched.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "igraphics/ITextEntry.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// blanks, [+-], digits with at most one point (a digit somewhere), [eE[+-]digits], blanks.
bool OfTheGrammar(const char* s) {
  while (Blank(*s)) ++s;
  if (*s == '+' || *s == '-') ++s;
  bool digit = false;
  while (Digit(*s)) ++s, digit = true;
  if (*s == '.') {
    ++s;
    while (Digit(*s)) ++s, digit = true;
  }
  if (!digit) return false;
  if (*s == 'e' || *s == 'E') {
    ++s;
    if (*s == '+' || *s == '-') ++s;
    if (!Digit(*s)) return false;
    while (Digit(*s)) ++s;
  }
  while (Blank(*s)) ++s;
  return *s == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");  // strtod's decimal point is then '.', as the parser's always is
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  std::vector<char> text(data, data + length);
  text.push_back('\0');

  const double untouched = -12345.678;
  double value = untouched;
  const bool ok = ParseTextEntryNumber(text.data(), &value);
  const bool grammar = OfTheGrammar(text.data());
  errno = 0;
  const double expected = std::strtod(text.data(), nullptr);
  const bool inRange = errno != ERANGE && std::isfinite(expected);

  if (ok) {
    FUZZ_CHECK(grammar, "\"%s\" was accepted but is no number", text.data());
    FUZZ_CHECK(std::isfinite(value), "\"%s\" gave %g", text.data(), value);
    FUZZ_CHECK(value == expected, "\"%s\" gave %.17g, strtod %.17g", text.data(), value, expected);
  } else {
    FUZZ_CHECK(std::memcmp(&value, &untouched, sizeof value) == 0, "\"%s\" was refused but changed the value", text.data());
    FUZZ_CHECK(!(grammar && inRange), "\"%s\" is a number (%.17g) but was refused", text.data(), expected);
  }
  FUZZ_CHECK(!ParseTextEntryNumber(nullptr, &value) && !ParseTextEntryNumber(text.data(), nullptr),
             "a null text or value is refused");
  return 0;
}
