/*
 * Feeds MIDI, parameter and transport events to a Kestro unit through a simulated host and checks
 * what the render block does with them. Each test renders cycles of usually 256 frames, then looks
 * at the audio peak, the conductor, its sequencer or the recorded notifications. Posts and printed
 * lines leave the render block through deferred work, so tests advance the host's clock before
 * looking for them. Several tests also require that rendering allocates no memory.
 */
#include "KestroUnitFixture.hpp"

#include "app/Audio/NotificationNames.hpp"

#include <gtest/gtest.h>

using testkit::HostEvent;

namespace {

class KestroRender : public KestroUnitFixture {
protected:
    void SetUp() override {
        KestroUnitFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the next lines would go on with a host that has no unit.
        if (HasFatalFailure()) return;
        // The blocks are offered before allocation; the test with missing blocks keeps the same
        // order by deallocating, offering again and allocating anew.
        host->offerHostBlocks();
        ASSERT_TRUE(host->allocate());
    }
    // Renders until a cycle is not silent; the loudest peak.
    float playFor(int cycles) {
        // The loop has no early exit: playFor(40) renders 40 × 256 = 10240 frames, and the result
        // is the highest peak among them. A note with a slow attack therefore has time to be
        // heard.
        float top = 0;
        for (int i = 0; i < cycles; ++i) {
            host->render(256);
            top = std::max(top, host->peak(256));
        }
        return top;
    }
    const OrbelSequencer& seq() const { return conductor().instrument->seq; }
};

} // namespace

TEST_F(KestroRender, HostNotesPlayAndTheRenderBlockAllocatesNothing) {
    EXPECT_EQ(host->render(256), 0);
    // Silence before the first note shows that the sound measured afterwards comes from that note.
    EXPECT_EQ(host->peak(256), 0.0f);
    EXPECT_EQ(host->render(256, {HostEvent::midi(0x90, 64, 120)}), 0);
    EXPECT_GT(playFor(40), 1e-4f);
    host->render(256, {HostEvent::midi(0x80, 64, 0)});
    EXPECT_EQ(host->renderAllocations(), 0u);
    EXPECT_EQ(host->renderReleases(), 0u);
}

TEST_F(KestroRender, ANoteOnOfVelocityZeroAndANoteOffBothStopTheNote) {
    // In MIDI a note-on (0x90) with velocity 0 means note-off, so both statuses must empty the
    // list of held notes.
    for (const std::uint8_t off : {std::uint8_t{0x90}, std::uint8_t{0x80}}) {
        host->render(256, {HostEvent::midi(0x90, 60, 100)});
        host->render(256);
        EXPECT_EQ(conductor().instrument->core->onNotes().size(), 1u) << int(off);
        host->render(256, {HostEvent::midi(off, 60, 0)});
        host->render(256);
        EXPECT_TRUE(conductor().instrument->core->onNotes().empty()) << int(off);
    }
}

TEST_F(KestroRender, TwoNotesAtDifferentSampleTimesBothActFromTheCyclesStart) {
    // Sample times 10 and 200 both fall inside one 256-frame cycle, so a single render call hands
    // over both notes.
    host->render(256, {HostEvent::midi(0x90, 60, 100, 10), HostEvent::midi(0x90, 67, 100, 200)});
    host->render(256);
    EXPECT_EQ(conductor().instrument->core->onNotes().size(), 2u);
}

TEST_F(KestroRender, ParameterAndRampEventsTakeTheirFinalValueAtOnce) {
    struct Case {
        const char* name;
        HostEvent event;
        BaseParameter parameter;
        float expected;
    };
    // The ramp would last 4096 frames, which is sixteen cycles of 256, yet 0.8 is expected after
    // the first one. The last case sends 3.0 and expects the parameter's upper limit, 1.0.
    const Case cases[] = {
        {"parameter", HostEvent::parameter(7, 0.25f), BaseParameter::cutoff, 0.25f},
        {"ramp", HostEvent::ramp(8, 0.8f, 4096), BaseParameter::resonance, 0.8f},
        {"clamped", HostEvent::parameter(7, 3.0f), BaseParameter::cutoff, 1.0f},
    };
    for (const auto& c : cases) {
        host->render(256, {c.event});
        EXPECT_FLOAT_EQ(value(c.parameter), c.expected) << c.name;
    }
    // Comparing all values, not just one, shows that an unknown address does not land on some
    // other parameter.
    const auto before = allValues();
    host->render(256, {HostEvent::parameter(5000, 0.5f)}); // no such address
    EXPECT_EQ(allValues(), before);
    EXPECT_EQ(host->renderAllocations(), 0u);
}

TEST_F(KestroRender, AControllerChangeIsPostedWithItsBytesAndTheConductorAsObject) {
    // In 0xB3 the high half, B, marks a controller change and the low half is the channel, hence 3
    // in the posted record.
    host->render(256, {HostEvent::midi(0xB3, 74, 99)});
    host->advance(0.05);
    const auto found = std::find_if(seen.begin(), seen.end(),
                                    [](const SeenPost& s) { return s.name == NotificationName::midiController; });
    ASSERT_NE(found, seen.end());
    // The pointer form of any_cast gives null when the type differs, where the value form used
    // below would throw.
    const auto* object = std::any_cast<std::shared_ptr<Conductor>>(&found->object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->get(), &conductor());
    EXPECT_EQ(std::any_cast<std::uint8_t>(found->userInfo.at("channel")), 3);
    EXPECT_EQ(std::any_cast<std::uint8_t>(found->userInfo.at("controller")), 74);
    EXPECT_EQ(std::any_cast<std::uint8_t>(found->userInfo.at("value")), 99);
    EXPECT_EQ(count(NotificationName::midiController), 1);
}

TEST_F(KestroRender, OtherChannelMessagesArePrintedThroughTheDeferredQueue) {
    testing::internal::CaptureStdout();
    // Program change (0xC0), key pressure (0xA0) and channel pressure (0xD0) make the three
    // expected lines. The system message 0xF8 and the event of type 42 must not add to that count.
    host->render(256, {HostEvent::midi(0xC0, 5, 0), HostEvent::midi(0xA0, 60, 3), HostEvent::midi(0xD0, 7, 0),
                       HostEvent::midi(0xF8, 0, 0), HostEvent::ofType(42)});
    host->advance(0.05);
    const std::string out = testing::internal::GetCapturedStdout();
    std::size_t lines = 0;
    for (std::size_t at = out.find("deboog: non midi note event"); at != std::string::npos;
         at = out.find("deboog: non midi note event", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << out;
    EXPECT_NE(out.find("unknown type"), std::string::npos) << out;
    EXPECT_EQ(host->renderAllocations(), 0u);
}

TEST_F(KestroRender, TheTransportsEdgesPostOnceEachAndResetTheSequencerToTheHostBeat) {
    host->transport = {.tempo = 96, .beat = 8, .flags = AUHostTransportStateMoving | AUHostTransportStateChanged};
    EXPECT_EQ(host->render(256), 0);
    host->advance(0.05);
    EXPECT_EQ(count(NotificationName::transportStarted), 1);
    EXPECT_TRUE(conductor().isTransportRunning.load());
    host->render(256); // the requests reach the sequencer with this cycle
    EXPECT_EQ(seq().tempo, 96);
    EXPECT_GE(seq().previousBeatPosition, 8.0);
    // The transport keeps moving with its changed flag still set; only the edge from stopped to
    // moving may post, so the count has to stay at 1.
    for (int i = 0; i < 4; ++i) {
        host->transport.beat += 0.1;
        host->render(256);
    }
    host->advance(0.05);
    EXPECT_EQ(count(NotificationName::transportStarted), 1);

    host->transport = {.tempo = 96, .beat = 12, .flags = 0};
    // The first cycle sees the stop and the second carries the resulting reset to the sequencer,
    // which then stands at step 0 and beat 12.
    host->render(256);
    host->render(256);
    host->advance(0.05);
    EXPECT_EQ(count(NotificationName::transportStopped), 1);
    EXPECT_FALSE(conductor().isTransportRunning.load());
    EXPECT_EQ(seq().currentStepIndex, 0);
    EXPECT_EQ(seq().previousBeatPosition, 12.0);
    EXPECT_EQ(seq().nextStepPosition, 12.0);
    EXPECT_EQ(host->renderAllocations(), 0u);
}

TEST_F(KestroRender, AChangedButStoppedTransportOnlyResetsThePosition) {
    // Changed without moving is a jump of the playhead while stopped: no start or stop is posted,
    // but the sequencer takes beat 3 and tempo 140.
    host->transport = {.tempo = 140, .beat = 3, .flags = AUHostTransportStateChanged};
    host->render(256);
    host->transport.flags = 0;
    host->render(256);
    host->advance(0.05);
    EXPECT_EQ(count(NotificationName::transportStarted), 0);
    EXPECT_EQ(count(NotificationName::transportStopped), 0);
    EXPECT_EQ(seq().previousStepPosition, 3.0);
    EXPECT_EQ(seq().nextGateEndPosition, 3.0);
    EXPECT_EQ(seq().tempo, 140);
}

TEST_F(KestroRender, TheOfflineFlagReachesTheConductorWhileTheHostKnowsItsTransport) {
    unit().setRenderingOffline(true);
    host->render(256);
    EXPECT_TRUE(conductor().isAUv3RenderingOffline.load());
    unit().setRenderingOffline(false);
    host->render(256);
    EXPECT_FALSE(conductor().isAUv3RenderingOffline.load());
}

TEST_F(KestroRender, WithoutAKnownContextOrTransportTheCycleRendersAndSucceedsButTempoStays) {
    struct Case {
        const char* name;
        bool context, transport, contextKnown, transportKnown;
    };
    // Each case takes away one source: a block the host does not offer, or a block that is there
    // but reports that it does not know.
    const Case cases[] = {
        {"no transport block", true, false, true, true},
        {"no context block", false, true, true, true},
        {"context unknown", true, true, false, true},
        {"transport unknown", true, true, true, false},
    };
    for (const auto& c : cases) {
        host->deallocate();
        host->offerHostBlocks(c.context, c.transport);
        ASSERT_TRUE(host->allocate());
        // The transport claims to be moving at tempo 77, so a tempo of 77 or a running flag
        // afterwards would show that unavailable host data had been used.
        host->transport = {.tempo = 77, .beat = 4, .flags = AUHostTransportStateMoving,
                           .contextKnown = c.contextKnown, .transportKnown = c.transportKnown};
        EXPECT_EQ(host->render(256, {HostEvent::midi(0x90, 62, 110)}), 0) << c.name;
        EXPECT_GT(playFor(30), 1e-4f) << c.name;
        EXPECT_NE(seq().tempo, 77) << c.name;
        EXPECT_FALSE(conductor().isTransportRunning.load()) << c.name;
        // Releases the note, since the next case plays it again on the same unit.
        host->render(256, {HostEvent::midi(0x80, 62, 0)});
    }
}

TEST_F(KestroRender, MoreThan4096FramesGiveSilenceAndAnError) {
    // A sounding note makes the silence below meaningful: it has to come from the refused cycle.
    // 4097 frames is one above the limit, and 4096 must still render.
    host->render(256, {HostEvent::midi(0x90, 60, 127)});
    playFor(20);
    EXPECT_EQ(host->render(4097), AUStatus::tooManyFramesToProcess);
    EXPECT_EQ(host->peak(4097), 0.0f);
    EXPECT_EQ(host->render(4096), 0);
    EXPECT_EQ(host->renderAllocations(), 0u);
}

TEST_F(KestroRender, WithTheUnitGoneTheBlockZeroesTheBuffersAndReturnsOne) {
    // The host can still call the render block after the unit is gone; the block has to notice
    // this by itself.
    host->releaseUnit();
    EXPECT_EQ(host->render(256), 1);
    EXPECT_EQ(host->peak(256), 0.0f);
}

TEST_F(KestroRender, TheRenderWrapperReachesTheInstalledBlockWithTheScheduledEvents) {
    // The temporary array lives only until the end of this statement, so the three MIDI bytes are
    // available only during the call.
    ASSERT_TRUE(unit().scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, std::array<std::uint8_t, 3>{0x90, 65, 100}.data()));
    std::vector<float> left(256), right(256);
    AudioBufferList list;
    // Two buffers of one channel each, left and right, every one holding 256 floats.
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 256 * sizeof(float), left.data()};
    list.mBuffers[1] = {1, 256 * sizeof(float), right.data()};
    AudioTimeStamp timestamp;
    EXPECT_EQ(unit().render(nullptr, &timestamp, 256, 0, &list, {}), 0);
    host->render(256);
    EXPECT_EQ(conductor().instrument->core->onNotes().size(), 1u);
}
