#pragma once

#include "platform/avfaudio/AVAudioConnectionPoint.hpp"

#include <memory>

class VLInput;

// A destination and one of its input buses.
class VLInputConnection {
public:
    VLInputConnection(std::shared_ptr<VLInput> node, int bus) : node(std::move(node)), bus(bus) {}

    std::shared_ptr<VLInput> node;
    int bus;

    // A new platform connection point of the destination's input node and the bus. Control thread.
    AVAudioConnectionPoint avConnection() const;
};
