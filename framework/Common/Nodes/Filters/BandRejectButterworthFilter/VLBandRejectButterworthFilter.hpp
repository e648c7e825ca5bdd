/*
 * Describes the band-reject filter to the shared filter node, with the same two parameters and
 * constructor name as the band-pass one. The class name, subtype, table and unit set the two
 * apart.
 */
#pragma once

#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The Butterworth band-reject filter node. Control thread.
class VLBandRejectButterworthFilter : public VLFilterNode<VLBandRejectButterworthFilter, VLBandRejectButterworthFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLBandRejectButterworthFilter";
    // Differs from the band-pass subtype `btbp` in one letter, so take care when copying between
    // the two.
    static constexpr const char* kSubType = "btbr";
    static constexpr const char* kConstructorName = "init(_:centerFrequency:bandwidth:)";

    // A Butterworth band-reject filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLBandRejectButterworthFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLBandRejectButterworthFilterParameters::table[0].defaultValue, double bandwidth = VLBandRejectButterworthFilterParameters::table[1].defaultValue) {
        // Both values are doubles, so swapping them would still compile; centre frequency goes
        // first, as in the table indices used for the defaults.
        return make(input, {centerFrequency, bandwidth});
    }

    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(bandwidth, Bandwidth)

private:
    friend class VLFilterNode<VLBandRejectButterworthFilter, VLBandRejectButterworthFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
