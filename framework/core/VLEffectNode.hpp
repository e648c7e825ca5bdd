#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

// The double a table's single-precision value stands for: the nearest double to the shortest
// decimal of at most 7 significant digits that the float rounds from (0.6f gives 0.6).
constexpr double decimalValue(float value) noexcept {
    const double v = value;
    const double magnitude = v < 0.0 ? -v : v;
    // Whole numbers of 7 digits or more are exact already.
    if (magnitude == 0.0 || magnitude >= 1e6) return v;
    double power = 1.0;
    while (magnitude * power < 1e6) power *= 10.0;
    const double decimal = static_cast<double>(static_cast<long long>(magnitude * power + 0.5)) / power;
    return v < 0.0 ? -decimal : decimal;
}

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

    // The tree range and the default of the row at `address`, as the decimals they stand for. Any thread.
    static constexpr ClosedRange<double> range(AUParameterAddress address) noexcept {
        return {decimalValue(Parameters::table[address].minimum), decimalValue(Parameters::table[address].maximum)};
    }
    static constexpr double defaultValue(AUParameterAddress address) noexcept {
        return decimalValue(Parameters::table[address].defaultValue);
    }

protected:
    using Node::Node;

    // A new node holding `initial` (in address order), its unit instantiated and `input`
    // connected; logs "Parameter Tree Failed" when there is no unit or no tree. Both that
    // line and "Error: self is nil" name the member's initialiser (`Self::kInitialiser`) in
    // the member's file, at the line of its call (`where`). `Self` befriends this frame to be
    // built here.
    static std::shared_ptr<Self> build(const std::shared_ptr<VLOutput>& input, std::initializer_list<double> initial,
                                       std::source_location where = std::source_location::current()) {
        return build(input, initial, [](Unit&) {}, where);
    }
    // The same, with `prepare(unit)` run in the completion, after the input is connected and
    // before the values are set (a member that sends its wave table there).
    template <class Prepare>
    static std::shared_ptr<Self> build(const std::shared_ptr<VLOutput>& input, std::initializer_list<double> initial,
                                       Prepare&& prepare, std::source_location where = std::source_location::current()) {
        std::shared_ptr<Self> node(new Self(initial));
        const VLNodeLogSite site{where.file_name(), Self::kInitialiser, static_cast<int>(where.line())};
        if (!node->instantiate(input, std::forward<Prepare>(prepare), site)) VLNodeLog(site, "Parameter Tree Failed");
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
