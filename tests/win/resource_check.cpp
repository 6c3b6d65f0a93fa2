// Loads a module with LoadLibrary, as a Windows host does, and checks its editor images: resources
// of type "PNG" with ids 100 to 108, each a PNG of the size the editor lays out, and no others
// beside them. Usage: resource_check MODULE. Exit code 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{
  struct ExpectedImage
  {
    int id;
    // Only printed in the messages; the lookup goes by id alone.
    const char* name;
    unsigned width, height;
  };

  // The ids run without a gap, and the loop near the end of main probes the two just outside them.
  // An image added as 109 therefore needs its row here and a new upper probe there.
  const ExpectedImage kImages[] = {
    {100, "background", 616, 640},
    {101, "clip light", 32, 6},
    {102, "LED meter strip", 2336, 215},
    {103, "mode selector", 64, 32},
    {104, "value box", 64, 16},
    {105, "on/off selector", 64, 32},
    {106, "RMS channel-configuration selector", 64, 80},
    {107, "meter-mode selector", 64, 32},
    {108, "EBU channel-configuration selector", 64, 64},
  };

  // PNG stores its integers most significant byte first: 00 00 02 68 gives 2 * 256 + 104 = 616.
  // The first byte is made unsigned before its shift because a value of 0x80 or more would not fit
  // a signed int.
  unsigned BigEndian32(const unsigned char* p) { return unsigned(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
}

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: resource_check MODULE\n");
    return 2;
  }
  HMODULE module = LoadLibraryA(argv[1]);
  if (!module)
  {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  int failures = 0;
  for (const ExpectedImage& e : kImages)
  {
    // A failed step leaves null for the next, so a missing resource arrives at the test below as a
    // null pointer with size 0.
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(e.id), "PNG");
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const unsigned char* p = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    const DWORD size = info ? SizeofResource(module, info) : 0;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4,
    // height 4. The size is tested first so that no read passes the end of a short resource.
    if (!p || size < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
    {
      std::fprintf(stderr, "resource %d (%s): expected a PNG of type \"PNG\"\n", e.id, e.name);
      ++failures;
      continue;
    }
    const unsigned w = BigEndian32(p + 16), h = BigEndian32(p + 20);
    if (w != e.width || h != e.height)
    {
      std::fprintf(stderr, "resource %d (%s): expected %u x %u pixels, found %u x %u\n", e.id, e.name, e.width,
                   e.height, w, h);
      ++failures;
    }
    else
      std::printf("resource %d: %s, %u x %u, %lu bytes\n", e.id, e.name, w, h, static_cast<unsigned long>(size));
  }
  for (int id : {99, 109})
    if (FindResourceA(module, MAKEINTRESOURCEA(id), "PNG"))
    {
      std::fprintf(stderr, "resource %d: expected no image outside 100 to 108\n", id);
      ++failures;
    }
  // The resource pointers point into the loaded module, so it is freed only after the last read.
  FreeLibrary(module);
  return failures == 0 ? 0 : 1;
}
