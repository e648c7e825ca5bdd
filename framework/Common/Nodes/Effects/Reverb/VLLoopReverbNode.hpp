#pragma once

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <cmath>
#include <memory>
#include <source_location>
#include <string>

// The node frame of the reverbs over one loop module: one parameter, `reverbDuration`, and a
// loop duration given at construction that sizes the modules' lines. The loop duration reaches
// the unit once, in the instantiation's completion (`initializeConstant`), and takes effect at
// the unit's next allocation of render resources; a loop duration that is not finite or lies
// outside 0 to 10 s is refused with a logged error and the kernel keeps its 0.1 s. Control thread.
template <class Self, class Unit>
class VLLoopReverbNode : public VLEffectNode<Self, Unit> {
    using Row = typename Unit::Parameters;

public:
    static constexpr double defaultLoopDuration = 0.1;
    static constexpr double defaultReverbDuration = VLEffectNode<Self, Unit>::defaultValue(Row::reverbDuration);
    static constexpr ClosedRange<double> reverbDurationRange = VLEffectNode<Self, Unit>::range(Row::reverbDuration);

    const std::shared_ptr<AUParameter>& reverbDurationParameter() const noexcept {
        return this->parameter(Row::reverbDuration);
    }
    // Seconds for a 60 dB decay.
    double reverbDuration() const noexcept { return this->value(Row::reverbDuration); }
    void setReverbDuration(double v) { this->setValue(Row::reverbDuration, v); }

protected:
    using VLEffectNode<Self, Unit>::VLEffectNode;

    static std::shared_ptr<Self> buildLooped(const std::shared_ptr<VLOutput>& input, double reverbDuration,
                                             double loopDuration,
                                             std::source_location where = std::source_location::current()) {
        const bool usable = std::isfinite(loopDuration) && loopDuration >= 0.0 && loopDuration <= 10.0;
        if (!usable)
            VLLog(std::string("Error: refused the loop duration ") + std::to_string(loopDuration) +
                  ", which lies outside 0 to 10 seconds");
        return VLEffectNode<Self, Unit>::build(
            input, {reverbDuration},
            [&](Unit& unit) {
                if (usable) unit.initializeConstant(static_cast<float>(loopDuration));
            },
            where);
    }
};
