/*
 * Checks an instrument that turns each MIDI message it handles into one callback with three bytes:
 * status, first data byte and second data byte. Messages enter either through the instrument's
 * private destination, using the fixture's send, or by calling its handlers directly. A recorder
 * collects the callbacks for comparison, and the last test swaps the callback while another thread
 * keeps sending.
 */
#include "InstrumentTestSupport.hpp"

#include "framework/Common/MIDI/VLMIDICallbackInstrument.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <array>

namespace {

using Bytes = miditest::Bytes;
using MIDICallbackInstrument = miditest::DestinationFixture;

// Collects callbacks under a lock, as they may arrive on another thread than the test's. The
// callback keeps a pointer to this object, so the recorder must outlive the instrument; the tests
// declare it first for that reason.
struct Recorder {
    std::mutex mutex;
    std::vector<Bytes> calls;
    VLMIDICallbackInstrument::Callback callback() {
        return [this](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            std::lock_guard lock(mutex);
            calls.push_back({s, a, b});
        };
    }
    // Empties the list while reading it, so each case sees only its own calls.
    std::vector<Bytes> take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
};

TEST_F(MIDICallbackInstrument, IsASilentAttachedMixerWithAPrivateDestination) {
    Recorder recorder;
    auto instrument = VLMIDICallbackInstrument::create("Callback In", recorder.callback());
    EXPECT_EQ(instrument->name(), "Callback In");
    EXPECT_EQ(miditest::endpointName(instrument->midiIn()), "Callback In");
    EXPECT_FALSE(miditest::isListedDestination(instrument->midiIn()));
    auto mixer = std::dynamic_pointer_cast<AVAudioMixerNode>(instrument->avAudioNode());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->engine(), VLManager::engine());
}

// Note-on with velocity 0 arrives as a note-off, 0x82 on the same channel. Channel pressure has
// one data byte, so the third is filled with 0. Program change and clock give no callback at all.
TEST_F(MIDICallbackInstrument, HandsEachMessageAtItsDestinationToTheCallbackAsMIDIBytes) {
    Recorder recorder;
    auto instrument = VLMIDICallbackInstrument::create(std::nullopt, recorder.callback());
    struct Case {
        Bytes sent;
        std::vector<Bytes> calls;
    } cases[] = {
        {{0x92, 60, 100}, {{0x92, 60, 100}}},
        {{0x82, 60, 90}, {{0x82, 60, 0}}}, // the note-off velocity is not passed on
        {{0x92, 60, 0}, {{0x82, 60, 0}}},
        {{0xB2, 7, 100}, {{0xB2, 7, 100}}},
        {{0xA1, 64, 30}, {{0xA1, 64, 30}}},
        {{0xD3, 40}, {{0xD3, 40, 0}}},
        {{0xE0, 0x00, 0x40}, {{0xE0, 0x00, 0x40}}}, // 8192
        {{0xE5, 0x7F, 0x7F}, {{0xE5, 0x7F, 0x7F}}}, // 16383
        {{0xE0, 0x01, 0x00}, {{0xE0, 0x01, 0x00}}},
        {{0xC0, 5}, {}},
        {{0xF8}, {}},
    };
    for (const auto& c : cases) {
        // Waits for delivery before returning; otherwise the recorder could be read before the
        // callback has run.
        send(instrument->midiIn(), {c.sent});
        EXPECT_EQ(recorder.take(), c.calls) << "first byte " << int(c.sent[0]);
    }
}

// The wheel value is split into 7-bit halves, low one first. For 12345 the bytes are 57 and 96,
// since 57 + 128 * 96 = 12345, and channel 4 makes the status 0xE4.
TEST_F(MIDICallbackInstrument, SendsEveryPitchWheelValueAsSevenBitDataBytes) {
    Recorder recorder;
    auto instrument = VLMIDICallbackInstrument::create("Wheel", recorder.callback());
    for (std::uint16_t value : {0, 1, 127, 128, 8191, 8192, 12345, 16383}) {
        instrument->receivedMIDIPitchWheel(value, 4, std::nullopt, 0);
        const auto calls = recorder.take();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0][0], 0xE4);
        EXPECT_LE(calls[0][1], 0x7F);
        EXPECT_LE(calls[0][2], 0x7F);
        EXPECT_EQ(calls[0][1] + 128 * calls[0][2], value);
    }
}

TEST_F(MIDICallbackInstrument, WithoutACallbackCallsNothingAndACallbackCanBeReplacedWhileMessagesFlow) {
    auto instrument = VLMIDICallbackInstrument::create("Replace", nullptr);
    EXPECT_FALSE(instrument->callback());
    // Calling an empty std::function throws, so this line passes only if the instrument checks for
    // a callback first.
    instrument->start(60, 1, 0, 0); // nothing to call

    std::atomic<int> first{0}, second{0};
    instrument->setCallback([&](std::uint8_t, std::uint8_t, std::uint8_t) { ++first; });
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done) instrument->receivedMIDIController(1, 2, 0, std::nullopt, 0);
    });
    // Proves that the old callback was really in use before it is replaced.
    ASSERT_TRUE(testkit::waitUntil([&] { return first > 0; }));
    instrument->setCallback([&](std::uint8_t, std::uint8_t, std::uint8_t) { ++second; });
    ASSERT_TRUE(testkit::waitUntil([&] { return second > 0; }));
    done = true;
    sender.join();
    // Read after the sender has ended, so the count can no longer move by itself. The stop below
    // must then leave it unchanged.
    const int firstCalls = first;
    instrument->stop(60, 0, 0);
    EXPECT_EQ(first, firstCalls) << "the old callback is not called after the replacement";
}

} // namespace
