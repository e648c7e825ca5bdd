/*
 * Checks the dynamics processor's level curve, its linking of channels and its meters. The curve
 * tests feed constant levels until the gain settles, then compare the last sample in dB with a
 * formula. The linking test calls the processor directly because it needs different signals on
 * each channel, and the meter test goes through the complete audio unit.
 */
#include "platform/avfaudio/DynamicsProcessorDSP.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"
#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "support/BuiltInEffectKernel.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::DynamicsProcessorDSP;
using namespace effecttest;

// Keeps the order of the parameter table, so the processor's parameter constants can index the
// result.
std::vector<float> defaults() {
    std::vector<float> v;
    for (const auto& p : DynamicsProcessorDSP::kParameters) v.push_back(p.initial);
    return v;
}

// Takes the magnitude, so sign is ignored; a level of zero gives minus infinity.
float db(float level) { return 20.0f * std::log10(std::fabs(level)); }

// The steady output level in dB for a constant input at `inputDb`.
float steadyOutputDb(std::vector<float> values, float inputDb) {
    DynamicsProcessorDSP dsp;
    dsp.prepare(2, kRate, 256);
    // 8192 frames are about 186 ms, which leaves the gain time to settle before the last sample is
    // read.
    const auto y = renderThrough(dsp, std::move(values), std::vector<float>(8192, std::pow(10.0f, inputDb / 20.0f)));
    return db(y.back());
}

TEST(DynamicsProcessorDSP, PassesTheKernelKitChecks) {
    testkit::runKernelChecks(testkit::builtInEffectOptions<DynamicsProcessorDSP>("dynamics processor"));
}

TEST(DynamicsProcessorDSP, StaticCurveCompressesAboveTheThresholdIntoTheHeadRoom) {
    struct Case {
        const char* name;
        float inputDb, threshold, headRoom, expansionThreshold, ratio, master;
    };
    // An expansion threshold of -100 lies below the inputs paired with it, which keeps expansion
    // out of those cases.
    const Case cases[] = {
        {"below threshold", -30, -20, 5, -100, 2, 0},  {"just above", -18, -20, 5, -100, 2, 0},
        {"far above", 0, -20, 5, -100, 2, 0},          {"wide head room", -5, -20, 20, -100, 2, 0},
        {"expanded", -60, -20, 5, -40, 2, 0},          {"expanded steeply", -50, -20, 5, -40, 4, 0},
        {"master gain last", -30, -20, 5, -100, 2, 6}, {"compressed plus master", 0, -20, 5, -100, 2, -3},
    };
    for (const auto& c : cases) {
        auto v = defaults();
        v[DynamicsProcessorDSP::threshold] = c.threshold;
        v[DynamicsProcessorDSP::headRoom] = c.headRoom;
        v[DynamicsProcessorDSP::expansionThreshold] = c.expansionThreshold;
        v[DynamicsProcessorDSP::expansionRatio] = c.ratio;
        v[DynamicsProcessorDSP::masterGain] = c.master;
        // Above the threshold the output bends towards threshold plus head room without passing
        // it. An input of 0 dB with threshold -20 and head room 5 gives -20 + 5 tanh(4), about -15
        // dB.
        float expected = c.inputDb > c.threshold
                             ? c.threshold + c.headRoom * std::tanh((c.inputDb - c.threshold) / c.headRoom)
                             : c.inputDb;
        // Each dB below the expansion threshold costs a further ratio - 1 dB: -50 against -40 at
        // ratio 4 loses 30 and lands at -80.
        if (c.inputDb < c.expansionThreshold) expected -= (c.expansionThreshold - c.inputDb) * (c.ratio - 1);
        EXPECT_NEAR(steadyOutputDb(v, c.inputDb), expected + c.master, 0.01f) << c.name;
    }
}

TEST(DynamicsProcessorDSP, ChannelsShareOneGain) {
    DynamicsProcessorDSP dsp;
    dsp.prepare(2, kRate, 256);
    std::vector<float> left(2048, 1.0f), right(2048, 0.01f), outL(2048), outR(2048);
    auto v = defaults();
    for (std::size_t at = 0; at < 2048; at += 256) {
        const float* in[] = {left.data() + at, right.data() + at};
        float* out[] = {outL.data() + at, outR.data() + at};
        dsp.process(v, in, out, 256);
    }
    // The left input is 1, so its output is the gain itself. The right input, at -40 dB, is much
    // quieter, yet must be turned down by the same factor.
    EXPECT_NEAR(outR.back() / 0.01f, outL.back(), 1e-5f);
    EXPECT_LT(outL.back(), 0.2f);
}

TEST(DynamicsProcessorDSP, TheUnitsMetersFollowEveryRender) {
    auto effect = AVAudioUnitEffect::create(platform::builtInEffectDescription(platform::fourCharCode("dcmp")));
    ASSERT_NE(effect, nullptr);
    auto meter = [&](AudioUnitParameterID id) {
        AudioUnitParameterValue value = 99;
        EXPECT_EQ(AudioUnitGetParameter(effect->audioUnit(), id, kAudioUnitScope_Global, 0, &value), noErr);
        return value;
    };
    // Parameter 1000 is a meter: it can be read, but a write is refused.
    EXPECT_EQ(AudioUnitSetParameter(effect->audioUnit(), 1000, kAudioUnitScope_Global, 0, 5, 0),
              AUStatus::propertyNotWritable);
    testkit::UnitRenderer renderer(*effect->auAudioUnit(), 2, [](std::uint32_t, std::int64_t) { return 1.0f; });
    for (int i = 0; i < 16; ++i) renderer.render(256);
    // This is the curve at a 0 dB input with threshold -20 and head room 5, about -15 dB. The unit
    // is left at its defaults, so changing those changes this figure.
    const float expectedOut = -20.0f + 5.0f * std::tanh(20.0f / 5.0f);
    EXPECT_NEAR(meter(2000), 0.0f, 0.01f);
    EXPECT_NEAR(meter(1000), expectedOut, 0.01f);
    EXPECT_NEAR(meter(3000), expectedOut, 0.01f);
    EXPECT_NEAR(db(renderer.output(0).back()), expectedOut, 0.01f);
}

} // namespace
