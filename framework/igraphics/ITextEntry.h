#pragma once

// The number a user typed into a text entry field: optional blanks, an optional sign, digits with
// an optional decimal point (a point, whatever the process locale), an optional exponent, optional
// blanks. True with *pValue set for such text when its value is finite; false, *pValue untouched,
// for anything else ("abc", "", "1e999", "nan", "inf", "0x10", "1,5"). Reads up to the terminator
// and no further.
bool ParseTextEntryNumber(const char* text, double* pValue);
