#pragma once

#include <cstddef>
#include <vector>

// Measures of rendered sound made without the framework's own analysis: the strongest
// frequency of a spectrum, level, non-finite samples and runs of dropped (zero) samples.

namespace testkit {

// The frequency of the strongest spectral peak of `count` samples (Hann window over the largest
// power of two that fits, the peak placed between bins by a parabola through the logarithms of
// the three bins around it), in Hz; 0 for fewer than 64 samples or silence. Above `lowestHz` only.
double spectralPeakFrequency(const float* samples, std::size_t count, double sampleRate, double lowestHz = 20);

// The root-mean-square level.
double rms(const float* samples, std::size_t count);

// The number of samples that are not finite.
std::size_t nonFiniteCount(const float* samples, std::size_t count);

// A run of consecutive samples that are exactly 0 inside a signal that is otherwise sounding:
// its first index and its length. Runs touching the start or the end are not counted.
struct ZeroRun {
    std::size_t first = 0;
    std::size_t length = 0;
};
std::vector<ZeroRun> zeroRuns(const float* samples, std::size_t count);

} // namespace testkit
