/*
 * Follows MIDI from a sampler's own virtual destination to the instrument inside its platform
 * unit. A recording instrument takes the place of a sounding one: a test sends packets through the
 * in-process bus, waits for delivery, renders one cycle and then compares the messages recorded.
 * The endpoint tests need no instrument, so they create their samplers directly, while the message
 * tests share the fixture's sampler and engine, which TearDown takes apart.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLMIDISampler.hpp"

#include "framework/Common/Internals/ManagerFixture.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/Waiting.hpp"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

using Message = std::array<std::uint8_t, 3>;

// An instrument that keeps every message the sampler unit hands it.
class RecordingInstrument final : public platform::SamplerInstrument {
public:
    double sampleRate() const noexcept override { return 44100; }
    // A remade instrument starts with an empty record, and a reference to the former one does not
    // follow it.
    std::unique_ptr<platform::SamplerInstrument> remade(double) const override {
        return std::make_unique<RecordingInstrument>();
    }
    // Keeps to a fixed array, so it does not allocate while the unit calls it. The entry is
    // written before the count that makes it visible, so heard() does not copy a half-written
    // message. Load and store are separate steps, which suits one writer at a time. Messages after
    // the 256th are dropped.
    void handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept override {
        const std::size_t i = count_.load();
        if (i == heard_.size()) return;
        heard_[i] = {status, data1, data2};
        count_.store(i + 1);
    }
    void reset() noexcept override {}
    void render(float* left, float* right, std::uint32_t frames, float) noexcept override {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    std::vector<Message> heard() const { return {heard_.begin(), heard_.begin() + count_.load()}; }

private:
    std::array<Message, 256> heard_{};
    std::atomic<std::size_t> count_{0};
};

class MIDISampler : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        ASSERT_NE(VLManager::midi()->client(), 0u);
    }
    // The endpoint goes first, so that no message can arrive while the engine is being stopped.
    // `sampler` is null in tests that did not call makeSampler.
    void TearDown() override {
        if (sampler) sampler->destroyEndpoint();
        auto engine = VLManager::engine();
        engine->stop();
        engine->disableManualRenderingMode();
        ManagerFixture::TearDown();
    }

    // A sampler playing a recording instrument in the facade engine, rendering offline.
    RecordingInstrument& makeSampler(std::optional<std::string> name = std::nullopt) {
        // The reference is taken before the recorder is moved into the unit, which then owns it;
        // it is valid only while the unit keeps that instrument.
        sampler = VLMIDISampler::create(std::move(name));
        auto recorder = std::make_unique<RecordingInstrument>();
        auto& kept = *recorder;
        sampler->samplerUnit()->setInstrument(std::move(recorder));
        auto engine = VLManager::engine();
        const auto format = VLSettings::audioFormat();
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512));
        engine->connect(sampler->avAudioNode(), engine->outputNode(), format);
        EXPECT_TRUE(engine->start());
        return kept;
    }
    void renderCycle() {
        auto buffer = AVAudioPCMBuffer::create(VLSettings::audioFormat(), 512);
        EXPECT_TRUE(VLManager::engine()->renderOffline(512, *buffer));
    }
    // Returns after the bus has delivered the packets, so the caller's next renderCycle can pass
    // them on. A timeout fails the test but only leaves this helper.
    void send(const std::vector<std::vector<std::uint8_t>>& packets) {
        std::vector<platform::MIDIBusPacket> list;
        for (const auto& bytes : packets) list.push_back({0, bytes});
        platform::MIDIInProcessBus::sendToVirtualDestination(sampler->midiIn(), list);
        ASSERT_TRUE(platform::MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    }

    std::shared_ptr<VLMIDISampler> sampler;
};

std::string endpointName(MIDIEndpointRef endpoint) {
    std::string name;
    MIDIObjectGetStringProperty(endpoint, kMIDIPropertyName, &name);
    return name;
}

TEST_F(MIDISampler, OwnsAPrivateDestinationNamedByDefaultOrByItsCreatorWhileItsNameStays) {
    struct Case {
        std::optional<std::string> given;
        const char* endpoint;
    } cases[] = {{std::nullopt, "MIDI Sampler"}, {"Keys In", "Keys In"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        auto made = VLMIDISampler::create(c.given);
        ASSERT_NE(made->midiIn(), 0u);
        EXPECT_EQ(made->name(), "MIDI Sampler");
        EXPECT_EQ(endpointName(made->midiIn()), c.endpoint);
        std::int32_t isPrivate = 0;
        EXPECT_EQ(MIDIObjectGetIntegerProperty(made->midiIn(), kMIDIPropertyPrivate, &isPrivate), noErr);
        EXPECT_EQ(isPrivate, 1);
        const auto listed = platform::MIDIServer::shared().destinations();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), made->midiIn()), 0);
        // Copied because midiIn() becomes 0 on destruction, while the check below needs the old
        // reference to show that the endpoint itself is gone.
        const MIDIEndpointRef endpoint = made->midiIn();
        made->destroyEndpoint();
        EXPECT_EQ(made->midiIn(), 0u);
        EXPECT_NE(MIDIObjectGetIntegerProperty(endpoint, kMIDIPropertyPrivate, &isPrivate), noErr) << "disposed";
        made->destroyEndpoint(); // a second call does nothing
        EXPECT_EQ(made->midiIn(), 0u);
    }
}

TEST_F(MIDISampler, ThreeByteChannelMessagesPlayTheUnitAndEverythingElseIsIgnored) {
    auto& recorder = makeSampler();
    // Notes are normalised on the way: a note-on with velocity 0 on channel nibble 1 arrives as
    // 0x81, and the release velocity 64 arrives as 0. Empty lists are messages that must not reach
    // the instrument.
    struct Case {
        std::vector<std::uint8_t> packet;
        std::vector<Message> reaching; // what the unit's instrument hears
    } cases[] = {
        {{0x91, 60, 100}, {{0x91, 60, 100}}},
        {{0x91, 60, 0}, {{0x81, 60, 0}}},
        {{0x82, 61, 64}, {{0x82, 61, 0}}}, // a note-off stops its note
        {{0xB3, 64, 127}, {{0xB3, 64, 127}}},
        {{0xB0, 1, 20}, {{0xB0, 1, 20}}},
        {{0xA0, 60, 20}, {}},
        {{0xE0, 0x00, 0x40}, {}},
        {{0xC5, 9}, {}},
        {{0xD4, 34}, {}},
        {{0xF8}, {}},
        {{0xF2, 1, 2}, {}},
        {{0xF0, 0x7E, 0x01, 0xF7}, {}},
    };
    // The recorder keeps everything from earlier rows, so each row compares only what lies beyond
    // this index.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << int(c.packet[0]));
        send({c.packet});
        renderCycle();
        const auto heard = recorder.heard();
        // Must end the test on a mismatch, as std::equal below would otherwise read past the end
        // of `heard`.
        ASSERT_EQ(heard.size() - seen, c.reaching.size());
        EXPECT_TRUE(std::equal(c.reaching.begin(), c.reaching.end(), heard.begin() + static_cast<long>(seen)));
        seen = heard.size();
    }
}

TEST_F(MIDISampler, PlaysWithoutARunningEngineCheckAndLogsAFailedNoteAndGoesOn) {
    auto& recorder = makeSampler();
    VLManager::engine()->pause();
    EXPECT_TRUE(sampler->play(60, 90, 0)) << "no running-engine check";
    EXPECT_TRUE(sampler->stop(60, 0));
    // Rendering once after the restart passes on what play and stop left waiting, so that `before`
    // already includes it and only later messages are counted.
    ASSERT_TRUE(VLManager::engine()->start());
    renderCycle();
    const std::size_t before = recorder.heard().size();
    // Velocity 128 cannot be sent on: the failure is logged, the next event still plays.
    sampler->handleMIDIMessage(0x90, 61, 128);
    send({{0x90, 62, 80}});
    renderCycle();
    EXPECT_TRUE(logged("Exception handling MIDI event: "));
    const auto heard = recorder.heard();
    // Exactly one more message: note 61 with its velocity of 128 left no trace, and note 62 did
    // arrive.
    ASSERT_EQ(heard.size(), before + 1);
    EXPECT_EQ(heard.back(), (Message{0x90, 62, 80}));
}

} // namespace
