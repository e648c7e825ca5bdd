#include "platform/avfaudio/PeakLimiterDSP.hpp"

#include "platform/avfaudio/NodeFullRendering.hpp"
#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using platform::PeakLimiterDSP;

constexpr double kRate = 44100.0;

struct Rendered {
    std::vector<float> left, right;
};

// Renders a stereo signal through a fresh limiter with the given values, in 256-frame blocks.
Rendered limit(const std::vector<float>& left, const std::vector<float>& right, float attack, float decay,
               float preGainDb) {
    PeakLimiterDSP dsp;
    dsp.prepare(2, kRate, 256);
    float values[] = {attack, decay, preGainDb};
    Rendered out{std::vector<float>(left.size()), std::vector<float>(right.size())};
    for (std::size_t at = 0; at < left.size(); at += 256) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(256, left.size() - at));
        const float* in[] = {left.data() + at, right.data() + at};
        float* o[] = {out.left.data() + at, out.right.data() + at};
        dsp.process(values, in, o, n);
    }
    return out;
}

std::vector<float> tone(float amplitude, std::size_t frames, float hz = 220.0f) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * std::sin(2.0f * static_cast<float>(M_PI) * hz * static_cast<float>(i / kRate));
    return x;
}

float peak(const std::vector<float>& x, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(PeakLimiterDSP, PassesTheKernelKitChecks) {
    auto options = testkit::builtInEffectOptions<PeakLimiterDSP>("peak limiter");
    options.largeInput = 1.0e4f;
    testkit::runKernelChecks(options);
}

TEST(PeakLimiterDSP, OutputNeverExceedsFullScaleForInputsUpToFortyDecibels) {
    struct Case {
        const char* name;
        float inputDb;
        float preGainDb;
        float attack;
    };
    const Case cases[] = {
        {"+6 dB", 6, 0, 0.012f},         {"+20 dB", 20, 0, 0.012f},    {"+40 dB", 40, 0, 0.012f},
        {"+40 dB shortest attack", 40, 0, 0.001f}, {"+40 dB longest attack", 40, 0, 0.03f},
        {"0 dB with +40 dB pre-gain", 0, 40, 0.012f},
    };
    for (const auto& c : cases) {
        const auto x = tone(std::pow(10.0f, c.inputDb / 20.0f), 22050);
        const auto y = limit(x, x, c.attack, 0.024f, c.preGainDb);
        EXPECT_LE(peak(y.left), 1.0f) << c.name;
        // Limited, not muted: the steady tone comes out near full scale.
        EXPECT_GT(peak(y.left, 11025), 0.9f) << c.name;
    }
}

TEST(PeakLimiterDSP, LeavesQuietSignalsUntouchedBehindItsLookAhead) {
    const auto x = tone(0.5f, 4096);
    const auto y = limit(x, x, 0.01f, 0.024f, 0.0f);
    const std::size_t delay = 441; // 0.01 s
    for (std::size_t i = delay; i < x.size(); ++i) ASSERT_FLOAT_EQ(y.left[i], x[i - delay]) << i;
}

TEST(PeakLimiterDSP, GainIsDownBeforeAnIsolatedPeakArrivesAndBothChannelsShareIt) {
    std::vector<float> left(20000, 0.25f), right(20000, 0.25f);
    left[4000] = 8.0f; // an 18 dB spike on the left only
    const auto y = limit(left, right, 0.01f, 0.05f, 0.0f);
    const std::size_t delay = 441; // 0.01 s
    EXPECT_LE(std::fabs(y.left[4000 + delay]), 1.0f);
    // The right channel dips by the same gain at the same time.
    EXPECT_NEAR(y.right[4000 + delay] / 0.25f, y.left[4000 + delay] / 8.0f, 1e-5f);
    // The gain falls without a step before the peak and comes back afterwards.
    EXPECT_LT(y.right[4000 + delay - 1], 0.25f);
    EXPECT_GT(y.right[4000 + delay - delay / 2], y.right[4000 + delay]);
    EXPECT_NEAR(y.right.back(), 0.25f, 1e-3f);
}

TEST(PeakLimiterDSP, PreGainScalesTheSignal) {
    const auto x = tone(0.1f, 4096);
    const auto y = limit(x, x, 0.001f, 0.024f, 6.0f);
    EXPECT_NEAR(peak(y.left, 1024) / peak(x), std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
}

// One limiter rendering a quiet tone block after block while its pre-gain changes between
// blocks, and again after it was prepared at another rate: once the look-ahead has passed, each
// stretch comes out at the input's level times that stretch's pre-gain.
TEST(PeakLimiterDSP, APreGainChangedBetweenBlocksScalesTheNextBlocks) {
    for (const double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        PeakLimiterDSP dsp;
        dsp.prepare(2, kRate, 256);
        if (rate != kRate) dsp.prepare(2, rate, 256);
        const float gains[] = {0.0f, 6.0f, -6.0f, -6.0f, 3.0f};
        constexpr std::size_t kStretch = 4096;
        const auto x = tone(0.05f, kStretch * std::size(gains));
        std::vector<float> y(x.size()), yRight(x.size());
        for (std::size_t at = 0; at < x.size(); at += 256) {
            float values[] = {0.001f, 0.024f, gains[at / kStretch]};
            const float* in[] = {x.data() + at, x.data() + at};
            float* o[] = {y.data() + at, yRight.data() + at};
            dsp.process(values, in, o, 256);
        }
        for (std::size_t s = 0; s < std::size(gains); ++s) {
            // Past the look-ahead (under 100 frames at either rate) the stretch is at its own gain.
            const std::vector<float> later(y.begin() + static_cast<std::ptrdiff_t>(s * kStretch + 1024),
                                          y.begin() + static_cast<std::ptrdiff_t>((s + 1) * kStretch));
            EXPECT_NEAR(peak(later) / 0.05f, std::pow(10.0f, gains[s] / 20.0f), 2e-3f) << "stretch " << s;
        }
    }
}

// Blocks of a take: their length and the values they render with.
struct Block {
    std::uint32_t frames;
    float attack, decay, preGainDb;
};

// Renders a stereo take block by block through a fresh limiter, in place or from the input
// into separate buffers, with the limiter's shortcuts on or off.
Rendered limitInBlocks(const std::vector<float>& left, const std::vector<float>& right,
                       const std::vector<Block>& blocks, bool inPlace, bool fullRendering) {
    platform::NodeFullRendering::setOn(fullRendering);
    PeakLimiterDSP dsp;
    dsp.prepare(2, kRate, 4096);
    Rendered out{left, right};
    const Rendered source{left, right};
    std::size_t at = 0;
    for (std::size_t b = 0; at < left.size(); ++b) {
        const Block& block = blocks[b % blocks.size()];
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block.frames, left.size() - at));
        float values[] = {block.attack, block.decay, block.preGainDb};
        const float* in[] = {(inPlace ? out : source).left.data() + at, (inPlace ? out : source).right.data() + at};
        float* o[] = {out.left.data() + at, out.right.data() + at};
        dsp.process(values, in, o, n);
        at += n;
    }
    platform::NodeFullRendering::setOn(false);
    return out;
}

// The resting limiter's shortcut (a gain copy of the delayed input while nothing nears full
// scale) gives every sample the full loop gives: at unity gain, at a gain left just under unity
// by an earlier peak, across attack and pre-gain changes, across blocks longer than the delay
// line leaves room for, in place, and with NaNs and infinities in the input. The quiet stretches
// come out as the delayed input times the pre-gain; nothing exceeds full scale.
TEST(PeakLimiterDSP, RestingShortcutGivesTheFullLoopsSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        // Peaks over full scale: at these frames the left channel jumps to `spike`.
        std::vector<std::size_t> spikes;
        float spike;
        float level; // the tone's amplitude
    };
    const Case cases[] = {
        {"quiet tone, shortest attack, -20 dB", {{256, 0.001f, 0.024f, -20}}, {}, 0, 0.9f},
        {"quiet tone, odd blocks", {{1, 0.012f, 0.024f, 0}, {255, 0.012f, 0.024f, 0}, {37, 0.012f, 0.024f, 0}}, {}, 0, 0.7f},
        {"a peak, then a gain resting just under unity", {{128, 0.002f, 0.001f, 0}}, {3000}, 4.0f, 0.5f},
        {"peaks in later blocks", {{256, 0.005f, 0.01f, 0}}, {7000, 15000, 15001}, 3.0f, 0.6f},
        {"blocks longer than the line's room", {{3000, 0.03f, 0.024f, 0}, {4096, 0.03f, 0.024f, 0}}, {9000}, 2.0f, 0.5f},
        {"attack and pre-gain changing", {{256, 0.001f, 0.024f, 0}, {256, 0.012f, 0.024f, -6}, {512, 0.012f, 0.05f, 6},
                                          {100, 0.03f, 0.024f, 0}}, {}, 0, 0.45f},
        {"overs by a hair, close together", {{64, 0.002f, 0.001f, 0}, {50, 0.002f, 0.001f, 0}},
         {3000, 3100, 3150, 3290, 3400, 3500, 3560, 5000, 5090, 5200, 5311, 5420, 5520, 5600, 8000, 8133, 8270, 8401}, 1.0000002f, 0.5f},
        {"exactly full scale", {{256, 0.004f, 0.024f, 0}}, {}, 0, 1.0f},
        {"NaN and infinities", {{256, 0.002f, 0.024f, -20}}, {5000, 5001, 12000}, nan, 0.5f},
        {"infinity", {{256, 0.002f, 0.024f, -20}}, {5000}, -inf, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t length = 24000;
        std::vector<float> left(length), right(length);
        for (std::size_t i = 0; i < length; ++i) {
            left[i] = c.level * std::sin(0.0371f * static_cast<float>(i));
            right[i] = c.level * std::sin(0.0213f * static_cast<float>(i) + 1.0f);
        }
        if (c.level == 1.0f)
            for (std::size_t i = 0; i < length; i += 97) left[i] = (i / 97) % 2 ? -1.0f : 1.0f;
        for (std::size_t at : c.spikes) left[at] = c.spike;
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(inPlace ? "in place" : "apart");
            const Rendered quick = limitInBlocks(left, right, c.blocks, inPlace, false);
            const Rendered full = limitInBlocks(left, right, c.blocks, inPlace, true);
            std::size_t differing = 0, over = 0;
            for (std::size_t i = 0; i < length; ++i) {
                for (const auto& [a, b] : {std::pair{quick.left[i], full.left[i]}, std::pair{quick.right[i], full.right[i]}}) {
                    const bool same = std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                    differing += same ? 0 : 1;
                    over += std::fabs(a) > 1.0f ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_EQ(over, 0u);
        }
    }
    // A quiet take is its input delayed by the attack and scaled by the pre-gain, sample for sample.
    std::vector<float> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
    const Rendered y = limitInBlocks(x, x, {{256, 0.001f, 0.024f, -20}}, false, false);
    const std::size_t delay = 44; // 0.001 s at 44.1 kHz
    const float pre = std::pow(10.0f, -20.0f / 20.0f);
    for (std::size_t i = delay; i < x.size(); ++i) ASSERT_EQ(y.left[i], x[i - delay] * pre) << i;
}

} // namespace
