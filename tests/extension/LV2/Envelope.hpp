#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

// The loudness of a recording over time, and the spacing of the notes in it.
namespace envelope {

inline float peak(std::span<const float> samples) {
    float most = 0.0f;
    for (const float s : samples) most = std::max(most, std::fabs(s));
    return most;
}

// The peak of every `windowFrames` frames.
inline std::vector<float> windowPeaks(std::span<const float> samples, std::size_t windowFrames) {
    std::vector<float> peaks;
    for (std::size_t i = 0; i + windowFrames <= samples.size(); i += windowFrames)
        peaks.push_back(peak(samples.subspan(i, windowFrames)));
    return peaks;
}

// The mean distance in windows between rises through half the loudest window; 0 with fewer
// than three rises.
inline double meanOnsetSpacing(const std::vector<float>& peaks) {
    if (peaks.empty()) return 0.0;
    const float threshold = 0.5f * *std::max_element(peaks.begin(), peaks.end());
    std::vector<std::size_t> rises;
    for (std::size_t i = 1; i < peaks.size(); ++i)
        if (peaks[i - 1] < threshold && peaks[i] >= threshold) rises.push_back(i);
    if (rises.size() < 3) return 0.0;
    return double(rises.back() - rises.front()) / double(rises.size() - 1);
}

} // namespace envelope
