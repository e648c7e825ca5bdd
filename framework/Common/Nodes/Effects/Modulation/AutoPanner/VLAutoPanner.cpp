#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"

#include "framework/core/VLWaveformUpload.hpp"

const AudioComponentDescription& VLAutoPanner::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("apan");
    return description;
}

std::shared_ptr<VLAutoPanner> VLAutoPanner::create(const std::shared_ptr<VLOutput>& input, double frequency,
                                                   double depth, const std::shared_ptr<VLTable>& waveform) {
    auto node = build(input, {frequency, depth}, [&waveform](VLAutoPannerAudioUnit& unit) {
        if (waveform) sendWaveform(unit, *waveform);
    });
    node->waveform_ = waveform;
    return node;
}
