#pragma once

#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifterAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The pitch shifter node: every channel shifted by `shift` semitones (two octaves either way)
// without changing its duration, by two taps sweeping a delay line over `windowSize` samples
// with `crossfade` samples of fade; `stop()` and `bypass()` pass the input through. Control thread.
class VLPitchShifter : public VLEffectNode<VLPitchShifter, VLPitchShifterAudioUnit> {
    using Row = VLPitchShifterParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:shift:windowSize:crossfade:)";
    static constexpr const char* kClassName = "VLPitchShifter";

    // Effect "pshf" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultShift = defaultValue(Row::shift);
    static constexpr double defaultWindowSize = defaultValue(Row::windowSize);
    static constexpr double defaultCrossfade = defaultValue(Row::crossfade);
    static constexpr ClosedRange<double> shiftRange = range(Row::shift);
    static constexpr ClosedRange<double> windowSizeRange = range(Row::windowSize);
    static constexpr ClosedRange<double> crossfadeRange = range(Row::crossfade);

    // A pitch shifter fed by `input` when given.
    static std::shared_ptr<VLPitchShifter> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                  double shift = defaultShift, double windowSize = defaultWindowSize,
                                                  double crossfade = defaultCrossfade);

    const std::shared_ptr<AUParameter>& shiftParameter() const noexcept { return parameter(Row::shift); }
    const std::shared_ptr<AUParameter>& windowSizeParameter() const noexcept { return parameter(Row::windowSize); }
    const std::shared_ptr<AUParameter>& crossfadeParameter() const noexcept { return parameter(Row::crossfade); }

    // Semitones.
    double shift() const noexcept { return value(Row::shift); }
    void setShift(double v) { setValue(Row::shift, v); }
    // Samples.
    double windowSize() const noexcept { return value(Row::windowSize); }
    void setWindowSize(double v) { setValue(Row::windowSize, v); }
    double crossfade() const noexcept { return value(Row::crossfade); }
    void setCrossfade(double v) { setValue(Row::crossfade, v); }

private:
    friend class VLEffectNode<VLPitchShifter, VLPitchShifterAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
