#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The plucked string node: a delay-loop string, plucked by each trigger; frequencies below its
// lowest (110 Hz) sound in the octave above it. Control thread.
class VLPluckedString : public VLInstrumentNode<VLPluckedString, VLPluckedStringAudioUnit> {
public:
    static constexpr const char* kClassName = "VLPluckedString";

    static constexpr ClosedRange<double> frequencyRange{0.0, 22000.0};
    static constexpr ClosedRange<double> amplitudeRange{0.0, 1.0};
    static constexpr double defaultFrequency = 110.0;
    static constexpr double defaultAmplitude = 0.5;
    // The kernel's lowest frequency; the node has nothing of that name.
    static constexpr double defaultLowestFrequency = 110.0;

    // Generator "pluk" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A string of these values (there is no parameterless form), its unit attached to the shared engine.
    static std::shared_ptr<VLPluckedString> create(double frequency, double amplitude);

private:
    friend VLInstrumentNode;
    using VLInstrumentNode::VLInstrumentNode;
};
