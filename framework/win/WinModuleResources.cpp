#include "win/WinModuleResources.h"

#include <windows.h>

const unsigned char* FindModuleResource(void* hInstance, int id, const char* type, int* size)
{
  if (size) *size = 0;
  HMODULE module = static_cast<HMODULE>(hInstance);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!info) return nullptr;
  const DWORD bytes = SizeofResource(module, info);
  HGLOBAL loaded = LoadResource(module, info);
  // A loaded resource is mapped with its module, so LockResource only hands out the address.
  const void* pData = loaded ? LockResource(loaded) : nullptr;
  if (!pData || bytes == 0 || bytes > 0x7fffffff) return nullptr;
  if (size) *size = static_cast<int>(bytes);
  return static_cast<const unsigned char*>(pData);
}
