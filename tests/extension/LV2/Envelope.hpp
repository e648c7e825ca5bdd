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

// The windows in which the loudness rises through half the loudest window.
inline std::vector<std::size_t> rises(const std::vector<float>& peaks) {
    std::vector<std::size_t> found;
    if (peaks.empty()) return found;
    const float threshold = 0.5f * *std::max_element(peaks.begin(), peaks.end());
    for (std::size_t i = 1; i < peaks.size(); ++i)
        if (peaks[i - 1] < threshold && peaks[i] >= threshold) found.push_back(i);
    return found;
}

// The mean distance in windows between rises through half the loudest window; 0 with fewer
// than three rises.
inline double meanOnsetSpacing(const std::vector<float>& peaks) {
    const auto found = rises(peaks);
    if (found.size() < 3) return 0.0;
    return double(found.back() - found.front()) / double(found.size() - 1);
}

// The distance in windows between the steps of a pulse that may leave some out (a note released
// and played again between two steps): a distance between two rises counts as the whole number
// of median distances nearest to it. 0 with fewer than three rises.
inline double pulseSpacing(const std::vector<float>& peaks) {
    const auto found = rises(peaks);
    if (found.size() < 3) return 0.0;
    std::vector<std::size_t> distances;
    for (std::size_t i = 1; i < found.size(); ++i) distances.push_back(found[i] - found[i - 1]);
    std::vector<std::size_t> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double step = double(sorted[sorted.size() / 2]);
    double steps = 0.0;
    for (const std::size_t d : distances) steps += std::max(1.0, std::round(double(d) / step));
    return double(found.back() - found.front()) / steps;
}

} // namespace envelope
