#include "platform/avfaudio/DistortionDSP.hpp"

#include "platform/avfaudio/EffectRendering.hpp"
#include "platform/avfaudio/NodeFullRendering.hpp"
#include "platform/soundpipe/Spectrum.hpp"
#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using platform::DistortionDSP;
using namespace effecttest;

// Every stage off, the soft clip at 0 dB, the final mix fully processed.
std::vector<float> neutral() {
    std::vector<float> v;
    for (const auto& p : DistortionDSP::kParameters) v.push_back(p.initial);
    v[DistortionDSP::delayMix] = v[DistortionDSP::decimationMix] = v[DistortionDSP::polynomialMix] = 0;
    v[DistortionDSP::ringModMix] = 0;
    v[DistortionDSP::softClipGain] = 0;
    v[DistortionDSP::finalMix] = 100;
    return v;
}

std::vector<float> render(const std::vector<float>& values, const std::vector<float>& signal) {
    DistortionDSP dsp;
    dsp.prepare(2, kRate, 256);
    return renderThrough(dsp, values, signal);
}

// The level of the spectrum near `hz` against its level near `reference`, in dB.
double relativeDb(const std::vector<float>& y, double hz, double reference) {
    const auto mags = sptest::magnitudes(y);
    const double binHz = kRate / static_cast<double>(y.size());
    auto near = [&](double f) {
        const auto k = static_cast<std::size_t>(std::lround(f / binHz));
        double m = 0;
        for (std::size_t i = k - 3; i <= k + 3; ++i) m = std::max(m, mags[i]);
        return m;
    };
    return 20.0 * std::log10(near(hz) / near(reference));
}

TEST(DistortionDSP, PassesTheKernelKitChecks) {
    auto options = testkit::builtInEffectOptions<DistortionDSP>("distortion");
    options.silenceGivesSilence = true;
    testkit::runKernelChecks(options);
}

TEST(DistortionDSP, FinalMixZeroIsTheInputAndEachStageAtMixZeroPassesExactly) {
    const auto x = sine(440, 2048);
    auto dry = neutral();
    dry[DistortionDSP::finalMix] = 0;
    dry[DistortionDSP::delayMix] = dry[DistortionDSP::polynomialMix] = 80;
    EXPECT_EQ(render(dry, x), x);
    const auto y = render(neutral(), x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_FLOAT_EQ(y[i], std::tanh(x[i])) << i;
}

// One kernel rendering call after call while the soft-clip gain and the rounding change between
// calls: every call's samples follow the values of that call, tanh(g x) at the gain's factor g,
// and rounded to the rounding's steps.
TEST(DistortionDSP, ValuesChangedBetweenCallsTakeEffectInTheNextCall) {
    DistortionDSP dsp;
    dsp.prepare(2, kRate, 256);
    const auto x = sine(440.0, 256, 0.4f);
    struct Call {
        float gainDb, rounding;
    };
    const Call calls[] = {{0, 0}, {6, 0}, {6, 0}, {-12, 0}, {0, 50}, {0, 90}, {0, 0}};
    for (const Call& call : calls) {
        SCOPED_TRACE(::testing::Message() << call.gainDb << " dB, rounding " << call.rounding);
        auto v = neutral();
        v[DistortionDSP::softClipGain] = call.gainDb;
        v[DistortionDSP::rounding] = call.rounding;
        v[DistortionDSP::decimationMix] = call.rounding > 0 ? 100.0f : 0.0f;
        v[DistortionDSP::decimation] = 0;
        std::vector<float> left(256), right(256);
        const float* in[] = {x.data(), x.data()};
        float* out[] = {left.data(), right.data()};
        dsp.process(v, in, out, 256);
        const float g = std::pow(10.0f, call.gainDb / 20.0f);
        const float steps = std::exp2(23.0f - 23.0f * call.rounding * 0.01f);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float held = call.rounding > 0 ? std::nearbyint(x[i] * steps) / steps : x[i];
            ASSERT_NEAR(left[i], std::tanh(g * held), 1e-6f) << i;
        }
    }
}

TEST(DistortionDSP, TheEchoLineKeepsFillingWhileTheFinalMixIsZero) {
    // An impulse heard at no mix comes back as the echo once the mix is up, at its time.
    auto v = neutral();
    v[DistortionDSP::delayMix] = 100;
    v[DistortionDSP::delayTime] = 10; // 441 frames
    v[DistortionDSP::softClipGain] = -80;
    v[DistortionDSP::finalMix] = 0;
    DistortionDSP dsp;
    dsp.prepare(1, kRate, 256);
    const auto x = impulse(256);
    std::vector<float> first(256), second(512);
    const float* in[] = {x.data()};
    float* out[] = {first.data()};
    dsp.process(v, in, out, 256);
    EXPECT_EQ(first, x);
    const std::vector<float> quiet(512, 0.0f);
    v[DistortionDSP::finalMix] = 100;
    in[0] = quiet.data();
    out[0] = second.data();
    dsp.process(v, in, out, 512);
    const float g = std::pow(10.0f, -4.0f);
    EXPECT_EQ(loudest(second) + 256, 441u);
    EXPECT_NEAR(second[441 - 256], g, 1e-6f);
}

TEST(DistortionDSP, DecimationFoldsTheSpectrum) {
    const auto x = sine(5000, 8192, 0.1f);
    auto v = neutral();
    v[DistortionDSP::decimationMix] = 100;
    v[DistortionDSP::decimation] = 0;
    EXPECT_LT(relativeDb(render(v, x), 17270, 5000), -80.0);
    v[DistortionDSP::decimation] = 50; // held at 0.505 of the rate: an image near 22270 - 5000 Hz
    EXPECT_GT(relativeDb(render(v, x), 0.505 * kRate - 5000, 5000), -20.0);
}

TEST(DistortionDSP, RoundingQuantisesToFewerBits) {
    auto v = neutral();
    v[DistortionDSP::decimationMix] = 100;
    v[DistortionDSP::decimation] = 0;
    v[DistortionDSP::rounding] = 100 * 20.0f / 23.0f; // 8 steps per unit
    v[DistortionDSP::softClipGain] = -80;               // tanh(g·x) ≈ g·x
    const auto y = render(v, sine(100, 1024, 0.9f));
    const float g = std::pow(10.0f, -4.0f);
    for (float s : y) ASSERT_NEAR(std::fmod(std::fabs(s / g) * 8.0f + 1e-3f, 1.0f), 0.0f, 2e-3f);
}

TEST(DistortionDSP, DelayEchoesAtItsTimeAndFallsSixtyDecibelsOverDecayRepeats) {
    auto v = neutral();
    v[DistortionDSP::delayMix] = 100;
    v[DistortionDSP::delayTime] = 10; // 441 frames
    v[DistortionDSP::decay] = 3;
    v[DistortionDSP::softClipGain] = -80;
    const auto y = render(v, impulse(4096));
    EXPECT_EQ(loudest(y), 441u);
    EXPECT_NEAR(y[4 * 441] / y[441], 1.0e-3f, 1e-6f); // three repeats after the first echo
}

TEST(DistortionDSP, PolynomialAndRingModulatorFollowTheirFormulas) {
    const auto x = sine(220, 1024, 0.8f);
    auto v = neutral();
    v[DistortionDSP::polynomialMix] = 100;
    v[DistortionDSP::linearTerm] = 20;
    v[DistortionDSP::squaredTerm] = 30;
    v[DistortionDSP::cubicTerm] = 40;
    const auto p = render(v, x);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(p[i], std::tanh(0.2f * x[i] + 0.3f * x[i] * x[i] + 0.4f * x[i] * x[i] * x[i]), 1e-5f) << i;

    v = neutral();
    v[DistortionDSP::ringModMix] = 100;
    v[DistortionDSP::ringModFreq1] = 100;
    v[DistortionDSP::ringModFreq2] = 300;
    v[DistortionDSP::ringModBalance] = 25;
    const auto r = render(v, x);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double ring = 0.75 * std::sin(2 * M_PI * 100 * t) + 0.25 * std::sin(2 * M_PI * 300 * t);
        ASSERT_NEAR(r[i], std::tanh(x[i] * ring), 1e-4) << i;
    }
}

TEST(DistortionDSP, AtNoFinalMixEveryStageMovesOnAsTheFullLoopMovesIt) {
    // Rendered at no final mix with the shortcut and the long way, then both at full mix: the
    // echo lines, the hold and the ring clocks carry on identically, so the mixed blocks match.
    struct Case {
        const char* name;
        float delayMix, decimation, rounding, decimationMix, ringModMix;
        float delayTime = 3; // ms
        int blocks = 30;
        float ringFreq1 = 330; // Hz; the second oscillator stays at 100 Hz
    };
    const Case cases[] = {
        {"hold at every frame", 0, 0, 80, 50, 0},
        {"slow hold with rounding", 0, 70, 80, 100, 0},
        {"slow hold, exact samples", 0, 37, 0, 100, 0},
        {"echo line heard later", 60, 20, 50, 50, 0},
        {"ring clocks", 0, 0, 0, 0, 100},
        {"every stage", 40, 55, 30, 70, 50},
        // Echoes four and a half frames apart, past the end of the line's ring more than once.
        {"shortest echo around the ring", 70, 0, 0, 50, 0, 0.1f, 900},
        {"a frame's echo between two frames, held", 50, 13, 40, 80, 0, 0.05f, 60},
        {"longest echo around the ring", 50, 0, 0, 0, 0, 500, 900},
        {"ring oscillators at one frequency", 0, 20, 0, 50, 100, 3, 200, 100},
    };
    std::vector<float> left(700), right(700);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.8f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
        right[i] = 0.5f * static_cast<float>(std::sin(0.047 * static_cast<double>(i) + 1.0));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = neutral();
        v[DistortionDSP::delayMix] = c.delayMix;
        v[DistortionDSP::delayTime] = c.delayTime;
        v[DistortionDSP::decimation] = c.decimation;
        v[DistortionDSP::rounding] = c.rounding;
        v[DistortionDSP::decimationMix] = c.decimationMix;
        v[DistortionDSP::ringModMix] = c.ringModMix;
        v[DistortionDSP::ringModFreq1] = c.ringFreq1;
        std::vector<float> takes[2];
        for (const bool full : {false, true}) {
            platform::NodeFullRendering::setOn(full);
            DistortionDSP dsp;
            dsp.prepare(2, kRate, 700);
            std::vector<float> outL(700), outR(700);
            // Blocks of uneven length at no mix and at full mix by turns, so the hold and the
            // lines change hands at many points of their patterns.
            const std::uint32_t lengths[] = {7, 300, 93, 41, 129, 1, 64};
            for (int block = 0; block < c.blocks; ++block) {
                const float mix = block % 3 == 2 ? 100.0f : 0.0f;
                const std::uint32_t frames = lengths[block % 7];
                v[DistortionDSP::finalMix] = mix;
                const float* in[] = {left.data(), right.data()};
                float* out[] = {outL.data(), outR.data()};
                dsp.process(v, in, out, frames);
                for (std::uint32_t f = 0; f < frames; ++f) {
                    if (mix == 0.0f) {
                        ASSERT_EQ(outL[f], left[f]) << "no final mix passes the input";
                        ASSERT_EQ(outR[f], right[f]);
                    }
                    takes[full].push_back(outL[f]);
                    takes[full].push_back(outR[f]);
                }
            }
        }
        platform::NodeFullRendering::setOn(false);
        ASSERT_EQ(takes[0].size(), takes[1].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < takes[0].size(); ++i) differing += takes[0][i] == takes[1][i] ? 0 : 1;
        EXPECT_EQ(differing, 0u);
    }
}

// A distortion left out over silence (its skip) keeps its clocks as one that rendered the
// silence at no final mix: stretches of uneven lengths, some past the frames a skip gathers,
// with the ring frequencies and the hold's rate changed between them; then both render the
// same sound at full mix, sample for sample alike.
TEST(DistortionDSP, SkippedSilenceMovesTheClocksAsRenderedSilence) {
    auto v = neutral();
    v[DistortionDSP::decimation] = 30;
    v[DistortionDSP::decimationMix] = 100;
    v[DistortionDSP::ringModMix] = 100;
    struct Stretch {
        std::uint32_t frames;
        float ring1, ring2, decimation;
    };
    const Stretch stretches[] = {
        {7, 330, 100, 30},    {256, 330, 100, 30}, {70000, 330, 100, 30}, {31, 331, 100, 30},
        {256, 331, 331, 30},  {513, 331, 331, 0},  {1, 8000, 0.5f, 99},   {100000, 8000, 0.5f, 99},
        {255, 440, 440, 45},
    };
    DistortionDSP skipped, rendered;
    skipped.prepare(2, kRate, 1024);
    rendered.prepare(2, kRate, 1024);
    const std::vector<float> zeros(1024, 0.0f);
    std::vector<float> outL(1024), outR(1024);
    float* out[] = {outL.data(), outR.data()};
    const float* silent[] = {zeros.data(), zeros.data()};
    for (const Stretch& s : stretches) {
        v[DistortionDSP::ringModFreq1] = s.ring1;
        v[DistortionDSP::ringModFreq2] = s.ring2;
        v[DistortionDSP::decimation] = s.decimation;
        skipped.skipFrames(v, s.frames);
        v[DistortionDSP::finalMix] = 0;
        for (std::uint32_t done = 0; done < s.frames;) {
            const std::uint32_t n = std::min<std::uint32_t>(1024, s.frames - done);
            rendered.process(v, silent, out, n);
            done += n;
        }
        v[DistortionDSP::finalMix] = 100;
    }
    std::vector<float> left(4096), right(4096);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.8f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
        right[i] = 0.5f * static_cast<float>(std::sin(0.047 * static_cast<double>(i) + 1.0));
    }
    std::vector<float> skippedL(1024), skippedR(1024);
    float* skippedOut[] = {skippedL.data(), skippedR.data()};
    std::size_t differing = 0;
    for (std::size_t at = 0; at < left.size(); at += 1024) {
        const float* in[] = {left.data() + at, right.data() + at};
        skipped.process(v, in, skippedOut, 1024);
        rendered.process(v, in, out, 1024);
        for (std::size_t f = 0; f < 1024; ++f)
            differing += (skippedL[f] == outL[f] ? 0 : 1) + (skippedR[f] == outR[f] ? 0 : 1);
    }
    EXPECT_EQ(differing, 0u);
    float peak = 0.0f;
    for (const float x : skippedL) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.05f) << "the ring modulator and the hold are heard";
}

} // namespace
