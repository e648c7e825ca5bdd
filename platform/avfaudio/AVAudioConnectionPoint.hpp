#pragma once

#include "platform/avfaudio/AVAudioTypes.hpp"

#include <memory>

class AVAudioNode;

// One end of a connection: a node (which may be absent) and one of its buses.
// A value; any thread.
struct AVAudioConnectionPoint {
    std::shared_ptr<AVAudioNode> node;
    AVAudioNodeBus bus = 0;

    AVAudioConnectionPoint() = default;
    AVAudioConnectionPoint(std::shared_ptr<AVAudioNode> n, AVAudioNodeBus b) : node(std::move(n)), bus(b) {}

    bool operator==(const AVAudioConnectionPoint& other) const noexcept {
        return node == other.node && bus == other.bus;
    }
};
