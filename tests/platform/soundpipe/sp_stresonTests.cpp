/*
 * Checks a string resonator with feedback for its steady gain, its slow decay and its memory use
 * while running. Each test builds a module with resonator(), which writes the frequency and the
 * feedback into the finished wrapper, and then feeds it one sample per call. The line's contents
 * carry over from call to call, so a gain may be measured only after the start-up transient has
 * faded. The fields can also change between calls, which the allocation test uses to move the
 * frequency on a running module.
 */
#include "platform/soundpipe/sp_streson.hpp"
#include "platform/soundpipe/FilterResponse.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using Resonator = filtertest::Module<sp_streson>;

std::unique_ptr<Resonator> resonator(double rate, float freq, float feedback) {
    auto m = std::make_unique<Resonator>(rate, sp_streson_create, sp_streson_init, sp_streson_compute, sp_streson_destroy);
    (*m)->freq = freq;
    (*m)->fdbgain = feedback;
    return m;
}

TEST(sp_streson, RingsAtTheFundamentalAndItsHarmonicsWithTheLoopsGain) {
    // At the k-th harmonic 1 / (1 - g cos(pi k f / rate)); halfway between 1 / (1 + g cos(...)).
    struct Case { double rate; float freq; float g; double tone; bool harmonic; };
    const Case cases[] = {{44100, 100, 0.95f, 100, true},   {44100, 100, 0.95f, 150, false}, {44100, 100, 0.95f, 300, true},
                          {44100, 441, 0.9f, 441, true},    {48000, 1000, 0.8f, 2000, true}, {96000, 250, 0.95f, 375, false},
                          {22050, 3000, 0.7f, 3000, true},  {192000, 55, 0.9f, 55, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.freq << " Hz, g " << c.g << ", tone " << c.tone);
        auto m = resonator(c.rate, c.freq, c.g);
        // One pass round the loop multiplies a tone by g and by cos(pi f / rate), the magnitude of
        // a two-point average. At 44100 Hz with g 0.95, a 100 Hz tone gives 0.94998 and so a gain
        // near 20; at 150 Hz the passes oppose each other and the gain is about 0.513.
        const double loop = c.g * std::cos(std::numbers::pi * c.tone / c.rate);
        const double expected = c.harmonic ? 1.0 / (1.0 - loop) : 1.0 / (1.0 + loop);
        // Settled over 300 periods of the loop.
        const int settle = static_cast<int>(300.0 * c.rate / c.freq);
        const double measured = filtertest::gainAt([&](float x) { return (*m)(x); }, c.tone, c.rate, settle);
        // Dividing by the expected gain makes the tolerance relative, so 3 % applies equally to a
        // peak near 20 and a trough near 0.5.
        EXPECT_NEAR(measured / expected, 1.0, 0.03);
    }
}

TEST(sp_streson, DecaysAtFullFeedbackAndStaysFiniteOverItsFieldsAtEveryRate) {
    for (double rate : filtertest::kRates)
        for (float freq : {-5.0f, 0.0f, 12.0f, 1000.0f, 10000.0f, 96000.0f})
            for (float g : {-3.0f, 0.0f, 0.95f, 1.0f, 5.0f}) {
                auto m = resonator(rate, freq, g);
                EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*m)(x); }, 1e7f)) << rate << " " << freq << " " << g;
            }
    auto m = resonator(44100, 441, 1.0f);
    (*m)(1.0f);
    float early = 0.0f, late = 0.0f;
    // Frame 0 was the impulse above. The run lasts 4 s: early holds the peak of the first 0.1 s,
    // late that of the last 0.1 s.
    for (int n = 1; n < 4410 * 40; ++n) {
        const float y = std::fabs((*m)(0.0f));
        if (n < 4410) early = std::max(early, y);
        if (n > 4410 * 39) late = std::max(late, y);
    }
    // The floor on early shows that the impulse really came back, so the next line compares two
    // parts of an audible ring.
    EXPECT_GT(early, 0.3f);
    EXPECT_LT(late, early) << "a feedback of 1 decays slowly rather than holding or growing";
}

TEST(sp_streson, InitAllocatesTheLineForTheLowestFundamentalAndComputeNeverAllocates) {
    auto m = resonator(192000, 100, 0.9f);
    // The line is sized for the lowest fundamental, not for the 100 Hz asked here, so lowering
    // freq later needs no larger buffer.
    EXPECT_GE((*m)->line.size(), static_cast<std::size_t>(192000 / platform::soundpipe::kStringLowestHz));
    // Declared after the module, the watch misses the allocations of init and is gone before the
    // module releases its line.
    testkit::RenderAllocationWatch watch;
    platform::RenderThreadScope scope;
    for (float freq : {12.0f, 10.0f, 5.0f, 10000.0f})
        for (int n = 0; n < 50000; ++n) {
            (*m)->freq = freq;
            (*m)(n == 0 ? 1.0f : 0.0f);
        }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

} // namespace
