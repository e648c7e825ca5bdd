/*
 * Tests the FM oscillator kernel without a node, feeding it a waveform table by hand. The shared
 * kernel checks run twice, once over the default waveform and once over a constant table, where
 * the output depends on the amplitude alone. The remaining tests pin the starting values and
 * bounds, and compare the rendered samples with a computed sine. A table has to be set up before
 * `init`, and the kernel is silent until `start`.
 */
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using P = VLFMOscillatorParameters;

TEST(VLFMOscillatorDSP, PassesTheSharedKernelChecks) {
    auto options = gentest::generatorOptions("FM", createFMOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::modulatingMultiplier, 1.5f, true);
        k.setParameter(P::modulationIndex, 2.0f, true);
        k.start();
    });
    // The checks build their kernels through `make`, so it is replaced by one that also supplies a
    // waveform.
    options.make = [](int c, double rate) { return gentest::withWaveform<createFMOscillatorDSP>(c, rate); };
    testkit::runKernelChecks(options);
    // A constant table makes the output amplitude x level: an amplitude step shows the glide.
    auto steady = options;
    steady.name = "FM over a constant table";
    steady.make = [](int c, double rate) { return gentest::withWaveform<createFMOscillatorDSP, 16>(c, rate, 0.5f); };
    steady.configure = [](VLDSPBase& k) {
        k.setParameter(P::rampDuration, 0.05f, false);
        k.start();
    };
    // The output moves by 0.5 x (3 - 1) = 1 over 0.05 s x 44100 = 2205 frames, about 0.00045 a
    // frame. The limit is eight times that plus a small tolerance, about 0.0036.
    steady.step = testkit::ParameterStep{P::amplitude, 1.0f, 3.0f, 2205, 0.5f * 2.0f * 8.0f / 2205.0f + 1e-5f, 0};
    testkit::runKernelChecks(steady);
}

TEST(VLFMOscillatorDSP, StartsWithItsConstructionValuesAndClampsToItsBounds) {
    std::unique_ptr<VLDSPBase> k(createFMOscillatorDSP(2, 44100.0));
    // Listed in address order, because the loop uses the address as the array index.
    const float initial[] = {440.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(k->getParameter(a), initial[a]) << a;
    EXPECT_FALSE(k->isPlaying());
    struct Case { AUParameterAddress address; float set, stored; };
    const Case cases[] = {{P::baseFrequency, 30000.0f, 20000.0f}, {P::carrierMultiplier, 2000.0f, 1000.0f},
                          {P::modulatingMultiplier, -1.0f, 0.0f}, {P::modulationIndex, 1e6f, 1000.0f},
                          {P::amplitude, 11.0f, 10.0f}};
    for (const Case& c : cases) {
        k->setParameter(c.address, c.set, true);
        EXPECT_EQ(k->getParameter(c.address), c.stored) << c.address;
    }
    // At 44100 Hz, 0.02 s is 882 whole frames, so rounding to frames leaves the value as it was
    // set.
    k->setParameter(P::rampDuration, 0.02f, false);
    EXPECT_FLOAT_EQ(k->getParameter(P::rampDuration), 0.02f);
}

TEST(VLFMOscillatorDSP, IndexZeroSoundsThePlainCarrierAndWithoutATableSilence) {
    auto k = gentest::withWaveform<createFMOscillatorDSP>(2, 44100.0);
    k->start();
    // Index 0 removes the modulation and leaves the carrier at 300 x 2 = 600 Hz. The values are
    // set without a ramp, so the computed sine holds from frame 0.
    k->setParameter(P::baseFrequency, 300.0f, true);
    k->setParameter(P::carrierMultiplier, 2.0f, true);
    k->setParameter(P::modulationIndex, 0.0f, true);
    k->setParameter(P::amplitude, 0.5f, true);
    gentest::Render r(*k, 2);
    r.frames(2048);
    EXPECT_TRUE(gentest::channelsAgree(r, 2));
    for (int f = 0; f < 2048; ++f)
        ASSERT_NEAR(r.channel(0)[f], 0.5 * std::sin(2.0 * std::numbers::pi * 600.0 * f / 44100.0), 2e-4) << f;

    std::unique_ptr<VLDSPBase> bare(createFMOscillatorDSP(1, 44100.0));
    // A table of size 0 must give silence even though the kernel is initialised and started.
    bare->setupWaveform(0);
    bare->init(1, 44100.0);
    bare->start();
    gentest::Render silent(*bare, 1);
    silent.frames(256);
    for (float x : silent.channel(0)) ASSERT_EQ(x, 0.0f);
}

} // namespace
