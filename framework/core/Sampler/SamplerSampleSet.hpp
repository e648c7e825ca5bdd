#pragma once

#include "framework/core/Sampler/MappedSampleBuffer.hpp"

#include <array>
#include <memory>
#include <vector>

namespace VeloraCore {

// The loaded samples of a sampler core with the key map built over them: what the render thread plays
// from. A set is built whole on a control thread and handed to the render thread, which only reads it;
// buffers are shared between successive sets, so rebuilding a key map copies no audio.
class SamplerSampleSet {
public:
    static constexpr int kNoteCount = 128;

    // Maps every note to the samples whose root frequency lies nearest to the note's frequency (in hertz,
    // on the fixed 440 Hz scale); ties map several samples, which velocity then separates. Control thread.
    void buildSimpleKeyMap(const std::array<float, kNoteCount>& noteFrequencies);
    // Maps every note to the samples whose note range holds its frequency. Control thread.
    void buildKeyMap(const std::array<float, kNoteCount>& noteFrequencies);

    // The sample for a note and velocity, or null. Render thread.
    MappedSampleBuffer* lookupSample(unsigned noteNumber, unsigned velocity) const noexcept;

    // Frequency of a note on the fixed 440 Hz scale, single precision. Any thread.
    static float equalTemperedHz(int noteNumber) noexcept;

    std::vector<std::shared_ptr<MappedSampleBuffer>> sampleList;            // in load order
    std::array<std::vector<MappedSampleBuffer*>, kNoteCount> keyMap;        // by MIDI note
    bool isKeyMapValid = false;
};

} // namespace VeloraCore
