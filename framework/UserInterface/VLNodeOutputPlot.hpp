#pragma once

#include "framework/UserInterface/VLNodeTappingPlot.hpp"

// A plot of the live signal leaving one node: each tapped buffer's newest
// `bufferSize` frames of channel 0 go to the plot as they are. Main thread, except
// the tap callback (tap thread).
class VLNodeOutputPlot : public VLNodeTappingPlot {
public:
    VLNodeOutputPlot() : VLNodeTappingPlot("Unable to create strong reference to self") {}

    // `init(_:frame:bufferSize:)`: a buffer plot on white with a centred axis, tapping
    // the node (none: connected without a tap) for `bufferSize` frames.
    static std::shared_ptr<VLNodeOutputPlot> create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                    std::int64_t bufferSize = 1024);

protected:
    void tapped(AVAudioPCMBuffer& buffer) override;
};
