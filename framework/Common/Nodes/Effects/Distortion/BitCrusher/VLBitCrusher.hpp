#pragma once

#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusherAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The bit crusher node: every channel held at `sampleRate` hertz (whatever the engine's rate)
// and quantised to `bitDepth` bits; `stop()` and `bypass()` pass the input through. Control thread.
class VLBitCrusher : public VLEffectNode<VLBitCrusher, VLBitCrusherAudioUnit> {
    using Row = VLBitCrusherParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:bitDepth:sampleRate:)";
    static constexpr const char* kClassName = "VLBitCrusher";

    // Effect "btcr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultBitDepth = defaultValue(Row::bitDepth);
    static constexpr double defaultSampleRate = defaultValue(Row::holdRate);
    static constexpr ClosedRange<double> bitDepthRange = range(Row::bitDepth);
    static constexpr ClosedRange<double> sampleRateRange = range(Row::holdRate);

    // A bit crusher fed by `input` when given.
    static std::shared_ptr<VLBitCrusher> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                double bitDepth = defaultBitDepth,
                                                double sampleRate = defaultSampleRate);

    const std::shared_ptr<AUParameter>& bitDepthParameter() const noexcept { return parameter(Row::bitDepth); }
    const std::shared_ptr<AUParameter>& sampleRateParameter() const noexcept { return parameter(Row::holdRate); }

    double bitDepth() const noexcept { return value(Row::bitDepth); }
    void setBitDepth(double v) { setValue(Row::bitDepth, v); }
    // Hertz.
    double sampleRate() const noexcept { return value(Row::holdRate); }
    void setSampleRate(double v) { setValue(Row::holdRate, v); }

private:
    friend class VLEffectNode<VLBitCrusher, VLBitCrusherAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
