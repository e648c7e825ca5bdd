/*
 * Lists for every note the samples that suit its frequency, then picks one by note and velocity.
 * Either build method replaces the whole map. The lists hold raw pointers to buffers owned through
 * `sampleList`, so a sample removed there needs a rebuild before the next lookup.
 */
#include "framework/core/Sampler/SamplerSampleSet.hpp"

#include <cmath>

namespace VeloraCore {

float SamplerSampleSet::equalTemperedHz(int noteNumber) noexcept {
    return 440.0f * std::pow(2.0f, static_cast<float>(noteNumber - 69) / 12.0f);
}

void SamplerSampleSet::buildSimpleKeyMap(const std::array<float, kNoteCount>& noteFrequencies) {
    isKeyMapValid = false;
    for (int n = 0; n < kNoteCount; ++n) {
        auto& list = keyMap[static_cast<std::size_t>(n)];
        list.clear();
        if (sampleList.empty()) {
            continue;
        }
        const float frequency = noteFrequencies[static_cast<std::size_t>(n)];
        float nearest = 1000000.0f;
        // Distance is in hertz, not semitones: 320 Hz lies 100 from note 57 (220 Hz) and 120 from
        // note 69 (440 Hz), so note 57 wins.
        for (const auto& sample : sampleList) {
            nearest = std::min(nearest, std::fabs(equalTemperedHz(sample->noteNumber) - frequency));
        }
        for (const auto& sample : sampleList) {
            // Exact equality works because the same expression is computed again.
            if (std::fabs(equalTemperedHz(sample->noteNumber) - frequency) == nearest) {
                list.push_back(sample.get());
            }
        }
    }
    isKeyMapValid = true;
}

void SamplerSampleSet::buildKeyMap(const std::array<float, kNoteCount>& noteFrequencies) {
    isKeyMapValid = false;
    for (int n = 0; n < kNoteCount; ++n) {
        auto& list = keyMap[static_cast<std::size_t>(n)];
        list.clear();
        const float frequency = noteFrequencies[static_cast<std::size_t>(n)];
        for (const auto& sample : sampleList) {
            // Both ends count. Ranges ending at 64 (329.6 Hz) and starting at 65 (349.2 Hz) both
            // miss 335 Hz, which leaves that list empty.
            if (equalTemperedHz(sample->minimumNoteNumber) <= frequency &&
                frequency <= equalTemperedHz(sample->maximumNoteNumber)) {
                list.push_back(sample.get());
            }
        }
    }
    isKeyMapValid = true;
}

MappedSampleBuffer* SamplerSampleSet::lookupSample(unsigned noteNumber, unsigned velocity) const noexcept {
    if (noteNumber >= static_cast<unsigned>(kNoteCount)) {
        return nullptr;
    }
    const auto& list = keyMap[noteNumber];
    if (list.size() == 1) {
        // A single sample plays at any velocity, even outside its bounds.
        return list.front();
    }
    const auto v = static_cast<long long>(velocity);
    for (MappedSampleBuffer* sample : list) {
        // One negative bound is enough to accept every velocity; where ranges overlap, the sample
        // earlier in `sampleList` wins.
        if (sample->minimumVelocity < 0 || sample->maximumVelocity < 0 ||
            (sample->minimumVelocity <= v && v <= sample->maximumVelocity)) {
            return sample;
        }
    }
    return nullptr;
}

} // namespace VeloraCore
