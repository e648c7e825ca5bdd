/*
 * Drives the white, pink and brown noise kernels directly, with no audio unit or graph around
 * them. One table of names and factories feeds every test, so the three kernels are held to the
 * same rules: they play from construction until `stop`, keep playing through an `init` at another
 * rate, and hold the amplitude between 0 and 1 while it scales the output.
 */
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using P = VLNoiseParameters;

struct Kind {
    const char* name;
    VLDSPBase* (*factory)(int, double);
};
const Kind kinds[] = {{"white", createWhiteNoiseDSP}, {"pink", createPinkNoiseDSP}, {"brown", createBrownianNoiseDSP}};

// Root mean square over the half-open range from `from` up to, but not including, `to`. The range
// must not be empty, since equal bounds divide 0 by 0.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

TEST(VLNoiseDSP, EveryNoisePassesTheSharedKernelChecks) {
    for (const Kind& kind : kinds)
        testkit::runKernelChecks(gentest::generatorOptions(kind.name, kind.factory, [](VLDSPBase& k) {
            k.setParameter(P::amplitude, 0.7f, true);
        }));
}

TEST(VLNoiseDSP, NoiseSoundsWithoutStartOnEveryChannelAndStopsToSilence) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<VLDSPBase> k(kind.factory(2, 44100.0));
        EXPECT_TRUE(k->isPlaying());
        EXPECT_EQ(k->getParameter(P::amplitude), 1.0f);
        EXPECT_FLOAT_EQ(k->getParameter(P::rampDuration), 10000.0f / 44100.0f);
        k->init(2, 48000.0);
        EXPECT_TRUE(k->isPlaying()) << "an allocation leaves a noise running";
        gentest::Render r(*k, 2);
        r.frames(4096);
        EXPECT_TRUE(gentest::channelsAgree(r, 2));
        EXPECT_GT(rms(r.channel(0), 0, 4096), 0.05);
        k->stop();
        // A fresh Render holds only frames made after `stop`, so the zero check does not meet the
        // noise rendered before it.
        gentest::Render stopped(*k, 2);
        stopped.frames(256);
        for (float x : stopped.channel(1)) ASSERT_EQ(x, 0.0f);
    }
}

TEST(VLNoiseDSP, AmplitudeIsClampedAndScalesTheNoise) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<VLDSPBase> full(kind.factory(1, 44100.0));
        std::unique_ptr<VLDSPBase> quarter(kind.factory(1, 44100.0));
        full->setParameter(P::amplitude, 2.0f, true);
        EXPECT_EQ(full->getParameter(P::amplitude), 1.0f);
        quarter->setParameter(P::amplitude, 0.25f, true);
        quarter->setParameter(P::amplitude, -1.0f, false);
        EXPECT_EQ(quarter->getParameter(P::amplitude), 0.25f) << "a ramped request is taken at the next step";
        // The ramped request for -1 is still pending, as nothing has been rendered. Asking for
        // 0.25 again replaces its target; otherwise this kernel would glide away from 0.25 during
        // the comparison.
        quarter->setParameter(P::amplitude, 0.25f, false);
        gentest::Render a(*full, 1), b(*quarter, 1);
        a.frames(2048);
        b.frames(2048);
        // Comparing frame by frame works only because two new kernels of one kind produce the same
        // random sequence.
        for (int f = 0; f < 2048; ++f) ASSERT_NEAR(b.channel(0)[f], 0.25f * a.channel(0)[f], 1e-6f) << f;
    }
}

} // namespace
