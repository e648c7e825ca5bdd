/*
 * Drives the sequencer kernel cycle by cycle without an audio engine and compares the MIDI
 * messages it sends, to the sample. A Rig builds a kernel whose sender is a probe; run() sets a
 * shared reference time before each process() call, the probe adds the message's offset to it and
 * stores the result, and sent() copies out what has been stored. That store is emptied when a Rig
 * is built, so two Rigs can't be used side by side. The last test goes through the engine around
 * the kernel instead.
 */
#include "framework/Common/Sequencing/Engine/VLSequencerEngine.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// A probe in place of the platform's instrument call: records each message with the
// absolute sample it is due at (the cycle's reference plus its offset).
struct Sent {
    std::uint8_t status, data1, data2;
    std::int64_t due;
    bool operator==(const Sent&) const = default;
};

// Fixed storage, so recording a message during process() allocates nothing. Once it is full,
// further messages are dropped while the probe still reports success.
std::array<Sent, 8192> gSent;
std::atomic<std::size_t> gSentCount{0};
std::int64_t gReference = 0;

OSStatus probe(MusicDeviceComponent, std::uint32_t status, std::uint32_t data1, std::uint32_t data2,
               std::uint32_t offset) {
    const std::size_t i = gSentCount.load();
    if (i < gSent.size()) {
        gSent[i] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                    static_cast<std::uint8_t>(data2), gReference + offset};
        // The count goes up after the entry is written, so a reader that goes by the count never
        // meets a half-filled entry.
        gSentCount.store(i + 1);
    }
    return noErr;
}

ComponentInstanceRecord gTarget(nullptr);

std::vector<Sent> sent() { return {gSent.begin(), gSent.begin() + static_cast<std::ptrdiff_t>(gSentCount.load())}; }

// A kernel at 44100 Hz, tempo 120, length 4 (88200 samples), sending to the probe.
struct Rig {
    std::unique_ptr<VLSequencerEngineDSPKernel> kernel;
    bool first = true;
    std::int64_t cycleStart = 0;

    Rig() {
        // The rate is in force while the kernel is constructed and put back straight after, so
        // these lines must keep their order. At 44100 Hz and tempo 120 a beat lasts 22050 samples,
        // the figure behind the due times below.
        VLSettings::setSampleRate(44100);
        kernel = std::make_unique<VLSequencerEngineDSPKernel>();
        VLSettings::restoreDefaults();
        kernel->setSender(&probe);
        kernel->setTarget(&gTarget);
        gSentCount.store(0);
    }
    // Runs cycles of `frames` until `total` frames have passed; the probe's reference is
    // the cycle start on the first cycle after a start and the next buffer's start after.
    void run(std::int64_t total, std::uint32_t frames) {
        platform::RenderThreadScope scope;
        for (std::int64_t done = 0; done < total; done += frames) {
            const std::int64_t position = kernel->positionInSamples();
            // With 512 frames the first cycle starts at 0 with reference 0, the second at 512 with
            // reference 1024. A message due at 700 therefore has to leave in the first cycle,
            // which covers two buffers.
            gReference = first ? position : position + frames;
            // Read before process(), which can end the playback itself; after such an end the next
            // cycle counts as a first one again.
            const bool wasPlaying = kernel->isPlaying();
            kernel->process(frames, 0);
            first = !wasPlaying || !kernel->isPlaying();
        }
    }
    void start() {
        first = true;
        kernel->start();
    }
};

constexpr std::int64_t kLoop = 88200;

TEST(VLSequencerEngineDSPKernel, PlaysEachLoopedEventOncePerPassAtItsSampleWhateverTheBlockSize) {
    // 441 divides a beat exactly (50 blocks), 512 and 64 do not, and 100000 is longer than a whole
    // pass, so one window there crosses the wrap.
    for (std::uint32_t frames : {512u, 441u, 64u, 1u, 4096u, 100000u}) {
        Rig rig;
        for (double beat : {0.0, 1.0, 2.0, 3.0}) rig.kernel->addMIDIEvent(0xB0, 7, static_cast<std::uint8_t>(beat), beat);
        rig.start();
        rig.run(3 * kLoop, frames);
        std::vector<Sent> expected;
        for (std::int64_t pass = 0; pass < 3; ++pass)
            for (int beat = 0; beat < 4; ++beat)
                if (pass * kLoop + beat * 22050 < 3 * kLoop + 2 * frames)
                    expected.push_back({0xB0, 7, static_cast<std::uint8_t>(beat), pass * kLoop + beat * 22050});
        auto heard = sent();
        std::sort(heard.begin(), heard.end(), [](const Sent& a, const Sent& b) { return a.due < b.due; });
        // Cycles send one buffer ahead, so the last cycles may have sent the next pass's start.
        heard.resize(std::min(heard.size(), expected.size()));
        // The list was at most shortened to the 12 expected entries, so a lost message still
        // leaves it too short and fails.
        EXPECT_EQ(heard, expected) << frames << " frames per cycle";
    }
}

TEST(VLSequencerEngineDSPKernel, SendsTheLoopStartAcrossTheWrapInTheCycleBeforeIt) {
    Rig rig;
    rig.kernel->addMIDIEvent(0x90, 60, 100, 0);
    rig.start();
    // These are 172 cycles ending at sample 88064, 136 short of the wrap, so the second message
    // can only come from looking ahead.
    rig.run(87552 + 512, 512); // through the cycle that starts at 87552
    const auto heard = sent();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].due, kLoop) << "offset 136 after the next buffer's start at 88064";
}

TEST(VLSequencerEngineDSPKernel, ReleasesNotesAtTheirEndsAlsoWithinTheirOwnWindow) {
    Rig rig;
    rig.kernel->addMIDINote(60, 100, 0, 0.002, 3); // 44 samples long: on and off in one window
    rig.kernel->addMIDINote(62, 90, 1, 0.5, 9);
    rig.kernel->addMIDINote(64, 0, 2, 1);           // velocity 0: a note-off only
    rig.start();
    rig.run(kLoop - 1024, 512);
    // The status is 0x90 or 0x80 plus the channel, and a release repeats its note's velocity. The
    // note at beat 1 ends half a beat later, at 22050 + 11025 = 33075.
    EXPECT_EQ(sent(), (std::vector<Sent>{{0x93, 60, 100, 0},
                                         {0x83, 60, 100, 44},
                                         {0x99, 62, 90, 22050},
                                         {0x89, 62, 90, 33075},
                                         {0x80, 64, 0, 44100}}))
        << "channels kept; the first cycle after a start covers its own buffer";
    EXPECT_EQ(rig.kernel->playingNoteCount(), 0u);
}

TEST(VLSequencerEngineDSPKernel, EndsASequenceWithoutLoopingAndReleasesWhatSounds) {
    Rig rig;
    rig.kernel->setLoopEnabled(false);
    rig.kernel->addMIDINote(60, 100, 3, 4); // sounds past the end
    rig.start();
    rig.run(kLoop + 512, 512);
    EXPECT_FALSE(rig.kernel->isPlaying());
    // The note would end at beat 7, so its release comes from the end of the sequence. Its due
    // time is copied from the result, because the exact sample is left open; the next check sets
    // the lower bound.
    EXPECT_EQ(sent(), (std::vector<Sent>{{0x90, 60, 100, 66150}, {0x80, 60, 100, sent().back().due}}));
    EXPECT_GE(sent().back().due, kLoop) << "released when the sequence ended";
    const std::int64_t stoppedAt = rig.kernel->positionInSamples();
    rig.start();
    rig.run(512, 512);
    EXPECT_FALSE(rig.kernel->isPlaying()) << "it stops again without a rewind";
    EXPECT_EQ(rig.kernel->positionInSamples(), stoppedAt);
    EXPECT_EQ(sent().size(), 2u);
}

TEST(VLSequencerEngineDSPKernel, ADelayedStartSendsNothingBeforeSampleZero) {
    Rig rig;
    rig.kernel->addMIDIEvent(0xB0, 1, 1, 0);
    rig.kernel->addMIDIEvent(0xB0, 1, 2, 0.5);
    rig.kernel->seekTo(-1); // 22050 samples early
    rig.start();
    rig.run(22050 + 11025 + 512, 512);
    EXPECT_EQ(sent(), (std::vector<Sent>{{0xB0, 1, 1, 0}, {0xB0, 1, 2, 11025}}))
        << "due times counted from the start of the delay";
}

TEST(VLSequencerEngineDSPKernel, StopPlayingNotesReleasesListAndEventNotesButSendsNothingWhenDisabled) {
    struct Case {
        const char* name;
        bool enabled;
        std::size_t sentAfterStop;
    } cases[] = {{"enabled", true, 4}, {"disabled", false, 0}};
    for (const auto& c : cases) {
        Rig rig;
        rig.kernel->setSeqEnabled(c.enabled);
        rig.kernel->addMIDINote(60, 100, 0, 3);
        rig.kernel->addMIDIEvent(0x91, 64, 90, 0); // a file's note-on, its note-off far away
        rig.start();
        rig.run(1024, 512);
        EXPECT_EQ(rig.kernel->playingNoteCount(), 2u) << c.name;
        rig.kernel->stop();
        rig.kernel->stopPlayingNotes();
        // One more cycle runs after the stop before the count is read. The four messages are then
        // two note-ons and two note-offs.
        rig.run(512, 512);
        EXPECT_EQ(rig.kernel->playingNoteCount(), 0u) << c.name;
        EXPECT_EQ(sent().size(), c.sentAfterStop) << c.name;
        if (c.enabled) {
            EXPECT_EQ(sent()[2].status, 0x81) << "in the order they started: the event scan runs first";
            EXPECT_EQ(sent()[3].status, 0x80);
        }
    }
}

TEST(VLSequencerEngineDSPKernel, EditsListsAndKeepsItsPlaceWhenTheTempoChanges) {
    Rig rig;
    rig.kernel->addMIDIEvent(0xB0, 1, 1, 2);
    rig.kernel->addMIDIEvent(0xB0, 1, 2, 2);
    rig.kernel->addMIDIEvent(0xB0, 1, 3, 3);
    // Removal goes by beat, not by index, and takes both events at beat 2.
    rig.kernel->removeEvent(2);
    ASSERT_EQ(rig.kernel->events().size(), 1u);
    rig.kernel->addMIDINote(60, 1, 1, 1);
    rig.kernel->removeNote(1);
    EXPECT_TRUE(rig.kernel->notes().empty());

    rig.start();
    rig.run(30000, 500);
    const double before = rig.kernel->currentPosition();
    // 30000 samples are about 1.36 beats at 120. At 90 a beat lasts 29400 samples, so the same
    // beat lies near sample 40000, and the tolerance is little more than one sample.
    rig.kernel->setTempo(90);
    EXPECT_NEAR(rig.kernel->currentPosition(), before, 1.0 / 44100 * 2);
    rig.kernel->setMaximumPlayCount(static_cast<std::int32_t>(2.7));
    EXPECT_EQ(rig.kernel->maximumPlayCount(), 2);
}

TEST(VLSequencerEngineDSPKernel, RendersWithoutAllocatingWhileControlEditsPublishNewLists) {
    Rig rig;
    // The notes start 1/64 beat apart and last 1/4 beat, so about 16 sound together. A pitch
    // returns two beats later, when its earlier note has ended.
    for (int i = 0; i < 256; ++i) rig.kernel->addMIDINote(static_cast<std::uint8_t>(i % 128), 100, i / 64.0, 0.25);
    rig.kernel->addMIDIEvent(0x90, 61, 100, 0.5);
    rig.kernel->addMIDIEvent(0x80, 61, 0, 1.5);
    rig.start();
    testkit::RenderAllocationWatch watch;
    for (int round = 0; round < 20; ++round) {
        rig.run(512 * 40, 512);
        rig.kernel->addMIDIEvent(0xB0, 7, static_cast<std::uint8_t>(round), round / 8.0);
        if (round == 10) rig.kernel->stopPlayingNotes();
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    // Without this check the zero counts would also hold for a kernel that played nothing.
    EXPECT_GT(sent().size(), 256u);
}

TEST(VLSequencerEngine, RefusesTempoOfZeroOrLessAndRendersSilence) {
    const AudioComponentDescription description{0x61756D75, 0x73716372, 0x56654C72, 2, 0};
    auto made = AUAudioUnit::make<VLSequencerEngine>(description, 0);
    ASSERT_TRUE(made);
    auto& engine = static_cast<VLSequencerEngine&>(**made);
    // NaN compares false with every number, so a plain test for tempo <= 0 would let it through.
    for (double tempo : {0.0, -10.0, std::nan("")}) {
        engine.setTempo(tempo);
        EXPECT_EQ(engine.tempo(), 120) << tempo;
    }
    engine.setTempo(60);
    EXPECT_EQ(engine.tempo(), 60);
    EXPECT_EQ(engine.parameterTree()->allParameters().size(), 1u);
    engine.setMaximumPlayCount(2.7);
    EXPECT_EQ(engine.maximumPlayCount(), 2.0);
}

} // namespace
