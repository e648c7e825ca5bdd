/*
 * Gives callers a typed face on a four-parameter effect whose machinery lives in the base
 * template. The `Row` addresses tie the parts together: each default, range, parameter object,
 * getter and setter names its row and leaves the lookup to the base, so this class holds no values
 * of its own. The same addresses are read by the kernel's `load`, which makes the parameter table
 * the one place where names, limits and defaults are stated.
 */
#pragma once

#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The tanh distortion node: a hyperbolic-tangent waveshaper with a gain before and after the
// curve and a shape for each half of the wave; `stop()` and `bypass()` pass the input through.
// Control thread.
class VLTanhDistortion : public VLEffectNode<VLTanhDistortion, VLTanhDistortionAudioUnit> {
    using Row = VLTanhDistortionParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:pregain:postgain:positiveShapeParameter:negativeShapeParameter:)";
    static constexpr const char* kClassName = "VLTanhDistortion";

    // Effect "dist" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // Taken from the table at compile time (pregain 2, postgain 0.5, both shapes 0) and reused as
    // `create`'s default arguments, so an edit to the table changes both.
    static constexpr double defaultPregain = defaultValue(Row::pregain);
    static constexpr double defaultPostgain = defaultValue(Row::postgain);
    static constexpr double defaultPositiveShapeParameter = defaultValue(Row::positiveShapeParameter);
    static constexpr double defaultNegativeShapeParameter = defaultValue(Row::negativeShapeParameter);
    // The limits come from the same table rows, for example 0 to 10 here and -10 to 10 for the
    // shapes.
    static constexpr ClosedRange<double> pregainRange = range(Row::pregain);
    static constexpr ClosedRange<double> postgainRange = range(Row::postgain);
    static constexpr ClosedRange<double> positiveShapeParameterRange = range(Row::positiveShapeParameter);
    static constexpr ClosedRange<double> negativeShapeParameterRange = range(Row::negativeShapeParameter);

    // A distortion fed by `input` when given, holding the values given.
    static std::shared_ptr<VLTanhDistortion> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                    double pregain = defaultPregain,
                                                    double postgain = defaultPostgain,
                                                    double positiveShapeParameter = defaultPositiveShapeParameter,
                                                    double negativeShapeParameter = defaultNegativeShapeParameter);

    // Hands out a reference to the shared pointer, not a copy; copy it to share ownership of the
    // parameter.
    const std::shared_ptr<AUParameter>& pregainParameter() const noexcept { return parameter(Row::pregain); }
    const std::shared_ptr<AUParameter>& postgainParameter() const noexcept { return parameter(Row::postgain); }
    const std::shared_ptr<AUParameter>& positiveShapeParameterParameter() const noexcept {
        return parameter(Row::positiveShapeParameter);
    }
    const std::shared_ptr<AUParameter>& negativeShapeParameterParameter() const noexcept {
        return parameter(Row::negativeShapeParameter);
    }

    double pregain() const noexcept { return value(Row::pregain); }
    // `v` goes on to the base as given: this class does no range check itself, so 12 is passed on
    // as 12 although `pregainRange` ends at 10.
    void setPregain(double v) { setValue(Row::pregain, v); }
    double postgain() const noexcept { return value(Row::postgain); }
    void setPostgain(double v) { setValue(Row::postgain, v); }
    double positiveShapeParameter() const noexcept { return value(Row::positiveShapeParameter); }
    void setPositiveShapeParameter(double v) { setValue(Row::positiveShapeParameter, v); }
    double negativeShapeParameter() const noexcept { return value(Row::negativeShapeParameter); }
    void setNegativeShapeParameter(double v) { setValue(Row::negativeShapeParameter, v); }

private:
    // Gives the base template access to this class's non-public members. The inherited
    // constructors keep the access they have in the base, whichever section the using line stands
    // in.
    friend class VLEffectNode<VLTanhDistortion, VLTanhDistortionAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
