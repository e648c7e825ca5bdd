/*
 * Checks which formats and capacities a PCM buffer accepts, and that its channel pointers, frame
 * length and buffer list stay in step. Creation reports a refusal with a null pointer, and a new
 * buffer starts with a length of 0, so whoever fills it has to set the length as well.
 */
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include "support/AllocationCounter.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

TEST(AVAudioPCMBuffer, RefusesFormatsAndCapacitiesItCannotHold) {
    struct Case {
        const char* name;
        std::optional<AVAudioFormat> format;
        AVAudioFrameCount capacity;
        bool made;
    } cases[] = {
        {"stereo float", AVAudioFormat::standardFormat(44100, 2), 512, true},
        {"sixteen channels", AVAudioFormat::standardFormat(44100, 16), 1, true},
        {"seventeen channels", AVAudioFormat::standardFormat(44100, 17), 512, false},
        {"no format", std::nullopt, 512, false},
        {"zero capacity", AVAudioFormat::standardFormat(44100, 2), 0, false},
        {"16-bit integer", AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, 44100, 2, false), 64,
         false},
    };
    for (const auto& c : cases) {
        // Takes the factory's optional as it is, so a format that was refused earlier ends in a
        // null buffer and needs no check in between.
        auto buffer = AVAudioPCMBuffer::create(c.format, c.capacity);
        EXPECT_EQ(buffer != nullptr, c.made) << c.name;
        if (buffer) {
            EXPECT_EQ(buffer->frameCapacity(), c.capacity) << c.name;
            EXPECT_EQ(buffer->frameLength(), 0u) << c.name;
            EXPECT_EQ(buffer->format(), *c.format) << c.name;
        }
    }
}

TEST(AVAudioPCMBuffer, ChannelsAreSeparateAndTheListFollowsTheFrameLength) {
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(48000, 2), 100);
    ASSERT_TRUE(buffer);
    float* const* ch = buffer->floatChannelData();
    for (int i = 0; i < 100; ++i) {
        ch[0][i] = 1.0f;
        ch[1][i] = -1.0f;
    }
    EXPECT_EQ(ch[0][99], 1.0f);
    EXPECT_EQ(ch[1][0], -1.0f);
    // The reference is taken before the length changes and read again afterwards, so the buffer
    // has to update this same list in place.
    const AudioBufferList& list = buffer->audioBufferList();
    EXPECT_EQ(list.mNumberBuffers, 2u);
    EXPECT_EQ(list.channel(1), ch[1]);
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        buffer->setFrameLength(60);
        buffer->setFrameLength(1000); // clamped to the capacity
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(buffer->frameLength(), 100u);
    // The size follows the clamped length: 100 frames of 4 bytes are 400, not the 4000 that were
    // asked for.
    EXPECT_EQ(list.mBuffers[0].mDataByteSize, 100u * sizeof(float));
}
