/*
 * Checks typed text against a plain decimal grammar, then has from_chars convert just the checked
 * span, so the locale plays no part.
 */
#include "igraphics/ITextEntry.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace
{
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool ParseTextEntryNumber(const char* text, double* pValue)
{
  if (!text || !pValue) return false;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  // The sign is consumed here because from_chars rejects a leading plus; a minus is applied after
  // conversion.
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // Checked by hand first: from_chars would accept "inf", "nan" and hexadecimal forms.
  const char* const numberStart = p;
  int digits = 0;
  while (IsDigit(*p)) { ++p; ++digits; }
  if (*p == '.')
  {
    ++p;
    while (IsDigit(*p)) { ++p; ++digits; }
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." fails.
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E')
  {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent needs a digit: "2e" and "2e+" fail.
    if (!IsDigit(*q)) return false;
    while (IsDigit(*q)) ++q;
    p = q;
  }
  const char* const numberEnd = p;
  while (IsBlank(*p)) ++p;
  if (*p != '\0') return false;

  double value = 0.0;
  const auto result = std::from_chars(numberStart, numberEnd, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != numberEnd || !std::isfinite(value)) return false;
  *pValue = negative ? -value : value;
  return true;
}
