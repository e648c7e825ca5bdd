#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The noise nodes' shared form: one parameter, the amplitude (0 to 1, default 1; the node
// does not clamp, the kernel holds it within 0 to 1), a unit whose kernel starts started, so
// the node sounds as soon as the engine renders it. Control thread.
template <class Self, class Unit>
class VLNoiseNode : public VLGeneratorNode<Self, Unit> {
public:
    static constexpr ClosedRange<double> amplitudeRange = VLNoiseNode::range(0);
    static constexpr double defaultAmplitude = VLNoiseNode::defaultValue(0);

    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return this->parameter(0); }
    double amplitude() const noexcept { return this->value(0); }
    void setAmplitude(double v) { this->setValue(0, v); }

protected:
    explicit VLNoiseNode(double amplitude) : VLGeneratorNode<Self, Unit>({amplitude}) {}

    // A node of `amplitude`, its unit attached to the shared engine; messages name `site`.
    static std::shared_ptr<Self> make(double amplitude, const VLNodeLogSite& site) {
        std::shared_ptr<Self> node(new Self(amplitude));
        node->instantiateGenerator(site);
        return node;
    }
};
