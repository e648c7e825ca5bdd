/*
 * Tests the kernel that cross-fades between four wave tables, with the tables written by hand.
 * Constant tables turn the output into a direct reading of the morph position, while sine tables
 * serve to measure frequency. The kernel takes the tables over at `init`, needs a `reset` before
 * it can sound, and needs `start` after that; `makeMorph` follows this order, and later tests
 * break it on purpose to see silence or the old sound.
 */
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using P = VLMorphingOscillatorParameters;

// Table w holds the constant w + 1, or (with `sine`) one cycle of a sine.
void setUpTables(VLDSPBase& k, bool sine, std::uint32_t size = 4096, std::uint32_t count = 4) {
    // A count of 0 leaves the kernel without tables, and a size of 0 creates empty ones. The
    // silence test relies on both.
    for (std::uint32_t w = 0; w < count; ++w) {
        k.setupIndividualWaveform(w, size);
        for (std::uint32_t i = 0; i < size; ++i)
            k.setIndividualWaveformValue(
                w, i, sine ? static_cast<float>(std::sin(2.0 * std::numbers::pi * i / size)) : float(w + 1));
    }
}

// A kernel as its unit leaves it after allocation: tables set up, `init`, `reset`, started.
std::unique_ptr<VLDSPBase> makeMorph(bool sine, int channels = 1, std::uint32_t tables = 4) {
    std::unique_ptr<VLDSPBase> k(createMorphingOscillatorDSP(channels, 44100.0));
    setUpTables(*k, sine, 4096, tables);
    k->init(channels, 44100.0);
    // Without a `reset` after `init` the kernel stays silent. `start` has to come last, because
    // the kernel is stopped again by an allocation.
    k->reset();
    k->start();
    return k;
}

TEST(VLMorphingOscillatorDSP, PassesTheSharedKernelChecks) {
    auto options = gentest::generatorOptions("morph", createMorphingOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::frequency, 987.0f, true);
        k.setParameter(P::index, 0.4f, true);
        k.start();
    });
    options.make = [](int channels, double rate) {
        std::unique_ptr<VLDSPBase> k(createMorphingOscillatorDSP(channels, rate));
        setUpTables(*k, true);
        k->init(channels, rate);
        return k;
    };
    testkit::runKernelChecks(options);
    // Constant tables: an index step glides from one table's level towards the other's.
    auto steady = options;
    steady.name = "morph between constant tables";
    steady.make = [](int channels, double rate) {
        std::unique_ptr<VLDSPBase> k(createMorphingOscillatorDSP(channels, rate));
        setUpTables(*k, false);
        k->init(channels, rate);
        return k;
    };
    // Amplitude 1 replaces the default 0.5, so the output equals the table level itself. The ramp
    // of 0.05 s is 2205 frames at 44100 Hz.
    steady.configure = [](VLDSPBase& k) {
        k.setParameter(P::amplitude, 1.0f, true);
        k.setParameter(P::rampDuration, 0.05f, false);
        k.start();
    };
    // Index 0 to 1 moves the level from 1 to 4 over 2205 frames.
    steady.step = testkit::ParameterStep{P::index, 0.0f, 1.0f, 2205, 3.0f * 8.0f / 2205.0f + 1e-4f, 0};
    // The step's limit comes from the level change of 3: spread over 2205 frames it averages
    // 0.00136 a frame, and eight times that plus the tolerance gives about 0.011.
    testkit::runKernelChecks(steady);
}

TEST(VLMorphingOscillatorDSP, StartsWithItsConstructionValuesAndClampsToItsBounds) {
    std::unique_ptr<VLDSPBase> k(createMorphingOscillatorDSP(2, 44100.0));
    // In address order, as the loop index is the address: frequency, amplitude, index, detuning
    // offset, detuning multiplier.
    const float initial[] = {440.0f, 0.5f, 0.0f, 0.0f, 1.0f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(k->getParameter(a), initial[a]) << a;
    struct Case { AUParameterAddress address; float set, stored; };
    // The cases run on one kernel, so the last one also shows that an index inside the range is
    // stored as given after an earlier one was cut to 1000.
    const Case cases[] = {{P::frequency, 30000.0f, 22050.0f}, {P::frequency, -5.0f, 0.0f},
                          {P::amplitude, 2.0f, 1.0f}, {P::index, 2000.0f, 1000.0f},
                          {P::detuningOffset, -5000.0f, -1000.0f}, {P::detuningMultiplier, 2.0f, 1.11f},
                          {P::detuningMultiplier, 0.5f, 0.9f}, {P::index, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        k->setParameter(c.address, c.set, true);
        EXPECT_EQ(k->getParameter(c.address), c.stored) << c.address << " set to " << c.set;
    }
    k->setParameter(P::rampDuration, 0.02f, false);
    EXPECT_FLOAT_EQ(k->getParameter(P::rampDuration), 0.02f);
}

TEST(VLMorphingOscillatorDSP, IndexPicksAndCrossFadesTheTables) {
    struct Case { float index, level; };
    // Positions 0 to 1 span the four tables, so the table number is index x 3. Index 0.5 gives
    // 1.5, halfway between the levels 2 and 3, hence 2.5. Index 1 stays on the last table, while
    // 1.5 sounds like its fraction 0.5.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f / 3.0f, 2.0f}, {0.5f, 2.5f}, {1.0f, 4.0f}, {1.5f, 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto k = makeMorph(false, 2);
        k->setParameter(P::index, c.index, true);
        gentest::Render r(*k, 2);
        r.frames(64);
        EXPECT_TRUE(gentest::channelsAgree(r, 2));
        // The factor 0.5 is the default amplitude, which this test leaves alone.
        for (float x : r.channel(0)) ASSERT_NEAR(x, 0.5f * c.level, 1e-6f);
    }
}

TEST(VLMorphingOscillatorDSP, SoundsAtFrequencyTimesMultiplierPlusOffset) {
    struct Case { float frequency, multiplier, offset; double expected; };
    // For example, 440 x 1.11 - 10 = 478.4 and 1000 x 0.9 + 5 = 905. The multiplier is applied
    // before the offset.
    const Case cases[] = {{440.0f, 1.0f, 0.0f, 440.0}, {440.0f, 1.11f, -10.0f, 478.4}, {1000.0f, 0.9f, 5.0f, 905.0}};
    for (const Case& c : cases) {
        auto k = makeMorph(true);
        k->setParameter(P::frequency, c.frequency, true);
        k->setParameter(P::detuningMultiplier, c.multiplier, true);
        k->setParameter(P::detuningOffset, c.offset, true);
        gentest::Render r(*k, 1);
        r.frames(44100);
        EXPECT_NEAR(gentest::crossingFrequency(r.channel(0), 44100.0, 0, 44100), c.expected, c.expected * 1e-4);
    }
}

TEST(VLMorphingOscillatorDSP, RendersSilenceWithoutFourTablesOrBeforeItsFirstReset) {
    struct Case { const char* name; std::uint32_t tables; std::uint32_t size; bool reset; };
    // Each case leaves out one condition for sound: a full set of four tables, tables with samples
    // in them, or a `reset` after `init`.
    const Case cases[] = {{"no tables", 0, 4096, true}, {"three tables", 3, 4096, true},
                          {"empty tables", 4, 0, true}, {"no reset after init", 4, 4096, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VLDSPBase> k(createMorphingOscillatorDSP(2, 44100.0));
        // The constant tables hold 1 and upwards, so a sample read from one could not pass as
        // silence.
        setUpTables(*k, false, c.size, c.tables);
        k->init(2, 44100.0);
        if (c.reset) k->reset();
        k->start();
        gentest::Render r(*k, 2);
        r.frames(300);
        for (int ch = 0; ch < 2; ++ch)
            for (float x : r.channel(ch)) ASSERT_EQ(x, 0.0f);
    }
}

TEST(VLMorphingOscillatorDSP, NewTablesWaitForTheNextInitAndStrayWritesAreIgnored) {
    auto k = makeMorph(false);
    // Valid samples here are 0 to 4095 and valid tables 0 to 3, so these calls fall just past the
    // end or well outside and must change nothing.
    k->setIndividualWaveformValue(0, 4096, 100.0f);
    k->setIndividualWaveformValue(4, 0, 100.0f);
    k->setupIndividualWaveform(9, 16);
    // Table 0 replaced while the module reads the old one.
    k->setupIndividualWaveform(0, 16);
    for (std::uint32_t i = 0; i < 16; ++i) k->setIndividualWaveformValue(0, i, 9.0f);
    gentest::Render before(*k, 1);
    before.frames(64);
    // Index is still 0, so only table 0 is heard: its old level 1 x amplitude 0.5 = 0.5.
    EXPECT_EQ(before.channel(0)[63], 0.5f);
    k->init(1, 44100.0);
    k->reset();
    EXPECT_FALSE(k->isPlaying()) << "every allocation stops the oscillator";
    k->start();
    gentest::Render after(*k, 1);
    after.frames(64);
    // The new table is now in use: 9 x 0.5 = 4.5.
    EXPECT_EQ(after.channel(0)[63], 4.5f);
}

} // namespace
