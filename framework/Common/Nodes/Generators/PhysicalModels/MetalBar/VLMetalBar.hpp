/*
 * Presents the bar's parameters as named properties over the generic generator node. Each name
 * maps to one row of `VLMetalBarParameters`, and that row is the key for its range, default, tree
 * parameter, getter and setter. The class keeps no value fields of its own; reads and writes go
 * through the base's `value` and `setValue`. `trigger` is the one operation that acts on the unit
 * directly.
 */
#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBarAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The metal bar node: a struck stiff bar, sounding once per trigger. The stiffness and
// high-frequency damping of its initialiser reach nothing: the kernel's bar is fixed at 3 and
// 0.0001. Values are not clamped by the node; changes glide over `rampDuration` once the unit is
// set up. Control thread.
class VLMetalBar : public VLGeneratorNode<VLMetalBar, VLMetalBarAudioUnit> {
    using Row = VLMetalBarParameters;

public:
    static constexpr const char* kClassName = "VLMetalBar";

    // The ranges are computed from the parameter rows at compile time, so a limit is changed in
    // the row and not here. They are for callers to consult; the setters below do not apply them.
    static constexpr ClosedRange<double> leftBoundaryConditionRange = range(Row::leftBoundaryCondition);
    static constexpr ClosedRange<double> rightBoundaryConditionRange = range(Row::rightBoundaryCondition);
    static constexpr ClosedRange<double> decayDurationRange = range(Row::decayDuration);
    static constexpr ClosedRange<double> scanSpeedRange = range(Row::scanSpeed);
    static constexpr ClosedRange<double> positionRange = range(Row::position);
    static constexpr ClosedRange<double> strikeVelocityRange = range(Row::strikeVelocity);
    static constexpr ClosedRange<double> strikeWidthRange = range(Row::strikeWidth);
    // Defaults come from the same rows and serve as the default arguments of `create`, so a node
    // made without arguments starts at the rows' own values.
    static constexpr double defaultLeftBoundaryCondition = defaultValue(Row::leftBoundaryCondition);
    static constexpr double defaultRightBoundaryCondition = defaultValue(Row::rightBoundaryCondition);
    static constexpr double defaultDecayDuration = defaultValue(Row::decayDuration);
    static constexpr double defaultScanSpeed = defaultValue(Row::scanSpeed);
    static constexpr double defaultPosition = defaultValue(Row::position);
    static constexpr double defaultStrikeVelocity = defaultValue(Row::strikeVelocity);
    static constexpr double defaultStrikeWidth = defaultValue(Row::strikeWidth);
    // These two are written out by hand because they have no row to be read from. Within this
    // class they serve only as default arguments of `create`.
    static constexpr double defaultStiffness = 3.0;
    static constexpr double defaultHighFrequencyDamping = 0.001;

    // Generator "mbar" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLMetalBar> create(double leftBoundaryCondition = defaultLeftBoundaryCondition, double rightBoundaryCondition = defaultRightBoundaryCondition, double decayDuration = defaultDecayDuration, double scanSpeed = defaultScanSpeed, double position = defaultPosition, double strikeVelocity = defaultStrikeVelocity, double strikeWidth = defaultStrikeWidth, double stiffness = defaultStiffness, double highFrequencyDamping = defaultHighFrequencyDamping);

    // Each accessor looks up the tree parameter by row and returns a reference to the node's own
    // pointer; copy the `shared_ptr` to keep the parameter beyond the node's life.
    const std::shared_ptr<AUParameter>& leftBoundaryConditionParameter() const noexcept { return parameter(Row::leftBoundaryCondition); }
    const std::shared_ptr<AUParameter>& rightBoundaryConditionParameter() const noexcept { return parameter(Row::rightBoundaryCondition); }
    const std::shared_ptr<AUParameter>& decayDurationParameter() const noexcept { return parameter(Row::decayDuration); }
    const std::shared_ptr<AUParameter>& scanSpeedParameter() const noexcept { return parameter(Row::scanSpeed); }
    const std::shared_ptr<AUParameter>& positionParameter() const noexcept { return parameter(Row::position); }
    const std::shared_ptr<AUParameter>& strikeVelocityParameter() const noexcept { return parameter(Row::strikeVelocity); }
    const std::shared_ptr<AUParameter>& strikeWidthParameter() const noexcept { return parameter(Row::strikeWidth); }

    // Getter and setter of a property must name the same row, as nothing else ties the pair
    // together. A new property needs a row, this pair, a range, a default, a parameter accessor,
    // and a place in both `create` and the constructor's value list.
    double leftBoundaryCondition() const noexcept { return value(Row::leftBoundaryCondition); }
    void setLeftBoundaryCondition(double v) { setValue(Row::leftBoundaryCondition, v); }
    double rightBoundaryCondition() const noexcept { return value(Row::rightBoundaryCondition); }
    void setRightBoundaryCondition(double v) { setValue(Row::rightBoundaryCondition, v); }
    double decayDuration() const noexcept { return value(Row::decayDuration); }
    void setDecayDuration(double v) { setValue(Row::decayDuration, v); }
    double scanSpeed() const noexcept { return value(Row::scanSpeed); }
    void setScanSpeed(double v) { setValue(Row::scanSpeed, v); }
    double position() const noexcept { return value(Row::position); }
    void setPosition(double v) { setValue(Row::position, v); }
    // The strike properties are set like the others: changing one does not strike the bar, which
    // takes a call to `trigger`.
    double strikeVelocity() const noexcept { return value(Row::strikeVelocity); }
    void setStrikeVelocity(double v) { setValue(Row::strikeVelocity, v); }
    double strikeWidth() const noexcept { return value(Row::strikeWidth); }
    void setStrikeWidth(double v) { setValue(Row::strikeWidth, v); }

    // Starts the unit and excites the model once; nothing without a unit.
    void trigger() {
        // Binding the pointer inside the condition limits it to the block where it is known to be
        // non-null.
        if (const auto& unit = internalAU()) {
            // Starting comes first, so that the strike is sent to a unit already told to run. Both
            // calls are made on every trigger, with no test here for a unit that is already
            // running.
            unit->start();
            unit->trigger();
        }
    }

    // Never bound: the unit publishes no stiffness or high-frequency damping.
    const std::shared_ptr<AUParameter>& stiffnessParameter() const noexcept { return unbound_; }
    // Like `stiffnessParameter`, this returns an empty pointer, so test it before dereferencing.
    const std::shared_ptr<AUParameter>& highFrequencyDampingParameter() const noexcept { return unbound_; }

private:
    // Friendship lets the base template, which is given this class as its argument, use the
    // private members.
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;

    // Nothing in this class assigns it, so it stays null. It is a member because the two accessors
    // return by reference and need an object that lives as long as the node.
    std::shared_ptr<AUParameter> unbound_;
};
