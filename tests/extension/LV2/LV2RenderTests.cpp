// The plug-in's run() through LV2: MIDI notes, the host's position driving the step
// sequencer, long blocks, two instances, unknown events, and no allocation on the way.

#include "app/Audio/HostParameterOrder.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "Envelope.hpp"
#include "StdoutToFile.hpp"
#include "support/AllocationCounter.hpp"
#include "support/SoundMeasures.hpp"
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
        instance.queueMIDI(100, {0xE0, 0, static_cast<std::uint8_t>(b % 128)});
        instance.queueMIDI(200, {0xB0, 1, static_cast<std::uint8_t>(1 + b % 127)});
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

// The end limiter looks ahead by its attack time (1 ms): every sound leaves the plug-in that
// many frames after it starts, at any rate. A note sounds from its own frame of the host's block
// plus that look-ahead, wherever it falls in the block.
TEST(LV2Render, EachNoteOfABlockStartsAtItsOwnFramePlusTheEndLimitersLookAhead) {
    LV2World world;
    constexpr std::uint32_t kHostBlock = 512;
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        const auto lookAhead = static_cast<std::uint32_t>(std::lround(0.001 * rate));
        for (const std::uint32_t frame : {0u, 100u, 400u}) {
            LV2Instance instance(world, rate);
            instance.run(kHostBlock);
            ASSERT_EQ(peak(instance.left(kHostBlock)), 0.0f) << "silence before the note";
            instance.queueMIDI(frame, {0x90, 60, 100});
            std::vector<float> left;
            for (int block = 0; block < 2; ++block) {
                instance.run(kHostBlock);
                const auto out = instance.left(kHostBlock);
                left.insert(left.end(), out.begin(), out.end());
            }
            // The first frame that is not silent; the sound itself may open on one zero sample.
            const auto sounded = static_cast<std::uint32_t>(
                std::find_if(left.begin(), left.end(), [](float s) { return s != 0.0f; }) - left.begin());
            EXPECT_GE(sounded + 1, frame + lookAhead) << "a note at frame " << frame << " at " << rate << " Hz";
            EXPECT_LE(sounded, frame + lookAhead + 1) << "a note at frame " << frame << " at " << rate << " Hz";
        }
    }
}

// The latency the plug-in reports to the host after each run is the delay the audio shows: a
// note sounds that many frames after its own frame, at any rate, so a host that moves the
// output earlier by it puts the note back where the event was.
TEST(LV2Render, TheLatencyPortReportsAfterEachRunTheDelayANoteSoundsAfterItsFrame) {
    LV2World world;
    constexpr std::uint32_t kHostBlock = 512;
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        for (const std::uint32_t frame : {0u, 300u}) {
            LV2Instance instance(world, rate);
            ASSERT_NE(instance.instance(), nullptr);
            ASSERT_TRUE(instance.controlOutput(lv2identity::kLatencySymbol)) << "no latency port";
            instance.run(kHostBlock);
            ASSERT_EQ(peak(instance.left(kHostBlock)), 0.0f) << "silence before the note";
            const float reported = *instance.controlOutput(lv2identity::kLatencySymbol);
            ASSERT_TRUE(std::isfinite(reported)) << "run wrote no latency at " << rate << " Hz";
            EXPECT_EQ(reported, std::round(reported)) << "a whole number of frames";
            instance.queueMIDI(frame, {0x90, 60, 100});
            std::vector<float> left;
            for (int block = 0; block < 2; ++block) {
                instance.run(kHostBlock);
                EXPECT_EQ(*instance.controlOutput(lv2identity::kLatencySymbol), reported) << "block " << block;
                const auto out = instance.left(kHostBlock);
                left.insert(left.end(), out.begin(), out.end());
            }
            const auto onset = std::find_if(left.begin(), left.end(), [](float s) { return s != 0.0f; });
            ASSERT_NE(onset, left.end()) << "the note sounds at " << rate << " Hz";
            const double delay = static_cast<double>(onset - left.begin()) - frame;
            EXPECT_NEAR(reported, delay, 1.0) << "a note at frame " << frame << " at " << rate << " Hz";
        }
    }
}

// A pitch wheel and a modulation wheel act at their own frame of the block: a held note played
// with the wheel moved at frame 300 of a block matches the same note played without it up to that
// frame plus the look-ahead, and no further. The wheel up bends the note by the upper range (2
// semitones); the modulation wheel's default target is the layer mix.
TEST(LV2Render, ThePitchWheelAndTheModulationWheelActAtTheirOwnFrame) {
    LV2World world;
    constexpr std::uint32_t kHostBlock = 512;
    constexpr std::uint32_t kWheelBlock = 4, kWheelFrame = 300, kBlocks = 16;
    const std::uint32_t lookAhead = static_cast<std::uint32_t>(std::lround(0.001 * kRate));
    const auto played = [&](std::vector<std::uint8_t> wheel) {
        LV2Instance instance(world);
        std::vector<float> left;
        for (std::uint32_t block = 0; block < kBlocks; ++block) {
            if (block == 0) instance.queueMIDI(0, {0x90, 60, 100});
            if (block == kWheelBlock) instance.queueMIDI(kWheelFrame, wheel);
            instance.run(kHostBlock);
            const auto out = instance.left(kHostBlock);
            left.insert(left.end(), out.begin(), out.end());
        }
        return left;
    };
    // The plain note gets the pitch wheel at its centre at that frame, which changes nothing but
    // ends a run of frames there as any event does.
    const std::vector<float> plain = played({0xE0, 0x00, 0x40});
    const std::uint32_t wheelAt = kWheelBlock * kHostBlock + kWheelFrame + lookAhead;
    const std::size_t after = (kWheelBlock + 2) * kHostBlock;
    const std::size_t span = (kBlocks - kWheelBlock - 2) * kHostBlock;
    ASSERT_GT(testkit::rms(plain.data() + after, span), 1e-3) << "the note still sounds";
    const double plainPitch = testkit::spectralPeakFrequency(plain.data() + after, span, kRate);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> wheel;
        double pitchRatio; // of the sound after the wheel to the plain note's, 0: not measured
    };
    const Case cases[] = {{"pitch wheel up", {0xE0, 0x7F, 0x7F}, std::pow(2.0, 2.0 * (16383.0 / 8192.0 - 1.0) / 12.0)},
                          {"modulation wheel up", {0xB0, 1, 127}, 0.0}};
    for (const Case& c : cases) {
        const std::vector<float> moved = played(c.wheel);
        const auto differs = static_cast<std::uint32_t>(
            std::mismatch(plain.begin(), plain.end(), moved.begin()).first - plain.begin());
        EXPECT_GE(differs + 1, wheelAt) << c.name;
        EXPECT_LE(differs, wheelAt + 1) << c.name;
        if (c.pitchRatio > 0) {
            EXPECT_NEAR(testkit::spectralPeakFrequency(moved.data() + after, span, kRate) / plainPitch, c.pitchRatio,
                        0.005)
                << c.name;
        }
    }
}

TEST(LV2Render, AReleaseTheHostMovesWhileANoteIsHeldSetsHowLongTheNoteSoundsAfterItsNoteOff) {
    LV2World world;
    constexpr int kMoveBlock = 40, kOffBlock = 90, kMostTailBlocks = 1200;
    // The release port's value and the release in seconds it stands for, 0.01 + 7.99 x^1.505.
    const auto releaseSeconds = [](float x) { return 0.01 + 7.99 * std::pow(static_cast<double>(x), 1.505); };
    // Seconds from the note-off until the output stays below a thousandth of the held note's
    // peak, with the release port moved to `release` half-way through the held note (and back
    // and forth before that, as automation does).
    const auto tailSeconds = [&](float release) {
        LV2Instance instance(world);
        setPort(instance, BaseParameter::verbEnable, 0.0f);
        setPort(instance, BaseParameter::delayEnable, 0.0f);
        instance.queueMIDI(0, {0x90, 60, 100});
        float held = 0.0f;
        for (int b = 0; b < kOffBlock; ++b) {
            if (b >= kMoveBlock - 4 && b < kMoveBlock) setPort(instance, BaseParameter::release, b % 2 ? 0.9f : 0.01f);
            if (b == kMoveBlock) setPort(instance, BaseParameter::release, release);
            instance.run(kBlock);
            if (b >= kOffBlock - 10) held = std::max(held, peak(instance.left(kBlock)));
        }
        EXPECT_GT(held, 0.01f);
        instance.queueMIDI(0, {0x80, 60, 0});
        int lastLoud = 0;
        for (int b = 0; b < kMostTailBlocks; ++b) {
            instance.run(kBlock);
            if (peak(instance.left(kBlock)) >= 1e-3f * held) lastLoud = b + 1;
        }
        return lastLoud * kBlock / kRate;
    };
    for (const float release : {0.05f, 0.3f}) {
        const double expected = releaseSeconds(release);
        const double measured = tailSeconds(release);
        EXPECT_GE(measured, 0.3 * expected) << "release port " << release;
        EXPECT_LE(measured, 1.5 * expected + 0.05) << "release port " << release;
    }
}
