/*
 * Follows MIDI messages from the instrument node's send methods, or from MusicDeviceMIDIEvent, to
 * the audio unit that renders them. A recording unit is registered as a component, instantiated as
 * a node and played by an offline engine, so a test decides when a cycle runs. Sends are queued
 * first, and a render then delivers them to the unit, which notes their frames and bytes. The
 * tests compare that record with what was sent, including order, refusals and allocations on the
 * render path.
 */
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

#include "platform/audiounit/MusicDevice.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// An instrument unit that records each MIDI event it receives: its frame in the cycle and its bytes.
class RecordingInstrument : public AUAudioUnit {
public:
    struct Heard {
        std::int64_t cycleStart = 0;
        std::int64_t frame = 0;
        std::uint16_t length = 0;
        std::array<std::uint8_t, 3> bytes{};
    };

    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

    // What was heard so far. Control thread, between renders.
    std::vector<Heard> heard() const { return {heard_.begin(), heard_.begin() + count_.load()}; }

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            allocationFlag(), AUAudioUnitBusType::output,
            std::vector{*AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 2))});
        return {};
    }
    // Records into a fixed array, so the unit itself allocates nothing while rendering, then
    // outputs silence.
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent* events,
                            AURenderPullInputBlock) noexcept override {
        const auto start = static_cast<std::int64_t>(ts->mSampleTime);
        for (const AURenderEvent* e = events; e != nullptr; e = e->head.next) {
            const std::size_t i = count_.load();
            // Events of other kinds are skipped, and once all 512 slots are full further ones are
            // dropped instead of overwriting earlier entries.
            if (e->head.eventType != AURenderEventType::MIDI || i == heard_.size()) continue;
            // Event times are absolute sample times, so the cycle's start is subtracted: an event
            // at 300 in the cycle starting at 256 is frame 44.
            heard_[i] = {start, e->MIDI.eventSampleTime - start, e->MIDI.length,
                         {e->MIDI.data[0], e->MIDI.data[1], e->MIDI.data[2]}};
            // Stored after the slot is written, so a reader that sees the new count also sees the
            // finished entry.
            count_.store(i + 1);
        }
        out->clear(frames);
        return noErr;
    }

private:
    // The class is built through AUAudioUnit::make, a member of the base, and friendship opens the
    // non-public members here to it.
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    // Must hold the largest burst sent in one test, the 400 notes from four threads.
    std::array<Heard, 512> heard_{};
    std::atomic<std::size_t> count_{0};
};

// Only the type varies, so "aumu" and "aufx" name two components that share subtype and
// manufacturer.
AudioComponentDescription description(const char* type) {
    return {platform::fourCharCode(type), platform::fourCharCode("rcin"), platform::fourCharCode("Test"), 2, 0};
}

// Registers the recording unit under the type, then instantiates it. The node is returned straight
// after the call, so the callback must have run by then; otherwise the result is null.
std::shared_ptr<AVAudioUnit> instantiated(const char* type) {
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<RecordingInstrument>, description(type), "Recording", 1);
    std::shared_ptr<AVAudioUnit> node;
    AVAudioUnit::instantiate(description(type), 0, [&](auto made, auto) { node = made; });
    return node;
}

// An offline engine playing one recording instrument.
struct InstrumentRig {
    std::shared_ptr<AVAudioEngine> engine = std::make_shared<AVAudioEngine>();
    std::shared_ptr<AVAudioUnitMIDIInstrument> instrument;
    std::shared_ptr<AVAudioPCMBuffer> buffer;

    InstrumentRig() {
        const auto stereo = *AVAudioFormat::standardFormat(44100, 2);
        instrument = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(instantiated("aumu"));
        // Leaves `buffer` null and the engine unstarted, which is why tests assert on `instrument`
        // before they render.
        if (!instrument) return;
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo, 256));
        engine->attach(instrument);
        engine->connect(instrument, engine->outputNode(), stereo);
        EXPECT_TRUE(engine->start());
        buffer = AVAudioPCMBuffer::create(stereo, 256);
    }
    ~InstrumentRig() {
        if (!instrument) return;
        engine->stop();
        engine->disableManualRenderingMode();
    }
    // The assertion returns from this helper alone; a failed render does not end the calling test.
    void render() { ASSERT_TRUE(engine->renderOffline(256, *buffer)); }
    std::vector<RecordingInstrument::Heard> heard() const {
        // The cast holds because instantiated() registers RecordingInstrument for the description
        // the node was made from.
        return static_cast<RecordingInstrument&>(*instrument->auAudioUnit()).heard();
    }
};

TEST(AVAudioUnitMIDIInstrument, InstrumentDescriptionsAndOnlyThoseInstantiateAsMIDIInstruments) {
    EXPECT_NE(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(instantiated("aumu")), nullptr);
    auto effect = instantiated("aufx");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(effect), nullptr);
}

TEST(AVAudioUnitMIDIInstrument, NotesReachTheUnitAtTheirFramesInTheRenderingEngineWithoutAllocating) {
    InstrumentRig rig;
    ASSERT_NE(rig.instrument, nullptr);
    const AudioUnit unit = rig.instrument->audioUnit();
    ASSERT_TRUE(rig.instrument->startNote(60, 100, 0));
    ASSERT_EQ(MusicDeviceMIDIEvent(unit, 0x80, 60, 0, 10), noErr);
    ASSERT_EQ(MusicDeviceMIDIEvent(unit, 0x91, 64, 90, 300), noErr); // the next cycle, frame 44
    testkit::RenderAllocationWatch watch;
    rig.render();
    rig.render();
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    const auto heard = rig.heard();
    ASSERT_EQ(heard.size(), 3u);
    struct Expected { std::int64_t cycleStart, frame; std::array<std::uint8_t, 3> bytes; };
    // The first cycle covers frames 0 to 255, so offset 300 lands in the second at 300 - 256 = 44.
    // The low four bits of the status byte are the channel, hence 0x91 for channel 1.
    const Expected expected[] = {{0, 0, {0x90, 60, 100}}, {0, 10, {0x80, 60, 0}}, {256, 44, {0x91, 64, 90}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].cycleStart, expected[i].cycleStart);
        EXPECT_EQ(heard[i].frame, expected[i].frame);
        EXPECT_EQ(heard[i].bytes, expected[i].bytes);
    }
}

TEST(AVAudioUnitMIDIInstrument, EachSendIsTheMessageOfItsKindAndBadValuesSendNothing) {
    InstrumentRig rig;
    ASSERT_NE(rig.instrument, nullptr);
    auto& in = *rig.instrument;
    struct Case { const char* name; bool sent; std::uint16_t length; std::array<std::uint8_t, 3> bytes; };
    // The sends run while this table is being initialised. Braced lists are evaluated left to
    // right, so messages are queued in row order. Pitch bend is split into two 7-bit halves, low
    // first: 8192 is 64 × 128, giving 0x00 then 0x40.
    const Case cases[] = {
        {"controller", in.sendController(7, 127, 15), 3, {0xBF, 7, 127}},
        {"key pressure", in.sendPressureForKey(60, 33, 1), 3, {0xA1, 60, 33}},
        {"channel pressure", in.sendPressure(90, 2), 2, {0xD2, 90, 0}},
        {"pitch bend 16383 on channel 3", in.sendPitchBend(16383, 3), 3, {0xE3, 0x7F, 0x7F}},
        {"pitch bend centre", in.sendPitchBend(8192, 0), 3, {0xE0, 0x00, 0x40}},
        {"stop", in.stopNote(61, 4), 3, {0x84, 61, 0}},
        {"raw three bytes", in.sendMIDIEvent(0xB0, 64, 127), 3, {0xB0, 64, 127}},
        {"raw program change", in.sendMIDIEvent(0xC5, 12), 2, {0xC5, 12, 0}},
        {"channel 16", in.startNote(60, 100, 16), 0, {}},
        {"velocity 128", in.startNote(60, 128, 0), 0, {}},
        {"pitch bend 16384", in.sendPitchBend(16384, 0), 0, {}},
        {"a data byte as status", in.sendMIDIEvent(0x40, 1, 2), 0, {}},
        {"system exclusive", in.sendMIDIEvent(0xF0, 1, 2), 0, {}},
    };
    rig.render();
    const auto heard = rig.heard();
    std::size_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sent, c.length != 0);
        // Refused rows leave `next` alone, so it keeps pointing at the message expected from the
        // next accepted row.
        if (!c.sent) continue;
        ASSERT_LT(next, heard.size());
        EXPECT_EQ(heard[next].length, c.length);
        EXPECT_EQ(heard[next].bytes, c.bytes);
        ++next;
    }
    EXPECT_EQ(next, heard.size()) << "refused messages reached the unit";
}

TEST(AVAudioUnitMIDIInstrument, NotesSentFromOtherThreadsAllArriveInEachSendersOrder) {
    InstrumentRig rig;
    ASSERT_NE(rig.instrument, nullptr);
    std::vector<std::thread> senders;
    for (std::uint8_t channel = 0; channel < 4; ++channel)
        senders.emplace_back([&rig, channel] {
            // Velocity 1 keeps these real note-ons; MIDI reads a note-on with velocity 0 as a
            // note-off.
            for (std::uint8_t note = 0; note < 100; ++note) rig.instrument->startNote(note, 1, channel);
        });
    // With all senders joined before the render, every note is already queued and falls at frame 0
    // of one cycle.
    for (auto& s : senders) s.join();
    rig.render();
    const auto heard = rig.heard();
    ASSERT_EQ(heard.size(), 400u);
    std::array<int, 4> nextNote{};
    for (const auto& h : heard) {
        ASSERT_EQ(h.frame, 0);
        // Senders may interleave freely, so order is checked per channel: the notes of each must
        // count up from 0 without a gap.
        const int channel = h.bytes[0] & 0x0F;
        ASSERT_EQ(h.bytes[1], nextNote[channel]++) << "channel " << channel;
    }
}

} // namespace
