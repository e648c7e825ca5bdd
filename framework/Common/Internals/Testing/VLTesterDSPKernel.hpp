#pragma once

#include "framework/core/VLDSPKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_test.hpp"

#include <atomic>
#include <cstdint>
#include <string>

// The tester's kernel: collects the first `totalSamples` input samples (frame by frame, channel
// after channel) into the test module and writes silence on every channel.
//
// No parameters; parameter events are ignored. `samples` counts what has been collected and is
// read from the control thread.
class VLTesterDSPKernel final : public VLDSPKernel {
public:
    static constexpr std::uint32_t kRandomSeed = 0x5EED;

    VLTesterDSPKernel() = default;
    ~VLTesterDSPKernel() override;

    // Stores the channel count and makes a new data record seeded with a fixed value.
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // A new test module for `count` samples; the count collected so far is kept. Control thread,
    // not rendering. False without memory.
    bool setTotalSamples(std::uint32_t count) noexcept;

    // The digest of the collected samples as 32 lower-case hexadecimal digits; empty without a
    // test module. Control thread, once collection has finished.
    std::string digest();

    // Frees the test module. Control thread, not rendering.
    void destroyTest() noexcept;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void startRamp(AUParameterAddress, AUValue, std::uint32_t) noexcept override {}

    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        inBufferListPtr = in;
        outBufferListPtr = out;
    }

    // Any thread.
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }

    AudioBufferList* outBufferListPtr = nullptr;
    AudioBufferList* inBufferListPtr = nullptr;
    sp_data* sp = nullptr;
    sp_test* test = nullptr;
    std::atomic<std::uint32_t> samples{0};
    std::uint32_t totalSamples = 0;
    std::string md5;
    std::atomic<bool> started{true};
};
