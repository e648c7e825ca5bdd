#pragma once

#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The amplitude envelope node: shapes whatever passes through it with an attack, decay,
// sustain and release envelope. `start()` opens the envelope's gate and `stop()` (and so
// `bypass()`) closes it: a stopped envelope fades out over the release time instead of
// passing its input through. A new node is silent until its first `start()`; a `start()`
// while open does not retrigger. Control thread (start and stop: any thread that plays notes).
class VLAmplitudeEnvelope : public VLEffectNode<VLAmplitudeEnvelope, VLAmplitudeEnvelopeAudioUnit> {
    using Row = VLAmplitudeEnvelopeParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:attackDuration:decayDuration:sustainLevel:releaseDuration:)";
    static constexpr const char* kClassName = "VLAmplitudeEnvelope";

    // Effect "adsr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultAttackDuration = defaultValue(Row::attackDuration);
    static constexpr double defaultDecayDuration = defaultValue(Row::decayDuration);
    static constexpr double defaultSustainLevel = defaultValue(Row::sustainLevel);
    static constexpr double defaultReleaseDuration = defaultValue(Row::releaseDuration);
    static constexpr ClosedRange<double> attackDurationRange = range(Row::attackDuration);
    static constexpr ClosedRange<double> decayDurationRange = range(Row::decayDuration);
    static constexpr ClosedRange<double> sustainLevelRange = range(Row::sustainLevel);
    static constexpr ClosedRange<double> releaseDurationRange = range(Row::releaseDuration);

    // An envelope fed by `input` when given, holding the values given.
    static std::shared_ptr<VLAmplitudeEnvelope> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                       double attackDuration = defaultAttackDuration,
                                                       double decayDuration = defaultDecayDuration,
                                                       double sustainLevel = defaultSustainLevel,
                                                       double releaseDuration = defaultReleaseDuration);

    const std::shared_ptr<AUParameter>& attackDurationParameter() const noexcept {
        return parameter(Row::attackDuration);
    }
    const std::shared_ptr<AUParameter>& decayDurationParameter() const noexcept {
        return parameter(Row::decayDuration);
    }
    const std::shared_ptr<AUParameter>& sustainLevelParameter() const noexcept { return parameter(Row::sustainLevel); }
    const std::shared_ptr<AUParameter>& releaseDurationParameter() const noexcept {
        return parameter(Row::releaseDuration);
    }

    // Seconds.
    double attackDuration() const noexcept { return value(Row::attackDuration); }
    void setAttackDuration(double v) { setValue(Row::attackDuration, v); }
    double decayDuration() const noexcept { return value(Row::decayDuration); }
    void setDecayDuration(double v) { setValue(Row::decayDuration, v); }
    // A gain factor; above 1 amplifies.
    double sustainLevel() const noexcept { return value(Row::sustainLevel); }
    void setSustainLevel(double v) { setValue(Row::sustainLevel, v); }
    double releaseDuration() const noexcept { return value(Row::releaseDuration); }
    void setReleaseDuration(double v) { setValue(Row::releaseDuration, v); }

private:
    friend class VLEffectNode<VLAmplitudeEnvelope, VLAmplitudeEnvelopeAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
