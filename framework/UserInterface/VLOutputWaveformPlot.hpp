#pragma once

#include "framework/UserInterface/VLNodeOutputPlot.hpp"

// A node's output as the current buffer's waveform: the node output plot as it is,
// with a ready-placed variant on the engine's final output. Main thread.
class VLOutputWaveformPlot : public VLNodeOutputPlot {
public:
    // `init(_:frame:bufferSize:)`: the node output plot's initialiser.
    static std::shared_ptr<VLOutputWaveformPlot> create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                        std::int64_t bufferSize = 1024);

    // A buffer plot of `VLManager::output()`, width by height, on a clear background
    // with a centred axis, inside a plain view of its frame.
    static std::shared_ptr<UIView> createView(int width, int height);
};
