#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTrackerAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <cstdint>
#include <memory>

// An effect node that passes its input through unchanged and tracks its pitch: `frequency`
// (Hz) and `amplitude` (RMS) are the latest estimates, polled from any thread. Tracking is on
// from construction. Control thread unless said otherwise.
class VLFrequencyTracker : public VLNode,
                           public VLInput,
                           public VLToggleable,
                           public VLComponent<VLFrequencyTracker, VLFrequencyTrackerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLFrequencyTracker";

    // Effect "ptrk" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A tracker of `input` analysing every `hopSize` samples with `peakCount` spectral peaks.
    // A hop size outside 64 to 16384 or a peak count outside 1 to 100 is refused with a
    // logged error; the default is kept in its place.
    static std::shared_ptr<VLFrequencyTracker> create(const std::shared_ptr<VLOutput>& input, std::int64_t hopSize = 4096,
                                                      std::int64_t peakCount = 20);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLFrequencyTrackerAudioUnit>& internalAU() const noexcept { return internalAU_; }

    // 0 without a unit. Any thread.
    double amplitude() const;
    double frequency() const;

    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    VLFrequencyTracker() = default;

    std::shared_ptr<VLFrequencyTrackerAudioUnit> internalAU_;
};
