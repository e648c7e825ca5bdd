#pragma once

#include "framework/core/BufferedAudioUnit.hpp"

#include <memory>

class AVAudioEngine;

// A unit whose processing is a whole audio engine in real-time manual rendering:
// each cycle the unit's input feeds the engine's input node and the engine renders
// the unit's output. When the engine cannot render a cycle, the input passes
// through unchanged (silence without input). The graph inside is built by the
// unit's user through `audioEngine()`. Control thread unless noted.
class AudioEngineUnit : public BufferedAudioUnit {
public:
    ~AudioEngineUnit() override;

    const std::shared_ptr<AVAudioEngine>& audioEngine() const noexcept { return audioEngine_; }

    // Puts the engine into real-time manual rendering with `format` and the unit's
    // maximum frames, and (with an input bus) gives the input node that format with a
    // block returning the cycle's input. The input refusal is an error of domain
    // "AudioEngineUnit", code 0, "setManualRenderingInputPCMFormat fail".
    std::expected<void, Error> setIOFormat(const AVAudioFormat& format);

    // The base allocation, `setIOFormat` with the output bus format, then the engine's start.
    std::expected<void, Error> allocateRenderResources() override;
    // Stops the engine, leaves manual rendering, then the base deallocation. Not rendering.
    void deallocateRenderResources() override;
    // Renders the engine into the output, falling back to the base block. The block
    // runs on the render thread.
    VLProcessEventsBlock processEventsBlock(const AVAudioFormat& format) override;

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using BufferedAudioUnit::BufferedAudioUnit;

    std::shared_ptr<AVAudioEngine> audioEngine_;
    // The input list of the cycle in progress; written and read on the render thread only.
    AudioBufferList* inputNodeBufferlist_ = nullptr;
};
