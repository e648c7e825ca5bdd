/*
 * Checks the shaker from the kernel up to the node. The kernel tests drive it without an engine,
 * through parameters, direct triggers and MIDI events, and measure the peak or RMS of what it
 * renders. The graph tests then check the published tree, which changes the node passes on, and
 * the sound through a running engine. A shake carries two values all the way, a kind and an
 * amplitude; in MIDI these travel as note number and velocity.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShaker.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "PhysicalModelTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace {

using P = VLShakerParameters;
using ShakerGraph = gentest::GeneratorGraph;

// Takes ownership of the raw pointer that the factory returns. The kernels here run at 44100 Hz.
std::unique_ptr<VLDSPBase> makeShaker(int channels = 1) { return std::unique_ptr<VLDSPBase>(createShakerDSP(channels, 44100.0)); }

AURenderEvent midi(std::int64_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    AURenderEvent event;
    // A fresh event is assigned first, so the fields not set below hold their defaults and not
    // leftover memory.
    event.MIDI = AUMIDIEvent{};
    event.MIDI.eventSampleTime = time;
    event.MIDI.length = 3;
    event.MIDI.data[0] = status;
    event.MIDI.data[1] = data1;
    event.MIDI.data[2] = data2;
    return event;
}

TEST(VLShakerDSP, PassesTheSharedKernelChecks) {
    // Every init seeds the noise the shakers read, so two kernels render the same samples.
    pmtest::runTriggeredKernelChecks(gentest::generatorOptions("shaker", createShakerDSP, [](VLDSPBase& k) {
        k.setParameter(VLShakerParameters::type, 3.0f, true);
    }), [](VLDSPBase& k) { k.trigger(); });
}

// Kinds arrive as floats and are cut, not rounded: 7.9 is kind 7 and 12.6 is kind 12. getParameter
// reads 0 even after a set, so the stored values have to be read through the kernel's own type()
// and amplitude().
TEST(VLShakerDSP, StoresTypeAndAmplitudeAtOnceAndReadsZero) {
    auto kernel = makeShaker();
    auto& shaker = static_cast<VLShakerDSP&>(*kernel);
    kernel->setParameter(P::type, 7.9f, false);
    kernel->setParameter(P::amplitude, 0.25f, false);
    EXPECT_EQ(shaker.type(), 7);
    EXPECT_EQ(shaker.amplitude(), 0.25f);
    EXPECT_EQ(kernel->getParameter(P::type), 0.0f);
    EXPECT_EQ(kernel->getParameter(P::amplitude), 0.0f);
    kernel->triggerTypeAmplitude(12.6f, 0.9f);
    EXPECT_EQ(shaker.type(), 12);
    EXPECT_EQ(shaker.amplitude(), 0.9f);
}

// The low half of the status byte is the channel, so 0x94 must shake just as 0x90 does. A note-on
// at velocity 0 counts as a note-off and stays silent.
TEST(VLShakerDSP, OnlyANoteOnWithVelocityShakesIt) {
    struct Case { const char* name; std::uint8_t status, data1, data2; bool sounds; };
    const Case cases[] = {
        {"note-on", 0x90, 3, 127, true},       {"note-on, channel 5", 0x94, 3, 64, true},
        {"note-on at velocity 0", 0x90, 3, 0, false}, {"note-off", 0x80, 3, 127, false},
        {"controller", 0xB0, 3, 127, false},   {"pitch bend", 0xE0, 3, 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makeShaker();
        // The event is timed at sample 100, inside the first block of 256, so the output can be
        // checked on both sides of it.
        const AURenderEvent event = midi(100, c.status, c.data1, c.data2);
        gentest::Render render(*kernel, 1);
        render.frames(256, 256, &event);
        render.frames(8192);
        // The 100 frames before the event must be exactly zero: a shake placed at the start of the
        // block would fail here.
        EXPECT_EQ(pmtest::peak(render.channel(0), 0, 100), 0.0f);
        // 8448 is the whole render, 256 + 8192 frames.
        EXPECT_EQ(pmtest::peak(render.channel(0), 100, 8448) > 1e-4f, c.sounds);
        if (c.sounds) {
            // Note number 3 selects kind 3, and velocity is scaled by 127, so 64 gives about
            // 0.504.
            EXPECT_EQ(static_cast<VLShakerDSP&>(*kernel).type(), 3);
            EXPECT_NEAR(static_cast<VLShakerDSP&>(*kernel).amplitude(), c.data2 / 127.0f, 1e-6f);
        }
    }
}

TEST(VLShakerDSP, OneTriggerShakesAsMuchInOneBlockAsInManySmallOnes) {
    // A shake adds energy at each note; one trigger is one note, whatever the block size.
    auto energy = [](std::uint32_t block) {
        auto kernel = makeShaker();
        kernel->triggerTypeAmplitude(0.0f, 1.0f);
        gentest::Render render(*kernel, 1);
        // The same 4096 frames are rendered in 256 calls of 16 or in one call. A trigger repeated
        // in each call would add energy 256 times in the first case and once in the second. The
        // tail that follows is the same for both.
        render.frames(4096, block);
        render.frames(8192);
        return pmtest::rms(render.channel(0), 0, 12288);
    };
    const double small = energy(16), large = energy(4096);
    // Also keeps the ratio below meaningful, since it divides by this value.
    EXPECT_GT(small, 1e-4);
    EXPECT_NEAR(large / small, 1.0, 0.5);
}

TEST(VLShakerDSP, EveryKindIsHeardAfterOneShake) {
    // One trigger of each kind at the node's default amplitude: the shake peaks above -50 dBFS
    // and carries more than -80 dBFS over its first second (a maraca peaks near -28 dBFS and
    // the tuned bamboo, the quietest, near -43 dBFS), at no more than full scale.
    for (int kind = 0; kind <= 22; ++kind) {
        SCOPED_TRACE(kind);
        auto kernel = makeShaker();
        kernel->triggerTypeAmplitude(static_cast<float>(kind), 0.5f);
        gentest::Render render(*kernel, 1);
        render.frames(44100);
        const auto& out = render.channel(0);
        EXPECT_GT(pmtest::peak(out, 0, out.size()), 0.003f);
        EXPECT_GT(pmtest::rms(out, 0, out.size()), 1e-4);
        EXPECT_LE(pmtest::peak(out, 0, out.size()), 1.0f);
    }
}

// The edge is checked from both sides: 22 is the last kind, 23 gives no value, and 255 is the
// largest an 8-bit raw value can be.
TEST(VLShakerType, BuildsFromRawValuesBelow23Only) {
    EXPECT_EQ(VLShakerTypeFromRawValue(0), VLShakerType::maraca);
    EXPECT_EQ(VLShakerTypeFromRawValue(13), VLShakerType::pennyInMug);
    EXPECT_EQ(VLShakerTypeFromRawValue(22), VLShakerType::tunedBambooChimes);
    EXPECT_EQ(VLShakerTypeFromRawValue(23), std::nullopt);
    EXPECT_EQ(VLShakerTypeFromRawValue(255), std::nullopt);
}

TEST_F(ShakerGraph, TheUnitIsAnInstrumentWithTypeUnderItsCapitalisedIdentifier) {
    auto node = VLShaker::create();
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(VLShaker::ComponentDescription(), instrumentComponentDescription("shak"));
    EXPECT_EQ(AUAudioUnit::registration(VLShaker::ComponentDescription())->name, "Local VLShaker");
    const AUParameterTree& tree = *node->internalAU()->parameterTree();
    // Tree lookup is case-sensitive: the identifier is "Type" while the display name is "type", so
    // looking it up by the display name finds nothing.
    ASSERT_NE(tree["Type"], nullptr);
    EXPECT_EQ(tree["type"], nullptr);
    EXPECT_EQ(tree["Type"]->displayName(), "type");
    EXPECT_EQ(tree["Type"]->maxValue(), 22.0f);
    EXPECT_EQ(tree["amplitude"]->maxValue(), 10.0f);
    EXPECT_EQ(node->type(), VLShakerType::maraca);
    EXPECT_EQ(node->amplitude(), 0.5);
    EXPECT_EQ(node->internalAU()->amplitude, 0.5);
    // The node hands out the tree's own parameter object, not a second one with equal settings.
    EXPECT_EQ(node->amplitudeParameter(), tree["amplitude"]);
    EXPECT_FALSE(VLShaker::kHasRampDuration);
}

TEST_F(ShakerGraph, TriggerKeepsOrSetsTheAmplitudeAndSendsTheKindAndTypeChangesOnlyWhenTheyDiffer) {
    auto node = VLShaker::create(VLShakerType::tambourine, 0.5);
    auto& kernel = static_cast<VLShakerDSP&>(*node->internalAU()->dsp());
    // Records the parameter changes that the unit's tree reports, as pairs of address and value.
    // The kernel is read separately because a trigger can reach it without such a change.
    auto sent = observe(*node->internalAU());
    // A negative amplitude means keep the present one. No parameter change is reported, yet the
    // kernel receives kind 3 and 0.5 with the trigger.
    node->trigger(-1.0);
    EXPECT_TRUE(sent->empty());
    EXPECT_EQ(kernel.type(), 3);
    EXPECT_EQ(kernel.amplitude(), 0.5f);
    EXPECT_TRUE(node->isStarted());
    node->trigger(0.8);
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back(), std::make_pair(AUParameterAddress{P::amplitude}, 0.8f));
    EXPECT_EQ(node->amplitude(), 0.8);
    EXPECT_EQ(kernel.amplitude(), 0.8f);

    // Puts the kernel out of step with the node on purpose: the node still holds the tambourine,
    // kind 3, so a needless resend would turn this 9 back into 3.
    kernel.setParameter(P::type, 9.0f, true);
    node->setType(VLShakerType::tambourine);
    EXPECT_EQ(kernel.type(), 9) << "the same kind sends nothing";
    node->setType(VLShakerType::guiro);
    EXPECT_EQ(kernel.type(), 19);
    EXPECT_EQ(node->internalAU()->type, 19.0);
}

TEST_F(ShakerGraph, ShakesThroughTheEngineWithoutAllocatingAndIgnoresNoteOffs) {
    auto node = VLShaker::create(VLShakerType::sleighBells, 0.9);
    play(node->outputNode());
    auto quiet = render(1024);
    for (int f = 0; f < 1024; ++f) ASSERT_EQ(quiet->floatChannelData()[0][f], 0.0f);
    // Sends a note-off through the unit's MIDI entry. The temporary array lives until the end of
    // this statement, so its pointer is valid for the length of the call.
    node->internalAU()->scheduleMIDIEventBlock()(AUEventSampleTimeImmediate, 0, 3, std::array<std::uint8_t, 3>{0x80, 4, 100}.data());
    auto stillQuiet = render(1024);
    for (int f = 0; f < 1024; ++f) ASSERT_EQ(stillQuiet->floatChannelData()[0][f], 0.0f);
    // Covers the trigger and the eight blocks after it, 8192 frames in all.
    testkit::RenderAllocationWatch watch;
    node->trigger();
    std::vector<float> left, right;
    for (int i = 0; i < 8; ++i) append(render(1024), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    EXPECT_GT(pmtest::peak(left, 0, left.size()), 1e-3f);
}

} // namespace
