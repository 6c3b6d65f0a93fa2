#pragma once

#include <cstdint>

// An editor view of a process, made by a view creator the group registered by name. Lifecycle:
// made and deleted on the host's GUI thread, before its process is deleted.
class CEffectView
{
public:
  virtual ~CEffectView() = default;
  virtual void GetSize(int* pWidth, int* pHeight) const = 0;
  // Host's GUI thread: the whole view into width x height pixels (row-major, 0xAARRGGBB); false when
  // the view has nothing to draw into pixels of that size.
  virtual bool Draw(uint32_t* pixels, int width, int height) = 0;
};
