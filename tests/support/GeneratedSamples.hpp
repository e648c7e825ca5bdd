#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Small multisamples for the sampler tests: sine waves written as 16-bit files through
// libsndfile (WAV, AIFF, CAF or FLAC by the path's extension), a WAV file with the
// instrument data a sampler reads ("smpl": root key and loop; "inst": key and velocity
// ranges), and pitch estimates of rendered audio.

namespace testkit {

struct GeneratedSample {
    double frequency = 440;
    double sampleRate = 44100;
    std::int64_t frames = 44100;
    int channels = 1;
    float amplitude = 0.5f;
    bool instrumentData = true; // false: a plain file; only WAV files carry it
    std::uint8_t rootKey = 69;
    std::uint8_t lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop; // first frame, frame after the last
};

// Writes the sample at `path`; false when it cannot be written.
bool writeSample(const std::filesystem::path& path, const GeneratedSample& sample);

// The frequency of a periodic signal from its rising zero crossings (interpolated), in Hz;
// 0 with fewer than two crossings.
double estimateFrequency(const float* samples, std::size_t count, double sampleRate);

// The frequency between `lowestHz` and `highestHz` whose period best repeats the signal
// (autocorrelation, refined between lags), in Hz; for sounds with strong overtones.
double estimatePeriodicFrequency(const float* samples, std::size_t count, double sampleRate, double lowestHz,
                                 double highestHz);

// The largest absolute sample.
float peak(const float* samples, std::size_t count);

} // namespace testkit
