/*
 * Describes the band-pass filter to the shared filter node: its names, its two parameters and its
 * factory. Building and parameter handling come from the base class.
 */
#pragma once

#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The Butterworth band-pass filter node. Control thread.
class VLBandPassButterworthFilter : public VLFilterNode<VLBandPassButterworthFilter, VLBandPassButterworthFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLBandPassButterworthFilter";
    // Four characters, as an Audio Unit subtype code has; the band-reject filter differs only in
    // the last.
    static constexpr const char* kSubType = "btbp";
    static constexpr const char* kConstructorName = "init(_:centerFrequency:bandwidth:)";

    // A Butterworth band-pass filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLBandPassButterworthFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLBandPassButterworthFilterParameters::table[0].defaultValue, double bandwidth = VLBandPassButterworthFilterParameters::table[1].defaultValue) {
        // Table order, matching the `table[0]` and `table[1]` defaults of 2000 and 100 Hz.
        return make(input, {centerFrequency, bandwidth});
    }

    // Both spellings are passed because the preprocessor cannot change a letter's case.
    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(bandwidth, Bandwidth)

private:
    friend class VLFilterNode<VLBandPassButterworthFilter, VLBandPassButterworthFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
