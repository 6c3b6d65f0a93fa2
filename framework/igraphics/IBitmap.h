#pragma once

// A decoded image with N equal frames, stacked top to bottom or side by side. mData points to the
// decoded surface (a LICE_MemBitmap), owned by the editor that loaded it; null when the image could
// not be loaded. W and H are the whole image's size.
struct IBitmap
{
  void* mData;
  int W, H, N;
  bool mFramesAreHorizontal;

  IBitmap(void* pData = nullptr, int w = 0, int h = 0, int n = 1, bool framesAreHorizontal = false)
    : mData(pData), W(w), H(h), N(n > 0 ? n : 1), mFramesAreHorizontal(framesAreHorizontal) {}

  int FrameW() const { return mFramesAreHorizontal ? W / N : W; }
  int FrameH() const { return mFramesAreHorizontal ? H : H / N; }
};
