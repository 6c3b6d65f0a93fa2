#pragma once

#include <cstdint>

// Test-only stand-in for the module's embedded images.
//   kTestImageId: a 4 x 6 PNG of three stacked 4 x 2 frames, frame k filled with TestFrameColour(k).
//   kCorruptImageId: bytes that are not a PNG.
// Any other id is unknown.
constexpr int kTestImageId = 100;
constexpr int kCorruptImageId = 101;
constexpr int kTestImageW = 4;
constexpr int kTestImageH = 6;
constexpr int kTestImageFrames = 3;

// 0xAARRGGBB of frame k.
uint32_t TestFrameColour(int k);
// Calls of FindEmbeddedResource so far.
int TestResourceLookups();
