#pragma once

#include <string>

// The font file for family at the weight asked (bold or normal) among the fonts Windows has
// installed, for FreeType: *pFile its path, *pIndex the face in it, *pIsBold whether the file's face
// is bold already. A family Windows lacks gets the first installed of Verdana's stand-ins (DejaVu
// Sans, which fontconfig picks for Verdana on Linux; Tahoma; Arial). False when none is there.
bool WinMatchFontFile(const char* family, bool bold, std::string* pFile, int* pIndex, bool* pIsBold);
