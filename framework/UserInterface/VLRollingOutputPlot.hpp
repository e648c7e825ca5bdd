#pragma once

#include "framework/UserInterface/VLNodeOutputPlot.hpp"

// The engine's final output as a scrolling history: a node output plot of
// `VLManager::output()` in rolling mode, green, filled and mirrored about a centred
// axis. Main thread.
class VLRollingOutputPlot : public VLNodeOutputPlot {
public:
    // `init(frame:bufferSize:)`: the tap is installed for 1024 frames and only then the
    // given size stored, so each delivery hands on its newest `bufferSize` frames (all
    // 1024 when it is larger); a reconnection taps `bufferSize` frames. White background.
    static std::shared_ptr<VLRollingOutputPlot> create(const CGRect& frame, std::int64_t bufferSize = 1024);

    // A rolling plot of width by height on black, inside a plain view of its frame.
    static std::shared_ptr<UIView> createView(int width, int height);

protected:
    // The node output plot's archive initialiser, then the rolling settings on black.
    bool initWithCoder(const NSCoder& coder) override;

private:
    void applyRollingStyle(const UIColor& background);
};
