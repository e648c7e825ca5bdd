#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"

// The platform's sampler unit as far as the engine needs it: a source without
// inputs that renders silence until something plays it. The engine connects
// temporary ones to keep a running mixer fed while connections change.
class AVAudioUnitSampler : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "AVAudioUnitSampler"; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        output.clear(cycle.frameCount);
    }
};
