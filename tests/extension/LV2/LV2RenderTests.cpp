// The plug-in's run() through LV2: MIDI notes, the host's position driving the step
// sequencer, long blocks, two instances, unknown events, and no allocation on the way.

#include "app/Audio/HostParameterOrder.hpp"
#include "Envelope.hpp"
#include "StdoutToFile.hpp"
#include "support/AllocationCounter.hpp"
#include "support/LV2PluginHost.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using testkit::LV2Instance;
using testkit::LV2World;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

using envelope::peak;

bool allFinite(std::span<const float> samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

void setPort(LV2Instance& instance, BaseParameter parameter, float value) {
    instance.control(*instance.portIndex(hostIdentifier(parameter))) = value;
}

// Plays `blocks` blocks, each with a rolling position at `tempo` when `tempo` is given, and
// returns the left output's peak of every 5 ms.
std::vector<float> playedEnvelope(LV2Instance& instance, int blocks, std::optional<double> tempo) {
    std::vector<float> left;
    double beat = 0.0;
    for (int b = 0; b < blocks; ++b) {
        if (tempo) {
            instance.queuePosition(0, {beat, std::nullopt, std::nullopt, 4.0, *tempo, 1.0});
            beat += kBlock / kRate * *tempo / 60.0;
        }
        instance.run(kBlock);
        const auto out = instance.left(kBlock);
        left.insert(left.end(), out.begin(), out.end());
    }
    return envelope::windowPeaks(left, static_cast<std::size_t>(kRate * 0.005));
}

} // namespace

TEST(LV2Render, MIDINotesGiveSoundAndTheirReleaseEndsIt) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    instance.run(kBlock);
    EXPECT_EQ(peak(instance.left(kBlock)), 0.0f);
    instance.queueMIDI(0, {0x90, 60, 100});
    instance.queueMIDI(10, {0x90, 64, 100});
    float loudest = 0.0f;
    for (int b = 0; b < 40; ++b) {
        instance.run(kBlock);
        ASSERT_TRUE(allFinite(instance.left(kBlock)) && allFinite(instance.right(kBlock)));
        loudest = std::max({loudest, peak(instance.left(kBlock)), peak(instance.right(kBlock))});
    }
    EXPECT_GT(loudest, 0.01f);
    // A note-on of velocity 0 ends a note as a note-off does.
    instance.queueMIDI(0, {0x80, 60, 0});
    instance.queueMIDI(0, {0x90, 64, 0});
    float tail = 1.0f;
    for (int b = 0; b < 1000 && tail > 1e-4f; ++b) {
        instance.run(kBlock);
        tail = peak(instance.left(kBlock));
    }
    EXPECT_LE(tail, 1e-4f);
}

TEST(LV2Render, RunAllocatesNothingWithNotesPortChangesAndPositions) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    instance.run(kBlock);
    const testkit::RenderAllocationWatch watch;
    double beat = 0.0;
    for (int b = 0; b < 200; ++b) {
        instance.queuePosition(0, {beat, std::nullopt, std::nullopt, 4.0, 120.0, b < 150 ? 1.0 : 0.0});
        for (std::uint32_t e = 0; e < 16; ++e)
            instance.queueMIDI(e * 16, {static_cast<std::uint8_t>(e % 2 ? 0x80 : 0x90), static_cast<std::uint8_t>(48 + e), 90});
        setPort(instance, BaseParameter::cutoff, 0.2f + 0.002f * b);
        instance.run(kBlock);
        beat += kBlock / kRate * 2.0;
    }
    instance.run(10000);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST(LV2Render, BlocksLongerThanTheUnitsLimitRenderWholeInChunks) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    instance.queueMIDI(0, {0x90, 57, 110});
    constexpr std::uint32_t frames = 3 * 4096 + 100;
    instance.run(frames);
    const auto left = instance.left(frames);
    ASSERT_TRUE(allFinite(left));
    // Every chunk sounds, the last short one too.
    for (std::uint32_t start : {2048u, 4096u + 100u, 8192u + 100u, 3u * 4096u})
        EXPECT_GT(peak(left.subspan(start, 100)), 0.0f) << start;
}

TEST(LV2Render, ABlockOfNoFramesStillHandsOverItsNotes) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    instance.queueMIDI(0, {0x90, 62, 100});
    instance.run(0);
    float loudest = 0.0f;
    for (int b = 0; b < 20; ++b) {
        instance.run(kBlock);
        loudest = std::max(loudest, peak(instance.left(kBlock)));
    }
    EXPECT_GT(loudest, 0.01f);
}

TEST(LV2Render, ARollingPositionMakesTheSequencerStepsFollowTheHostTempo) {
    LV2World world;
    std::vector<double> spacing;
    for (const double tempo : {90.0, 180.0}) {
        LV2Instance instance(world);
        ASSERT_NE(instance.instance(), nullptr);
        setPort(instance, BaseParameter::seqEnable, 1.0f);
        setPort(instance, BaseParameter::seqGate, 0.4f);
        setPort(instance, BaseParameter::attack, 0.0f);
        setPort(instance, BaseParameter::release, 0.0f);
        setPort(instance, BaseParameter::attack2, 0.0f);
        setPort(instance, BaseParameter::release2, 0.0f);
        instance.run(kBlock);
        instance.queueMIDI(0, {0x90, 60, 110});
        spacing.push_back(envelope::meanOnsetSpacing(playedEnvelope(instance, 750, tempo)));
    }
    ASSERT_GT(spacing[0], 0.0);
    ASSERT_GT(spacing[1], 0.0);
    // Twice the tempo, half the time between steps.
    EXPECT_NEAR(spacing[0] / spacing[1], 2.0, 0.15) << spacing[0] << " " << spacing[1];
}

TEST(LV2Render, ASequenceHandedFourBytesOffAlignmentIsReadWhole) {
    // jalv 1.6 hands its sequence four bytes off the 64-bit alignment its events need. The
    // notes and the positions in it must act as in an aligned one: the steps follow the host's
    // tempo alike.
    LV2World world;
    std::vector<double> spacing;
    for (const std::size_t offset : {0u, 4u}) {
        LV2Instance instance(world);
        ASSERT_NE(instance.instance(), nullptr);
        instance.offsetEvents(offset);
        setPort(instance, BaseParameter::seqEnable, 1.0f);
        setPort(instance, BaseParameter::seqGate, 0.4f);
        for (const auto parameter : {BaseParameter::attack, BaseParameter::release, BaseParameter::attack2,
                                     BaseParameter::release2})
            setPort(instance, parameter, 0.0f);
        instance.run(kBlock);
        instance.queueMIDI(0, {0x90, 60, 110});
        spacing.push_back(envelope::meanOnsetSpacing(playedEnvelope(instance, 500, 200.0)));
    }
    ASSERT_GT(spacing[0], 0.0);
    EXPECT_NEAR(spacing[1], spacing[0], 0.05 * spacing[0]);

    // More events than the aligned copy holds: what fits plays, the rest is dropped whole, and
    // nothing past the host's sequence or the copy is read.
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    instance.offsetEvents(4);
    instance.run(kBlock);
    const testkit::RenderAllocationWatch watch;
    instance.queueMIDI(0, {0x90, 60, 110});
    for (int e = 0; e < 4000; ++e) instance.queueMIDI(1, {0xFE});
    instance.run(kBlock);
    float loudest = 0.0f;
    for (int b = 0; b < 20; ++b) {
        instance.run(kBlock);
        ASSERT_TRUE(allFinite(instance.left(kBlock)));
        loudest = std::max(loudest, peak(instance.left(kBlock)));
    }
    EXPECT_GT(loudest, 0.01f);
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST(LV2Render, TwoInstancesPlayEachTheirOwnAndOneGoingLeavesTheOtherPlaying) {
    LV2World world;
    auto first = std::make_unique<LV2Instance>(world);
    LV2Instance second(world);
    ASSERT_NE(first->instance(), nullptr);
    ASSERT_NE(second.instance(), nullptr);
    first->queueMIDI(0, {0x90, 60, 100});
    for (int b = 0; b < 20; ++b) {
        first->run(kBlock);
        second.run(kBlock);
    }
    EXPECT_GT(peak(first->left(kBlock)), 0.01f);
    EXPECT_EQ(peak(second.left(kBlock)), 0.0f);

    second.queueMIDI(0, {0x90, 67, 100});
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> healthy{true};
    std::thread host([&] {
        while (!stop) {
            second.run(kBlock);
            if (!allFinite(second.left(kBlock))) healthy = false;
            ++blocks;
        }
    });
    ASSERT_TRUE(testkit::waitUntil([&] { return blocks > 20; }));
    first.reset();
    const int afterFree = blocks;
    ASSERT_TRUE(testkit::waitUntil([&] { return blocks > afterFree + 40; }));
    stop = true;
    host.join();
    EXPECT_TRUE(healthy);
    EXPECT_GT(peak(second.left(kBlock)), 0.01f);
}

TEST(LV2Render, EventsOfAnUnknownTypeAreLoggedByTheControlThreadWithControlCharactersEscaped) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    const std::string path = ::testing::TempDir() + "lv2-unknown-" + std::to_string(::getpid()) + ".log";
    StdoutToFile output(path);
    const std::uint8_t body[4] = {1, 2, 3, 4};
    instance.queueAtom(0, instance.urids().map("urn:test:odd\x01type"), body);
    instance.run(kBlock);
    EXPECT_TRUE(testkit::waitUntil([&] { return output.text().find("urn:test:odd\\x01type") != std::string::npos; }))
        << output.text();
}

TEST(LV2Render, EachNoteOfABlockStartsAtItsOwnFrame) {
    LV2World world;
    constexpr std::uint32_t kHostBlock = 512;
    // The first frame of a block that sounds in a fresh instance given one note at `frame`, or
    // the block's length when none does.
    const auto onset = [&](std::uint32_t frame) {
        LV2Instance instance(world);
        instance.run(kHostBlock);
        EXPECT_EQ(peak(instance.left(kHostBlock)), 0.0f) << "silence before the note";
        instance.queueMIDI(frame, {0x90, 60, 100});
        instance.run(kHostBlock);
        const auto out = instance.left(kHostBlock);
        const auto found = std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
        return static_cast<std::uint32_t>(found - out.begin());
    };
    // The sound's own start (its attack) is the same for every note; where the note falls in
    // the block moves it by as many frames.
    const std::uint32_t atStart = onset(0);
    ASSERT_LT(atStart, 100u);
    for (const std::uint32_t frame : {100u, 400u}) {
        const std::uint32_t sounded = onset(frame);
        EXPECT_GE(sounded + 1, atStart + frame) << "a note at frame " << frame;
        EXPECT_LE(sounded, atStart + frame + 1) << "a note at frame " << frame;
    }
}
