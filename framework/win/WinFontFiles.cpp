#include "win/WinFontFiles.h"

#include <windows.h>

#include <cctype>

namespace
{
  struct FontFiles
  {
    const char* family;
    const char* regular;
    const char* bold;
  };

  // File names in the Windows font folder, for the families the editor's styles name and the
  // stand-ins tried, in this order, when a family is missing.
  const FontFiles kKnownFiles[] = {
    {"verdana", "verdana.ttf", "verdanab.ttf"},
    {"dejavu sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"tahoma", "tahoma.ttf", "tahomabd.ttf"},
    {"arial", "arial.ttf", "arialbd.ttf"},
  };

  std::string Lower(std::string s)
  {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string FontFolder()
  {
    char dir[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "C:\\Windows\\Fonts\\";
    return std::string(dir) + "\\Fonts\\";
  }

  bool IsFile(const std::string& path)
  {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // A file name from the font registry is relative to the font folder unless it has a drive or a root.
  std::string InFolder(const std::string& folder, const std::string& file)
  {
    if (file.size() > 1 && (file[1] == ':' || file[0] == '\\')) return file;
    return folder + file;
  }

  // The registered file of "<family>[ Bold] (TrueType)"; empty when there is none.
  std::string RegisteredFile(const std::string& family, bool bold)
  {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
      return std::string();
    const std::string name = family + (bold ? " Bold" : "") + " (TrueType)";
    char data[MAX_PATH] = {};
    DWORD size = sizeof data - 1, type = 0;
    std::string file;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      file.assign(data, strnlen(data, size));
    RegCloseKey(key);
    return file;
  }

  bool Choose(const std::string& path, bool isBold, std::string* pFile, bool* pIsBold)
  {
    if (path.empty() || !IsFile(path)) return false;
    *pFile = path;
    *pIsBold = isBold;
    return true;
  }
}

bool WinMatchFontFile(const char* family, bool bold, std::string* pFile, int* pIndex, bool* pIsBold)
{
  if (!family || !pFile || !pIndex || !pIsBold) return false;
  const std::string folder = FontFolder();
  *pIndex = 0;
  // The family as registered, bold face first when bold is asked.
  if (bold && Choose(InFolder(folder, RegisteredFile(family, true)), true, pFile, pIsBold)) return true;
  if (Choose(InFolder(folder, RegisteredFile(family, false)), false, pFile, pIsBold)) return true;
  // The family's usual files, then the stand-ins.
  const std::string wanted = Lower(family);
  for (int pass = 0; pass < 2; ++pass)
    for (const FontFiles& f : kKnownFiles)
    {
      if (pass == 0 && wanted != f.family) continue;
      if (bold && Choose(folder + f.bold, true, pFile, pIsBold)) return true;
      if (Choose(folder + f.regular, false, pFile, pIsBold)) return true;
    }
  return false;
}
