#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"

#include <cstdint>
#include <functional>
#include <memory>

// Runs a unit's processing for one cycle: (input list or null, output list, time stamp,
// frame count, first render event or null). Render thread.
using VLProcessEventsBlock = std::function<void(AudioBufferList* inBuffers, AudioBufferList* outBuffers,
                                                const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                                const AURenderEvent* events)>;

// A unit with one input bus (unless a subclass declines it) and one output bus in
// the framework's format, the scratch memory for both, and the render block that
// pulls the input, prepares the output and hands both to the process-events block.
//
// A render call with more output buffers than the output bus's channel count (or
// than 16) is refused with -50; a failed input pull is the call's result.
class BufferedAudioUnit : public AUAudioUnit {
public:
    static constexpr std::uint32_t kMaxChannelCount = 16;

    ~BufferedAudioUnit() override;

    // Control thread.
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputBusArray_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputBusArray_; }

    // Whether the unit has an input bus; generators answer false. Control thread.
    virtual bool shouldAllocateInputBus() const { return true; }
    // Whether the output is zeroed before processing. Control thread.
    virtual bool shouldClearOutputBuffer() const { return false; }

    // Checks formats (input equal to output, else -10868), allocates the buffers for
    // `maximumFramesToRender` and takes the process-events block. Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    // Frees the buffers. Control thread, not rendering.
    void deallocateRenderResources() override;

    // The block run each cycle; the default copies input to output, or writes
    // silence without input. Control thread (the block runs on the render thread).
    virtual VLProcessEventsBlock processEventsBlock(const AVAudioFormat& format);

protected:
    using AUAudioUnit::AUAudioUnit;

    // Makes the buses in the framework's audio format. Control thread.
    std::expected<void, Error> initWithComponentDescription() override;

    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    std::unique_ptr<float[]> inputBuffer_;
    std::unique_ptr<float[]> outputBuffer_;
    std::uint32_t allocatedChannels_ = 0;
    std::shared_ptr<AUAudioUnitBusArray> inputBusArray_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
    VLProcessEventsBlock processEventsBlock_;
    bool shouldClearOutputBuffer_ = false;
};
