/*
 * Tests the single-table oscillator kernel directly, writing its waveform sample by sample. A sine
 * table lets the output be compared with a computed sine, and a constant table turns it into a
 * plain level that follows the amplitude. `setUpTable` fills a table, `init` makes the kernel read
 * it, and `start` lets it sound; `makeOscillator` runs the whole sequence. A table written after
 * `init` has to wait for the next one, which the last test checks.
 */
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using P = VLOscillatorParameters;

// `shape` receives the position within one cycle, from 0 up to but not including 1. The table is
// sized first, because writes beyond its size are ignored.
void setUpTable(VLDSPBase& k, std::uint32_t size, float (*shape)(double)) {
    k.setupWaveform(size);
    for (std::uint32_t i = 0; i < size; ++i) k.setWaveformValue(i, shape(double(i) / size));
}
float sine(double x) { return static_cast<float>(std::sin(2.0 * std::numbers::pi * x)); }
// Ignores the position, so the oscillator gives the same value whatever its frequency or phase.
float level(double) { return 0.75f; }

// A kernel as its unit leaves it after allocation, started.
std::unique_ptr<VLDSPBase> makeOscillator(float (*shape)(double) = sine, int channels = 1) {
    std::unique_ptr<VLDSPBase> k(createOscillatorDSP(channels, 44100.0));
    setUpTable(*k, 4096, shape);
    k->init(channels, 44100.0);
    k->reset();
    k->start();
    return k;
}

TEST(VLOscillatorDSP, PassesTheSharedKernelChecks) {
    auto options = gentest::generatorOptions("table oscillator", createOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::frequency, 661.0f, true);
        k.setParameter(P::detuningOffset, 3.0f, true);
        k.start();
    });
    // The shared checks may ask for any channel count and rate, so the table and `init` are set up
    // here for the values passed in.
    options.make = [](int channels, double rate) {
        std::unique_ptr<VLDSPBase> k(createOscillatorDSP(channels, rate));
        setUpTable(*k, 4096, sine);
        k->init(channels, rate);
        return k;
    };
    testkit::runKernelChecks(options);
    auto steady = options;
    steady.name = "table oscillator over a constant table";
    steady.make = [](int channels, double rate) {
        std::unique_ptr<VLDSPBase> k(createOscillatorDSP(channels, rate));
        setUpTable(*k, 64, level);
        k->init(channels, rate);
        return k;
    };
    steady.configure = [](VLDSPBase& k) {
        k.setParameter(P::rampDuration, 0.05f, false);
        k.start();
    };
    // The output changes by 0.75 x (2 - 0.5) = 1.125 over 2205 frames, about 0.0005 a frame. The
    // limit is eight times that plus a tolerance, about 0.0041.
    steady.step = testkit::ParameterStep{P::amplitude, 0.5f, 2.0f, 2205, 0.75f * 1.5f * 8.0f / 2205.0f + 1e-5f, 0};
    testkit::runKernelChecks(steady);
}

TEST(VLOscillatorDSP, StartsWithItsConstructionValuesAndClampsToItsBounds) {
    std::unique_ptr<VLDSPBase> k(createOscillatorDSP(2, 44100.0));
    // In address order, because the loop reads address 0 to 3 with the same index.
    const float initial[] = {440.0f, 1.0f, 0.0f, 1.0f};
    for (AUParameterAddress a = 0; a < 4; ++a) EXPECT_EQ(k->getParameter(a), initial[a]) << a;
    EXPECT_FALSE(k->isPlaying());
    struct Case { AUParameterAddress address; float set, stored; };
    const Case cases[] = {{P::frequency, 30000.0f, 20000.0f}, {P::amplitude, 11.0f, 10.0f},
                          {P::amplitude, -1.0f, 0.0f}, {P::detuningOffset, 2000.0f, 1000.0f},
                          {P::detuningMultiplier, 2.0f, 1.11f}};
    for (const Case& c : cases) {
        // Set without a ramp, so the limited value can be read back before anything is rendered.
        k->setParameter(c.address, c.set, true);
        EXPECT_EQ(k->getParameter(c.address), c.stored) << c.address;
    }
    k->setParameter(P::rampDuration, 0.02f, false);
    EXPECT_FLOAT_EQ(k->getParameter(P::rampDuration), 0.02f);
}

TEST(VLOscillatorDSP, SoundsTheSineAtFrequencyTimesMultiplierPlusOffset) {
    struct Case { float frequency, multiplier, offset; double expected; };
    // The multiplier comes first, then the offset: 440 x 1.11 - 10 = 478.4, and 100 x 0.9 + 1000 =
    // 1090.
    const Case cases[] = {{440.0f, 1.0f, 0.0f, 440.0}, {440.0f, 1.11f, -10.0f, 478.4}, {100.0f, 0.9f, 1000.0f, 1090.0}};
    for (const Case& c : cases) {
        auto k = makeOscillator(sine, 2);
        k->setParameter(P::frequency, c.frequency, true);
        k->setParameter(P::detuningMultiplier, c.multiplier, true);
        k->setParameter(P::detuningOffset, c.offset, true);
        k->setParameter(P::amplitude, 0.5f, true);
        // All parameters are in place before the first frame. The comparison is by sample, so the
        // phase must start at 0 and a glide at the beginning would fail it.
        gentest::Render r(*k, 2);
        r.frames(4096);
        EXPECT_TRUE(gentest::channelsAgree(r, 2));
        for (int f = 0; f < 4096; ++f)
            ASSERT_NEAR(r.channel(0)[f], 0.5 * std::sin(2.0 * std::numbers::pi * c.expected * f / 44100.0), 2e-4) << f;
    }
}

TEST(VLOscillatorDSP, RendersSilenceWithoutATableAndTakesANewOneAtTheNextInit) {
    struct Case { const char* name; bool table; std::uint32_t size; };
    const Case cases[] = {{"no table", false, 0}, {"empty table", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VLDSPBase> k(createOscillatorDSP(1, 44100.0));
        if (c.table) k->setupWaveform(c.size);
        // In both cases there is no sample 0 to write to, so the call must do nothing and the
        // output stays silent.
        k->setWaveformValue(0, 1.0f);
        k->init(1, 44100.0);
        k->reset();
        k->start();
        gentest::Render r(*k, 1);
        r.frames(300);
        for (float x : r.channel(0)) ASSERT_EQ(x, 0.0f);
    }
    auto k = makeOscillator(level);
    // Replaces the table while the kernel is playing, without an `init`. The write to sample 32
    // that follows is one past the end of the new table and must be ignored.
    setUpTable(*k, 32, sine);
    k->setWaveformValue(32, 5.0f);
    gentest::Render before(*k, 1);
    before.frames(16);
    // Still the old constant table: 0.75 at the default amplitude of 1.
    EXPECT_EQ(before.channel(0)[15], 0.75f) << "the module reads its table until the next init";
    k->init(1, 44100.0);
    k->start();
    gentest::Render after(*k, 1);
    after.frames(16);
    // Frame 1 of a sine from phase 0 is about 0.0626. The wider tolerance allows for the new
    // table, which has only 32 samples for a whole cycle.
    EXPECT_NEAR(after.channel(0)[1], std::sin(2.0 * std::numbers::pi * 440.0 / 44100.0), 2e-3);
}

} // namespace
