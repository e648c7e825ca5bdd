#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

// The node frame of the effect family on the node kit: a `VLParameterNode` with an input
// whose setters refuse values that are not finite (a logged error; node and kernel keep
// what they hold), the range and default of each row for the node's statics, and the
// construction every member runs. Control thread.
template <class Self, class Unit>
class VLEffectNode : public VLParameterNode<Self, Unit, VLInput> {
    using Node = VLParameterNode<Self, Unit, VLInput>;

public:
    using Parameters = typename Node::Parameters;

    // The kit's ramp-duration setter for finite seconds; anything else is refused.
    void setRampDuration(double seconds)
        requires Node::kHasRampDuration
    {
        if (!finite(seconds, "rampDuration")) return;
        Node::setRampDuration(seconds);
    }

    // The tree range and the default of the row at `address`. Any thread.
    static constexpr ClosedRange<double> range(AUParameterAddress address) noexcept {
        return {Parameters::table[address].minimum, Parameters::table[address].maximum};
    }
    static constexpr double defaultValue(AUParameterAddress address) noexcept {
        return Parameters::table[address].defaultValue;
    }

protected:
    using Node::Node;

    // A new node holding `initial` (in address order), its unit instantiated and `input`
    // connected; logs "Parameter Tree Failed" when there is no unit or no tree. `Self`
    // befriends this frame to be built here.
    static std::shared_ptr<Self> build(const std::shared_ptr<VLOutput>& input, std::initializer_list<double> initial) {
        std::shared_ptr<Self> node(new Self(initial));
        if (!node->instantiate(input)) VLLog(std::string("Parameter Tree Failed"));
        return node;
    }

    // The kit's setter rule for finite values; anything else is refused.
    void setValue(AUParameterAddress address, double value) {
        if (!finite(value, Parameters::table[address].identifier)) return;
        Node::setValue(address, value);
    }

private:
    static bool finite(double value, const char* identifier) {
        if (std::isfinite(value)) return true;
        VLLog(std::string("Error: refused the value ") + std::to_string(value) + " for " + identifier +
              ", which is not finite");
        return false;
    }
};
