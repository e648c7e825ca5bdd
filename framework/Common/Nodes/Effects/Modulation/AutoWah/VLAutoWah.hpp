#pragma once

#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWahAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The auto-wah node: a resonant band swept by the level of every channel, over a range `wah`
// widens, `mix` of it (a fraction) mixed with the input and scaled by `amplitude`; `stop()` and
// `bypass()` pass the input through. Control thread.
class VLAutoWah : public VLEffectNode<VLAutoWah, VLAutoWahAudioUnit> {
    using Row = VLAutoWahParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:wah:mix:amplitude:)";
    static constexpr const char* kClassName = "VLAutoWah";

    // Effect "awah" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static constexpr double defaultWah = defaultValue(Row::wah);
    static constexpr double defaultMix = defaultValue(Row::mix);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);
    static constexpr ClosedRange<double> wahRange = range(Row::wah);
    static constexpr ClosedRange<double> mixRange = range(Row::mix);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);

    // An auto-wah fed by `input` when given.
    static std::shared_ptr<VLAutoWah> create(const std::shared_ptr<VLOutput>& input = nullptr, double wah = defaultWah,
                                             double mix = defaultMix, double amplitude = defaultAmplitude);

    const std::shared_ptr<AUParameter>& wahParameter() const noexcept { return parameter(Row::wah); }
    const std::shared_ptr<AUParameter>& mixParameter() const noexcept { return parameter(Row::mix); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(Row::amplitude); }

    double wah() const noexcept { return value(Row::wah); }
    void setWah(double v) { setValue(Row::wah, v); }
    // A fraction: 1 is all filtered signal.
    double mix() const noexcept { return value(Row::mix); }
    void setMix(double v) { setValue(Row::mix, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }

private:
    friend class VLEffectNode<VLAutoWah, VLAutoWahAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
