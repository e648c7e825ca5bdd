#pragma once

#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadderAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The resonant Moog-ladder low-pass filter node, with two presets and a preset text. Control thread.
class VLMoogLadder : public VLFilterNode<VLMoogLadder, VLMoogLadderAudioUnit> {
public:
    static constexpr const char* kClassName = "VLMoogLadder";
    static constexpr const char* kSubType = "mgld";
    static constexpr const char* kConstructorName = "init(_:cutoffFrequency:resonance:)";

    // A Moog-ladder filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLMoogLadder> create(const std::shared_ptr<VLOutput>& input = nullptr, double cutoffFrequency = VLMoogLadderParameters::table[0].defaultValue, double resonance = VLMoogLadderParameters::table[1].defaultValue) {
        return make(input, {cutoffFrequency, resonance});
    }

    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)
    VL_FILTER_PARAMETER(resonance, Resonance)

    // Cutoff 515.578 Hz, resonance 0.206, through the setters.
    void presetFogMoogLadder();
    // Cutoff 3088.157 Hz, resonance 0.075, through the setters.
    void presetDullNoiseMoogLadder();
    // Logs the current values as the text of a preset function, one entry a line.
    void printCurrentValuesAsPreset() const;

private:
    friend class VLFilterNode<VLMoogLadder, VLMoogLadderAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
