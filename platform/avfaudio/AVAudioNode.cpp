#include "platform/avfaudio/AVAudioNode.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"

bool AVAudioNode::RenderCycle::pullInput(AVAudioNodeBus bus, AudioBufferList& destination) const noexcept {
    const AudioBufferList* source = input(bus);
    if (!source || source->mNumberBuffers == 0) {
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            if (destination.mBuffers[c].mData)
                std::memset(destination.mBuffers[c].mData, 0, frameCount * sizeof(float));
            else
                destination.mBuffers[c].mData = const_cast<float*>(silence_);
        }
        destination.setFrameLength(frameCount);
        return false;
    }
    const bool pointInto = destination.mNumberBuffers > 0 && destination.mBuffers[0].mData == nullptr;
    if (pointInto) {
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            const std::uint32_t sc = c < source->mNumberBuffers ? c : source->mNumberBuffers - 1;
            destination.mBuffers[c].mData = source->mBuffers[sc].mData;
        }
    } else {
        platform::copyAudioBufferList(*source, destination, frameCount);
    }
    destination.setFrameLength(frameCount);
    return true;
}

AVAudioNode::AVAudioNode() = default;

AVAudioNode::~AVAudioNode() = default;

std::optional<AVAudioFormat> AVAudioNode::inputFormatForBus(AVAudioNodeBus bus) const {
    auto e = engine();
    return e ? e->formatIntoBus(this, bus) : std::nullopt;
}

std::optional<AVAudioFormat> AVAudioNode::outputFormatForBus(AVAudioNodeBus bus) const {
    auto e = engine();
    if (e) {
        if (auto f = e->formatOutOfBus(this, bus)) return f;
    }
    return naturalOutputFormat();
}

void AVAudioNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    cycle.pullInput(0, output);
}

bool AVAudioNode::allocateRenderResources(const RenderSetup&) { return true; }

void AVAudioNode::deallocateRenderResources() {}
