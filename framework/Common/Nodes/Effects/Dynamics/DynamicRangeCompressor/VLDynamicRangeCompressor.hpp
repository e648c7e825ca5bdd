#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressorAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The compressor node: every channel compressed above `threshold` decibels by `ratio`, the
// reduction rising over `attackDuration` and falling over `releaseDuration` seconds; `stop()`
// and `bypass()` pass the input through. `compressionAmount` reads how much the last render
// call changed the signal. Control thread.
class VLDynamicRangeCompressor : public VLEffectNode<VLDynamicRangeCompressor, VLDynamicRangeCompressorAudioUnit> {
    using Row = VLDynamicRangeCompressorParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:ratio:threshold:attackDuration:releaseDuration:)";
    static constexpr const char* kClassName = "VLDynamicRangeCompressor";

    // Effect "cpsr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultRatio = defaultValue(Row::ratio);
    static constexpr double defaultThreshold = defaultValue(Row::threshold);
    static constexpr double defaultAttackDuration = defaultValue(Row::attackDuration);
    static constexpr double defaultReleaseDuration = defaultValue(Row::releaseDuration);
    static constexpr ClosedRange<double> ratioRange = range(Row::ratio);
    static constexpr ClosedRange<double> thresholdRange = range(Row::threshold);
    static constexpr ClosedRange<double> attackDurationRange = range(Row::attackDuration);
    static constexpr ClosedRange<double> releaseDurationRange = range(Row::releaseDuration);

    // A compressor fed by `input` when given.
    static std::shared_ptr<VLDynamicRangeCompressor> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                            double ratio = defaultRatio,
                                                            double threshold = defaultThreshold,
                                                            double attackDuration = defaultAttackDuration,
                                                            double releaseDuration = defaultReleaseDuration);

    const std::shared_ptr<AUParameter>& ratioParameter() const noexcept { return parameter(Row::ratio); }
    const std::shared_ptr<AUParameter>& thresholdParameter() const noexcept { return parameter(Row::threshold); }
    const std::shared_ptr<AUParameter>& attackDurationParameter() const noexcept {
        return parameter(Row::attackDuration);
    }
    const std::shared_ptr<AUParameter>& releaseDurationParameter() const noexcept {
        return parameter(Row::releaseDuration);
    }

    double ratio() const noexcept { return value(Row::ratio); }
    void setRatio(double v) { setValue(Row::ratio, v); }
    // Decibels.
    double threshold() const noexcept { return value(Row::threshold); }
    void setThreshold(double v) { setValue(Row::threshold, v); }
    // Seconds.
    double attackDuration() const noexcept { return value(Row::attackDuration); }
    void setAttackDuration(double v) { setValue(Row::attackDuration, v); }
    double releaseDuration() const noexcept { return value(Row::releaseDuration); }
    void setReleaseDuration(double v) { setValue(Row::releaseDuration, v); }

    // The mean absolute change the last render call made to its samples; 0 without a unit. Any thread.
    float compressionAmount() const {
        return internalAU() ? internalAU()->parameterWithAddress(Row::compressionAmount) : 0.0f;
    }

private:
    friend class VLEffectNode<VLDynamicRangeCompressor, VLDynamicRangeCompressorAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
