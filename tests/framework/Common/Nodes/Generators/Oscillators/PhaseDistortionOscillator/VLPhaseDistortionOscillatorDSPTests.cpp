/*
 * Tests the phase distortion kernel directly, with the plain table oscillator kernel as its
 * reference. Both read a waveform that must be loaded before they can sound, so most kernels here
 * come from gentest::withWaveform. With zero distortion the two must agree sample by sample; with
 * distortion the shape may change but the pitch may not. Without a table the output stays silent.
 */
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using P = VLPhaseDistortionOscillatorParameters;

TEST(VLPhaseDistortionOscillatorDSP, PassesTheSharedKernelChecks) {
    auto options = gentest::generatorOptions("phase distortion", createPhaseDistortionOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::frequency, 750.0f, true);
        k.setParameter(P::phaseDistortion, 0.6f, true);
        k.start();
    });
    // Replaces the bare factory, whose kernel would have no table and would pass many checks by
    // being silent.
    options.make = [](int c, double rate) { return gentest::withWaveform<createPhaseDistortionOscillatorDSP>(c, rate); };
    testkit::runKernelChecks(options);
    auto steady = options;
    steady.name = "phase distortion over a constant table";
    steady.make = [](int c, double rate) {
        // Sixteen equal entries of 0.5 give the same sample at any phase, so the output is 0.5
        // times the amplitude and shows the glide alone.
        return gentest::withWaveform<createPhaseDistortionOscillatorDSP, 16>(c, rate, 0.5f);
    };
    steady.configure = [](VLDSPBase& k) {
        k.setParameter(P::rampDuration, 0.05f, false);
        k.start();
    };
    // Amplitude rises by 2, the output by 0.5 * 2 = 1. Eight frames' worth of that glide is 8 /
    // 2205, so the bound is about 0.0036.
    steady.step = testkit::ParameterStep{P::amplitude, 1.0f, 3.0f, 2205, 0.5f * 2.0f * 8.0f / 2205.0f + 1e-5f, 0};
    testkit::runKernelChecks(steady);
}

TEST(VLPhaseDistortionOscillatorDSP, StartsWithItsConstructionValuesAndClampsNothing) {
    std::unique_ptr<VLDSPBase> k(createPhaseDistortionOscillatorDSP(2, 44100.0));
    const float initial[] = {440.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(k->getParameter(a), initial[a]) << a;
    EXPECT_FALSE(k->isPlaying());
    k->setParameter(P::phaseDistortion, 1.5f, true);
    k->setParameter(P::frequency, 30000.0f, true);
    EXPECT_EQ(k->getParameter(P::phaseDistortion), 1.5f);
    EXPECT_EQ(k->getParameter(P::frequency), 30000.0f);
}

TEST(VLPhaseDistortionOscillatorDSP, NoDistortionEqualsThePlainTableReadAndDistortionKeepsThePitch) {
    struct Case { float frequency, multiplier, offset; };
    const Case cases[] = {{440.0f, 1.0f, 0.0f}, {440.0f, 1.11f, -10.0f}, {1234.0f, 0.95f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        auto pd = gentest::withWaveform<createPhaseDistortionOscillatorDSP>(1, 44100.0);
        auto plain = gentest::withWaveform<createOscillatorDSP>(1, 44100.0);
        for (VLDSPBase* k : {pd.get(), plain.get()}) {
            // Address 0 is the frequency in both kernels. The detuning parameters below go through
            // each kernel's own names, since this kernel has one parameter more.
            k->setParameter(0, c.frequency, true);
            k->start();
        }
        pd->setParameter(P::detuningMultiplier, c.multiplier, true);
        pd->setParameter(P::detuningOffset, c.offset, true);
        plain->setParameter(VLOscillatorParameters::detuningMultiplier, c.multiplier, true);
        plain->setParameter(VLOscillatorParameters::detuningOffset, c.offset, true);
        gentest::Render a(*pd, 1), b(*plain, 1);
        a.frames(4096);
        b.frames(4096);
        for (int f = 0; f < 4096; ++f) ASSERT_NEAR(a.channel(0)[f], b.channel(0)[f], 1e-5f) << f;

        pd->setParameter(P::phaseDistortion, 0.8f, true);
        gentest::Render bent(*pd, 1);
        bent.frames(44100);
        // For the last case 1234 * 0.95 + 20 = 1192.3 Hz, checked to within about 0.12 Hz.
        const double expected = double(c.frequency) * c.multiplier + c.offset;
        EXPECT_NEAR(gentest::crossingFrequency(bent.channel(0), 44100.0, 0, 44100), expected, expected * 1e-4);
        double difference = 0.0;
        for (int f = 0; f < 4096; ++f) difference = std::max(difference, double(std::fabs(bent.channel(0)[f] - b.channel(0)[f])));
        EXPECT_GT(difference, 0.1) << "the distortion bends the wave";
    }
}

TEST(VLPhaseDistortionOscillatorDSP, RendersSilenceWithoutATable) {
    for (bool empty : {false, true}) {
        std::unique_ptr<VLDSPBase> k(createPhaseDistortionOscillatorDSP(2, 44100.0));
        // Covers both ways of having no table: none ever set up, and one set up with length zero.
        if (empty) k->setupWaveform(0);
        k->init(2, 44100.0);
        k->start();
        gentest::Render r(*k, 2);
        r.frames(256);
        for (float x : r.channel(1)) ASSERT_EQ(x, 0.0f);
    }
}

} // namespace
