/*
 * Gives named access to six parameters that the base node handles by index. Each name maps to one
 * fixed index, the same as the kernel's address, and getters, setters and parameter accessors all
 * use it. A change of order must therefore be made in the node, the unit's rows and the kernel
 * together.
 */
#pragma once

#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessorAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectNode.hpp"

#include <memory>

// The guitar processor node: input gain, the arctangent saturation driven by `distortion`, a
// three-band tone stack (`lowGain`, `midGain`, `highGain`, each -1 to 1) and an output gain, on
// channels 0 and 1. Control thread.
class VLBrontalGuitarProcessor
    : public VLOlderEffectNode<VLBrontalGuitarProcessor, VLBrontalGuitarProcessorAudioUnit, 6> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:preGain:postGain:lowGain:midGain:highGain:distortion:)";
    static constexpr const char* kClassName = "VLBrontalGuitarProcessor";
    // Listed by index, and spelled as the identifiers in the unit's parameter rows.
    static constexpr const char* kIdentifiers[6] = {"preGain", "postGain", "lowGain", "midGain", "highGain",
                                                    "distortion"};

    // Effect "dlrh" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // The defaults are the same numbers as in the private constructor, the unit's rows and the
    // kernel's table, so change them in all four places.
    static std::shared_ptr<VLBrontalGuitarProcessor> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                            double preGain = 5.0, double postGain = 0.7,
                                                            double lowGain = 0.0, double midGain = 0.0,
                                                            double highGain = 0.0, double distortion = 1.0);

    const std::shared_ptr<AUParameter>& preGainParameter() const noexcept { return parameter(0); }
    const std::shared_ptr<AUParameter>& postGainParameter() const noexcept { return parameter(1); }
    const std::shared_ptr<AUParameter>& lowGainParameter() const noexcept { return parameter(2); }
    const std::shared_ptr<AUParameter>& midGainParameter() const noexcept { return parameter(3); }
    const std::shared_ptr<AUParameter>& highGainParameter() const noexcept { return parameter(4); }
    const std::shared_ptr<AUParameter>& distortionParameter() const noexcept { return parameter(5); }

    // Applied before the saturation, so it also changes how hard the signal is driven: at 5 a
    // sample of 0.1 enters the stage as 0.5.
    double preGain() const noexcept { return value(0); }
    void setPreGain(double v) { setValue(0, v); }
    // Applied last, together with the distortion's level correction: 0.7 at distortion 1 gives a
    // factor of 0.7 / 0.8 = 0.875.
    double postGain() const noexcept { return value(1); }
    void setPostGain(double v) { setValue(1, v); }
    // The band gains are control positions, not decibels: at 1 the low band gets 2 dB, the mid
    // band 2.5 dB and the high band 15 dB, and 0 leaves a band flat.
    double lowGain() const noexcept { return value(2); }
    void setLowGain(double v) { setValue(2, v); }
    double midGain() const noexcept { return value(3); }
    void setMidGain(double v) { setValue(3, v); }
    double highGain() const noexcept { return value(4); }
    void setHighGain(double v) { setValue(4, v); }
    // Raises the drive and lowers the output level in proportion, from 1 to 20.
    double distortion() const noexcept { return value(5); }
    void setDistortion(double v) { setValue(5, v); }

private:
    friend class VLOlderEffectNode<VLBrontalGuitarProcessor, VLBrontalGuitarProcessorAudioUnit, 6>;
    // Starting values by index, private so that nodes are made through `create`.
    VLBrontalGuitarProcessor() : VLOlderEffectNode({5.0, 0.7, 0.0, 0.0, 0.0, 1.0}) {}
};
