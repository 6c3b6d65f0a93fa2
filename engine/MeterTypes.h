// Enumerations shared by the measuring engines and the plug-in, and the level conversions
// every readout goes through.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

enum ERmsChannelConfig
{
  kRmsStereo = 0,   // "Stereo": channels 0, 1
  kRmsLeft,         // "Left": channel 0
  kRmsRight,        // "Right": channel 1
  kRms4Channel,     // "4 Channel": channels 0 to 3
  kRms6Channel,     // "6 Channel": channels 0 to 5
  kNumRmsChannelConfigs
};

enum EEbuChannelConfig
{
  kEbu20Stereo = 0, // "2.0 Stereo": channels 0, 1
  kEbu40Surround,   // "4.0 Surround": channels 0 to 3
  kEbu41Surround,   // "4.1 Surround": channels 0 to 4, channels 3 and 4 weigh 1.41
  kEbu51Surround,   // "5.1 Surround": channels 0 to 5, channel 3 (LFE) weighs 0, 4 and 5 weigh 1.41
  kNumEbuChannelConfigs
};

enum EMeterMode
{
  kModeRms = 0,     // "RMS"
  kModeEbu,         // "EBU R128"
  kNumMeterModes
};

enum ERmsMeterMode
{
  kRmsDbfs = 0,     // "RMS (dBFS)"
  kRmsPlus3Db,      // "RMS +3dB (dBFS)": 3 dB added to the three RMS readouts
  kNumRmsMeterModes
};

namespace level
{
  // -144 dB (or LUFS) stands for silence in every readout.
  constexpr double kSilenceDb = -144.0;
  // Amplitude of -144 dB; at or below it a level reads as silence.
  constexpr double kSilenceAmplitude = 6.309e-08;
  // Mean square whose loudness is -144 LUFS.
  constexpr double kSilenceMeanSquare = 4.667e-15;
  // 20 / ln 10: dB of an amplitude through the natural logarithm.
  constexpr double kDbPerNeper = 8.685889638065037;
  // 10 / ln 10 cut to nine decimals, the factor of the loudness of a mean square.
  constexpr double kLoudnessFactor = 4.342944819;
  // BS.1770 offset of the loudness of a mean square, LU.
  constexpr double kLoudnessOffset = -0.691;

  // 20·log10|a| in dB, or -144 for silence (and for a value that is not a number).
  inline double AmplitudeToDb(double a)
  {
    return std::fabs(a) > kSilenceAmplitude ? kDbPerNeper * std::log(std::fabs(a)) : kSilenceDb;
  }

  // Loudness of a mean square in LUFS, unrounded; -144 at or below the silence floor.
  inline double MeanSquareToLufs(double m)
  {
    return std::fabs(m) > kSilenceMeanSquare ? kLoudnessFactor * std::log(m) + kLoudnessOffset : kSilenceDb;
  }

  // a when c, else b, through bit masks: both are computed and one is taken, where a conditional
  // (which the compiler may turn back into a branch) would be mispredicted on noisy data.
  inline double Choose(bool c, double a, double b)
  {
    std::uint64_t ba, bb;
    std::memcpy(&ba, &a, sizeof ba);
    std::memcpy(&bb, &b, sizeof bb);
    const std::uint64_t mask = -static_cast<std::uint64_t>(c);
    const std::uint64_t r = (ba & mask) | (bb & ~mask);
    double out;
    std::memcpy(&out, &r, sizeof out);
    return out;
  }

  // Readout rounding to 0.1, halves upward: 2.25 -> 2.3, -2.25 -> -2.2.
  inline double RoundTenth(double x) { return std::floor(10.0 * x + 0.5) / 10.0; }
}
