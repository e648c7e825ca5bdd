#pragma once

#include <cstdint>
#include <vector>

namespace soundbundle {

// One rendered sample: interleaved frames in -1…1, and its sustain loop when it has one.
// The loop plays frames loopStart…loopEnd and goes on at loopStart + 1, so the frame at
// loopEnd repeats the one at loopStart.
struct RenderedNote {
    int channels = 1;
    int sampleRate = 44100;
    std::vector<float> frames;
    bool looped = false;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;

    std::int64_t frameCount() const { return static_cast<std::int64_t>(frames.size()) / channels; }
};

// What a voice is asked to render: the pitch, the velocity layer's loudness (0…1) and brightness (0…1).
struct NoteRequest {
    int rootKey = 60;
    int channels = 1;
    int sampleRate = 44100;
    double level = 1.0;
    double brightness = 1.0;
    unsigned seed = 1;
};

// The frequency of a MIDI note in equal temperament, A4 = 440 Hz.
double noteFrequency(int note);

}  // namespace soundbundle
