/*
 * Drives an instrument that makes no sound but hands notes to a callback, by the two routes a note
 * can take. Notes played on the node call the callback at once, whereas MIDI sent to the unit
 * waits for a render cycle and arrives on the render thread at its own frame. The fixture builds
 * the node on a fresh engine and renders single cycles by hand; the kernel is also run alone
 * through the shared kernel checks.
 */
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrument.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a render-thread callback saw, kept in storage made beforehand.
struct RenderRecord {
    // Fixed arrays, so that recording a call allocates nothing during the render. Up to 16 calls
    // are kept and later ones are dropped.
    std::array<std::array<std::uint8_t, 3>, 16> calls{};
    std::array<std::int32_t, 16> framesBefore{};
    std::array<bool, 16> onRenderThread{};
    // Stored after the slot has been filled, so each entry below the count is complete.
    std::atomic<int> count{0};
};

class CallbackInstrument : public ::testing::Test {
protected:
    void SetUp() override {
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        node = VLCallbackInstrument::create();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // internalAU() without checking it.
        ASSERT_NE(node->internalAU(), nullptr);
    }

    // Renders one cycle of `frames` frames at `sampleTime` into sentinel-filled buffers; returns them.
    std::vector<std::vector<float>> render(std::uint32_t frames, double sampleTime) {
        std::vector<std::vector<float>> out(2, std::vector<float>(frames, 7.0f));
        AudioBufferList list;
        list.mNumberBuffers = 2;
        // Each buffer holds one channel and its size is in bytes: 512 frames of 4-byte floats make
        // 2048.
        for (std::uint32_t c = 0; c < 2; ++c) list.mBuffers[c] = {1, frames * 4, out[c].data()};
        AudioTimeStamp stamp{};
        stamp.mSampleTime = sampleTime;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        // Entered only once the vectors exist, so their allocation falls outside the render scope.
        platform::RenderThreadScope scope;
        EXPECT_EQ(node->internalAU()->render(&flags, &stamp, frames, 0, &list, {}), noErr);
        return out;
    }

    std::shared_ptr<VLCallbackInstrument> node;
};

TEST_F(CallbackInstrument, IsAnInstrumentUnitRegisteredUnderItsOwnNameAndDrivenAsAPlatformInstrument) {
    const auto registration = AUAudioUnit::registration(VLCallbackInstrument::ComponentDescription());
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->name, "Local VLCallbackInstrument");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_EQ(registration->description.componentType, platform::fourCharCode("aumu"));
    EXPECT_EQ(registration->description.componentSubType, platform::fourCharCode("clbk"));
    EXPECT_NE(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(node->midiInstrument()), nullptr);
    EXPECT_EQ(node->avAudioUnit(), node->avAudioNode());
    EXPECT_EQ(node->avAudioNode()->engine(), VLManager::engine());
    EXPECT_FALSE(node->internalAU()->kernel().callback.isSet()) << "the node's first callback is not installed";
    node->play(60, 100, 0, 0.0); // nothing to call
}

TEST_F(CallbackInstrument, DirectNotesCallTheCallbackAtOnceWithoutTheChannel) {
    std::vector<Bytes> calls;
    node->setCallback([&](std::uint8_t s, std::uint8_t a, std::uint8_t b) { calls.push_back({s, a, b}); });
    // Channel 5 is left out of the status byte: the callback gets 144 (0x90), not 149 (0x95). The
    // note-off arrives as 128 (0x80) with velocity 0.
    node->play(60, 100, 5, 0.5);
    node->stop(60);
    node->play(61, 1, 440.0, 2); // the base's frequency form only logs
    EXPECT_EQ(calls, (std::vector<Bytes>{{144, 60, 100}, {128, 60, 0}}));
}

TEST_F(CallbackInstrument, MIDIAtTheUnitReachesTheCallbackOnTheRenderThreadAtItsFrameAndTheOutputStaysSilent) {
    RenderRecord record;
    const auto& kernel = node->internalAU()->kernel();
    // Reading kernel.count inside the callback gives the frames rendered so far in this cycle,
    // which is how the test learns the frame at which the event was delivered.
    node->setCallback([&record, &kernel](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
        const int i = record.count.load();
        if (i >= 16) return;
        record.calls[static_cast<std::size_t>(i)] = {s, a, b};
        record.framesBefore[static_cast<std::size_t>(i)] = kernel.count.load();
        record.onRenderThread[static_cast<std::size_t>(i)] = platform::isRenderThread();
        record.count.store(i + 1);
    });
    ASSERT_TRUE(node->internalAU()->allocateRenderResources());
    auto unit = node->internalAU();
    // A note-on for channel 2 at frame offset 10. Unlike a note played on the node, it keeps its
    // channel, so the callback sees 0x92.
    ASSERT_EQ(MusicDeviceMIDIEvent(unit->audioUnit(), 0x92, 64, 90, 10), noErr);
    const std::uint8_t pressure[] = {0xD0, 40};
    ASSERT_TRUE(unit->scheduleMIDIEvent(AUEventSampleTimeImmediate + 3, 0, 2, pressure));
    const std::uint8_t off[] = {0x82, 64, 0};
    ASSERT_TRUE(unit->scheduleMIDIEvent(AUEventSampleTimeImmediate + 300, 0, 3, off));
    // render() builds its vectors while this watch is alive, so the zero counts expected below
    // concern only the work inside its RenderThreadScope.
    testkit::RenderAllocationWatch watch;
    auto out = render(512, 0);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    ASSERT_EQ(record.count.load(), 2) << "the two-byte message never reaches the callback";
    EXPECT_EQ(record.calls[0], (std::array<std::uint8_t, 3>{0x92, 64, 90}));
    EXPECT_EQ(record.framesBefore[0], 10);
    EXPECT_TRUE(record.onRenderThread[0]);
    EXPECT_EQ(record.calls[1], (std::array<std::uint8_t, 3>{0x82, 64, 0}));
    EXPECT_EQ(record.framesBefore[1], 300);
    EXPECT_EQ(kernel.count.load(), 512);
    for (const auto& channel : out)
        for (float sample : channel) ASSERT_EQ(sample, 0.0f);
    node->internalAU()->deallocateRenderResources();
}

TEST_F(CallbackInstrument, ReportsStartAndSetUpWithoutChangingWhatReachesTheCallback) {
    auto unit = node->internalAU();
    int calls = 0;
    node->setCallback([&](std::uint8_t, std::uint8_t, std::uint8_t) { ++calls; });
    EXPECT_FALSE(unit->isPlaying());
    EXPECT_FALSE(unit->isSetUp());
    unit->start();
    EXPECT_TRUE(unit->isPlaying());
    // Bypassing turns isPlaying() off, yet the note below still calls the callback: the playing
    // state does not gate direct notes.
    unit->setShouldBypassEffect(true);
    EXPECT_FALSE(unit->isPlaying());
    node->play(1, 1, 0, 0.0);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_TRUE(unit->isSetUp());
    unit->deallocateRenderResources();
}

// The kernel as its unit runs it: the render block zero-fills the frames the kernel renders.
struct ZeroFilledKernel : VLCallbackInstrumentDSPKernel {
    // Fills only the segment being processed, starting at bufferOffset, because events can split a
    // cycle: one at frame 300 of 512 leaves a piece that starts at 300. Clearing from 0 each time
    // would write outside that piece.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            std::fill_n(outBufferListPtr->channel(c) + bufferOffset, frameCount, 0.0f);
        VLCallbackInstrumentDSPKernel::process(frameCount, bufferOffset);
    }
};

TEST(VLCallbackInstrumentDSPKernel, PassesTheSharedKernelChecksThroughTheFirstGenerationAdapter) {
    auto options = testkit::firstGenerationOptions<ZeroFilledKernel>("callback instrument");
    // The kernel generates from events alone, so the kit must not expect an input.
    options.hasInput = false;
    testkit::runKernelChecks(options);
}

} // namespace
