#pragma once

// The state behind `VLCoreSampler`, shared by the source files of the class. Only those include it.

#include "framework/core/Sampler/VLCoreSampler.hpp"

#include "framework/core/Sampler/ADSREnvelope.hpp"
#include "framework/core/Sampler/AHDSHREnvelope.hpp"
#include "framework/core/Sampler/FunctionTableOscillator.hpp"
#include "framework/core/Sampler/SamplerCommandQueue.hpp"
#include "framework/core/Sampler/SamplerSampleSet.hpp"
#include "framework/core/Sampler/SamplerSampleSetExchange.hpp"
#include "framework/core/Sampler/SamplerVoice.hpp"
#include "framework/core/Sampler/SustainPedalLogic.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

struct VLCoreSampler::Data {
    // Amplitude, filter and pitch envelope settings, in the order of their setters.
    static constexpr unsigned kEnvelopeValueCount = 14;

    VeloraCore::SamplerCommandQueue commands;
    std::atomic<bool> renderActive{false};
    std::atomic<std::uint64_t> dropped{0};

    // Control side: the samples being loaded, and the note table for key maps.
    std::unique_ptr<VeloraCore::SamplerSampleSet> staging = std::make_unique<VeloraCore::SamplerSampleSet>();
    // The staged samples a load in progress set aside; they come back when the load is abandoned.
    std::unique_ptr<VeloraCore::SamplerSampleSet> setAside;
    std::array<float, kNoteCount> controlNoteFrequencies{};
    std::atomic<bool> keyMapValid{false};
    float controlEnvelopeRate = 44100.0f;
    std::array<std::atomic<float>, kEnvelopeValueCount> envelopeShadow{};

    // Hand-over between the threads.
    VeloraCore::SamplerSampleSetExchange sampleSets;

    // Render side.
    VeloraCore::AHDSHREnvelopeParameters ampEnvelopeParameters;
    VeloraCore::ADSREnvelopeParameters filterEnvelopeParameters;
    VeloraCore::ADSREnvelopeParameters pitchEnvelopeParameters;
    std::array<VeloraCore::SamplerVoice, kMaxVoices> voices;
    VeloraCore::FunctionTableOscillator vibratoLFO;
    VeloraCore::SustainPedalLogic pedalLogic;
    std::array<float, kNoteCount> noteFrequencies{};
    std::array<float, kChunkFrames> scratch{};
    // Voices holding a note after the last chunk, and whether a note operation since then may
    // have started one: with neither, the chunk's voice loop is skipped.
    unsigned soundingVoices = 0;
    bool voicesMayStart = true;
    // Bit i set: voice i held a note after the last chunk.
    std::uint64_t soundingMask = 0;
    static_assert(kMaxVoices <= 64, "one bit a voice");
    // The voice LFO choice every voice holds.
    bool restartVoiceLFOGiven = false;
};
