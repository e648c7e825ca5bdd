#pragma once

#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace platform {

// One sample of the platform sampler with the notes and velocities it answers: its audio
// (one or two channels, each followed by one guard sample of 0), the rate it was recorded
// at, the key whose pitch it holds, its key and velocity ranges and its forward loop.
// With `pitchTracking` off every key plays the sample at its recorded pitch; a `oneShot`
// zone plays to its end whatever note-offs arrive. Built on a control thread; immutable
// while an instrument plays it.
struct SamplerZone {
    std::filesystem::path url;
    double sampleRate = 44100;
    std::vector<float> left;  // frames + 1 guard sample
    std::vector<float> right; // empty for a mono sample
    std::uint8_t rootKey = 60;
    double detuneCents = 0;
    std::uint8_t lowKey = 0;
    std::uint8_t highKey = 127;
    std::uint8_t lowVelocity = 0;
    std::uint8_t highVelocity = 127;
    bool loops = false;
    std::int64_t loopStart = 0; // first frame of the loop
    std::int64_t loopEnd = 0;   // frame after its last
    bool pitchTracking = true;
    bool oneShot = false;

    // Frames of audio, without the guard. Any thread.
    std::int64_t frames() const noexcept { return left.empty() ? 0 : static_cast<std::int64_t>(left.size()) - 1; }

    // Whether a note of this key and velocity plays the zone. Any thread.
    bool holds(std::uint8_t key, std::uint8_t velocity) const noexcept {
        return key >= lowKey && key <= highKey && velocity >= lowVelocity && velocity <= highVelocity;
    }
};

// Reads one sound file (WAV, AIFF, CAF or FLAC) as a zone. The file's instrument data
// gives the root key, fine tuning, key and velocity ranges and the first loop (a WAV file's
// "smpl" and "inst" chunks); without it the zone has root 60 and answers every key and
// velocity. A file that cannot be read, holds no frames or has a loop outside its frames
// gives an error naming the file. Control thread.
std::expected<SamplerZone, Error> loadSamplerZone(const std::filesystem::path& url);

} // namespace platform
