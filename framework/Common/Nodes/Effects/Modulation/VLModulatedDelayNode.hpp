#pragma once

#include "framework/core/VLEffectNode.hpp"
#include "framework/core/VLModulatedDelayDSP.hpp"

// The node part the chorus and the flanger share: the four rows of the modulated delay with
// the type's ranges and defaults. Control thread.
template <class Self, class Unit>
class VLModulatedDelayNode : public VLEffectNode<Self, Unit> {
    using Node = VLEffectNode<Self, Unit>;
    using Row = VLModulatedDelayRows;

public:
    static constexpr double defaultFrequency = Node::defaultValue(Row::frequency);
    static constexpr double defaultDepth = Node::defaultValue(Row::depth);
    static constexpr double defaultFeedback = Node::defaultValue(Row::feedback);
    static constexpr double defaultDryWetMix = Node::defaultValue(Row::dryWetMix);
    static constexpr ClosedRange<double> frequencyRange = Node::range(Row::frequency);
    static constexpr ClosedRange<double> depthRange = Node::range(Row::depth);
    static constexpr ClosedRange<double> feedbackRange = Node::range(Row::feedback);
    static constexpr ClosedRange<double> dryWetMixRange = Node::range(Row::dryWetMix);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return this->parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& depthParameter() const noexcept { return this->parameter(Row::depth); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return this->parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& dryWetMixParameter() const noexcept { return this->parameter(Row::dryWetMix); }

    // Sweeps per second.
    double frequency() const noexcept { return this->value(Row::frequency); }
    void setFrequency(double v) { this->setValue(Row::frequency, v); }
    // 0 holds the delay still; 1 sweeps the whole window.
    double depth() const noexcept { return this->value(Row::depth); }
    void setDepth(double v) { this->setValue(Row::depth, v); }
    // The part of each line's output fed back; negative values invert it.
    double feedback() const noexcept { return this->value(Row::feedback); }
    void setFeedback(double v) { this->setValue(Row::feedback, v); }
    // The share of the delayed signal: 0 is the input alone.
    double dryWetMix() const noexcept { return this->value(Row::dryWetMix); }
    void setDryWetMix(double v) { this->setValue(Row::dryWetMix, v); }

protected:
    using Node::Node;
};
