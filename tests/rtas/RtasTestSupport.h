// Shared pieces of the RTAS suites: the built module, loaded once per test program as the host loads
// it (with the DAE that takes its open and close procedures), and small signal and chunk helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RtasHosting.h"

namespace rtastest {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kPlugInID = FourCC("MRF5");
constexpr uint32_t kMakerCode = FourCC("MRFD");
constexpr int kNumParams = 19;
constexpr int kNumControls = kNumParams + 1;  // the master bypass, then one per parameter
constexpr int kChunkSize = 208;

// Control numbers: parameter i is control i + 2.
constexpr int Control(int paramIdx) { return paramIdx + 2; }
enum { kType = 0, kSync, kRmsChannelConfig, kRmsMeterMode, kRmsWindow, kOutRmsIL, kOutRmsCrest = 10,
       kEbuChannelConfig = 11, kOutEbuIL = 12, kOutEbuLRA = 18 };

// The module under test, loaded on first use and kept for the program's life.
rtas_host::RtasModule& Module();
// Index of the effect type with that many channels in and out, -1 when there is none.
int TypeWithChannels(int channels);

// channels x frames samples of a sine of the given peak amplitude.
std::vector<std::vector<float>> Sine(int channels, int frames, double sampleRate, double frequencyHz,
                                     double amplitude);

// The 19 doubles of a chunk record's data (at offset 56).
std::vector<double> ChunkValues(const std::vector<uint8_t>& record);

}  // namespace rtastest
