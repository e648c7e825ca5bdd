/*
 * Keeps one gain range shared by all faders and writes it into the gain rows of the parameter
 * table.
 */
#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"

namespace {
ClosedRange<double>& storedGainRange()
{
    static ClosedRange<double> range{0.0, 4.0};
    return range;
}
} // namespace

ClosedRange<double> VLFaderAudioUnit::gainRange() { return storedGainRange(); }

void VLFaderAudioUnit::setGainRange(ClosedRange<double> range) { storedGainRange() = range; }

std::vector<VLNodeParameter> VLFaderAudioUnit::parameterRows() const
{
    std::vector<VLNodeParameter> rows = VLNodeAudioUnit::parameterRows();
    // The address doubles as the row index, so the gain rows must sit in the table at their own
    // addresses.
    for (AUParameterAddress gain : {VLFaderParameters::leftGain, VLFaderParameters::rightGain}) {
        rows[gain].minimum = static_cast<float>(gainRange().lowerBound);
        rows[gain].maximum = static_cast<float>(gainRange().upperBound);
    }
    return rows;
}
