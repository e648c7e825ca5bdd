#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentNode.hpp"

#include <memory>

// The plucked string node: a delay-loop string, plucked by each trigger; frequencies below its
// lowest (110 Hz) sound in the octave above it. Control thread.
class VLPluckedString : public VLInstrumentNode<VLPluckedString, VLPluckedStringAudioUnit> {
    using Row = VLPluckedStringParameters;

public:
    static constexpr const char* kClassName = "VLPluckedString";

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);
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
