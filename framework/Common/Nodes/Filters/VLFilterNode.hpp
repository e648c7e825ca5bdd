#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>

// The node of a filter family member: a kit node over the member's unit whose effect
// description has subtype `Self::kSubType`, whose failures name the member's constructor
// `Self::kConstructorName`, and whose setters ignore values that are not finite.
// Control thread.
template <class Self, class Unit>
class VLFilterNode : public VLParameterNode<Self, Unit, VLInput> {
    using Node = VLParameterNode<Self, Unit, VLInput>;

public:
    using Row = typename Node::Parameters;

    // Effect `kSubType` of manufacturer "VeLr", flags 2, built once.
    static const AudioComponentDescription& ComponentDescription() {
        static const AudioComponentDescription description = effectComponentDescription(Self::kSubType);
        return description;
    }

    // A row's range and default as the node reports them.
    static constexpr ClosedRange<double> rowRange(AUParameterAddress address) {
        return {Row::table[address].minimum, Row::table[address].maximum};
    }
    static constexpr double rowDefault(AUParameterAddress address) { return Row::table[address].defaultValue; }

protected:
    using Node::Node;

    // A member node holding `values` in address order, fed by `input` when given; without a
    // unit or tree it logs "Parameter Tree Failed" and keeps only the values. That line and
    // "Error: self is nil" name the member's constructor in the member's file, at the line
    // of its call (`where`).
    static std::shared_ptr<Self> make(const std::shared_ptr<VLOutput>& input, std::initializer_list<double> values,
                                      std::source_location where = std::source_location::current()) {
        std::shared_ptr<Self> node(new Self(values));
        const VLNodeLogSite site{where.file_name(), Self::kConstructorName, static_cast<int>(where.line())};
        if (!node->instantiate(input, [](Unit&) {}, site)) VLNodeLog(site, "Parameter Tree Failed");
        return node;
    }

    // The setter rule; a value that is not finite is logged and changes nothing.
    void setFilterValue(AUParameterAddress address, double value) {
        if (!std::isfinite(value)) {
            VLLogTo(VLLogCategory::general(), OSLogType::error, std::string(Self::kClassName),
                    std::string(Row::table[address].identifier), std::string("ignores a value that is not finite"));
            return;
        }
        this->setValue(address, value);
    }
};

// The accessors of one parameter of a filter node: `name()`, `setName(value)`,
// `nameParameter()`, `nameRange` and `defaultName`, for the row `Row::name`.
#define VL_FILTER_PARAMETER(name, Name)                                                                            \
    double name() const noexcept { return this->value(Row::name); }                                               \
    void set##Name(double v) { this->setFilterValue(Row::name, v); }                                              \
    const std::shared_ptr<AUParameter>& name##Parameter() const noexcept { return this->parameter(Row::name); }   \
    static constexpr ClosedRange<double> name##Range = rowRange(Row::name);                                       \
    static constexpr double default##Name = rowDefault(Row::name);
