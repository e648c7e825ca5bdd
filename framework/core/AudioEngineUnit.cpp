/*
 * Hosts an audio engine inside an audio unit by rendering it manually, one cycle per call.
 * Allocation takes the output bus's format, configures the engine with it and starts it. In each
 * cycle the render block stores the incoming list in a member, and the engine's input node fetches
 * it from there through the block installed by `setIOFormat`.
 */
#include "framework/core/AudioEngineUnit.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"

AudioEngineUnit::~AudioEngineUnit() {
    // The engine is missing when the base initialisation failed, as it is made only after that.
    if (audioEngine_) {
        audioEngine_->stop();
        audioEngine_->disableManualRenderingMode();
    }
}

std::expected<void, Error> AudioEngineUnit::initWithComponentDescription() {
    if (auto base = BufferedAudioUnit::initWithComponentDescription(); !base) return base;
    audioEngine_ = std::make_shared<AVAudioEngine>();
    (void)setIOFormat(*AVAudioFormat::standardFormat(44100, 2));
    return {};
}

std::expected<void, Error> AudioEngineUnit::setIOFormat(const AVAudioFormat& format) {
    // Manual rendering is left first so that it can be entered again with a new format or frame
    // maximum.
    if (audioEngine_->isInManualRenderingMode()) audioEngine_->disableManualRenderingMode();
    if (auto manual = audioEngine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, format,
                                                              maximumFramesToRender());
        !manual)
        return manual;
    if (shouldAllocateInputBus()) {
        const bool accepted = audioEngine_->inputNode()->setManualRenderingInputPCMFormat(
            format, [this](AVAudioFrameCount) -> const AudioBufferList* { return inputNodeBufferlist_; });
        if (!accepted)
            return std::unexpected(Error::withDescription("AudioEngineUnit", 0, "setManualRenderingInputPCMFormat fail"));
    }
    return {};
}

std::expected<void, Error> AudioEngineUnit::allocateRenderResources() {
    if (auto base = BufferedAudioUnit::allocateRenderResources(); !base) return base;
    auto result = setIOFormat((*outputBusses())[0]->format());
    if (result) result = audioEngine_->start();
    // Undoes the base allocation, so that a failed call does not leave the unit half allocated.
    if (!result) BufferedAudioUnit::deallocateRenderResources();
    return result;
}

void AudioEngineUnit::deallocateRenderResources() {
    audioEngine_->stop();
    audioEngine_->disableManualRenderingMode();
    BufferedAudioUnit::deallocateRenderResources();
}

VLProcessEventsBlock AudioEngineUnit::processEventsBlock(const AVAudioFormat& format) {
    AVAudioEngineManualRenderingBlock renderBlock = audioEngine_->manualRenderingBlock();
    VLProcessEventsBlock passThrough = BufferedAudioUnit::processEventsBlock(format);
    // The base keeps this block inside the unit itself, so it captures a plain `this`; a copy held
    // elsewhere must not outlive the unit.
    return [this, renderBlock, passThrough](AudioBufferList* in, AudioBufferList* out, const AudioTimeStamp* timestamp,
                                            AUAudioFrameCount frameCount, const AURenderEvent* events) {
        // Must be set before rendering, because the engine asks for its input during the
        // `renderBlock` call.
        inputNodeBufferlist_ = in;
        const auto status = renderBlock(frameCount, out, nullptr);
        if (status != AVAudioEngineManualRenderingStatus::success) passThrough(in, out, timestamp, frameCount, events);
    };
}
