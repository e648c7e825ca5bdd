/*
 * Checks the reverb at two levels: the bare DSP on generated signals, and the reverb node through
 * its properties and unit parameters. The DSP tests pass a list of values and a signal to
 * `render`, then compare whole outputs or the energy of time windows in the tail. In that list
 * index 0 is the mix, and indices 4 and 5 are decay times in seconds.
 */
#include "platform/avfaudio/ReverbDSP.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "platform/avfaudio/AVAudioUnitReverb.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::ReverbDSP;
using namespace effecttest;

std::vector<float> render(std::vector<float> values, const std::vector<float>& signal) {
    // A new instance for each call starts without the tail of an earlier render, so two results
    // can be compared directly.
    ReverbDSP dsp;
    dsp.prepare(2, kRate, 256);
    return renderThrough(dsp, std::move(values), signal);
}

// Energy of `x` over [from, to) seconds, in dB.
double energyDb(const std::vector<float>& x, double from, double to) {
    double e = 0;
    for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate); ++i)
        e += double(x[i]) * x[i];
    // The tiny addend keeps the logarithm finite: a silent window reads as -3000 dB.
    return 10 * std::log10(e + 1e-300);
}

TEST(ReverbDSP, PassesTheKernelKitChecks) {
    testkit::runKernelChecks(testkit::builtInEffectOptions<ReverbDSP>("reverb"));
    auto longest = testkit::builtInEffectOptions<ReverbDSP>("reverb at its longest decay");
    longest.configure = [](VLDSPBase& k) {
        k.setParameter(4, 20.0f, true);
        k.setParameter(5, 20.0f, true);
        k.setParameter(6, 1000.0f, true);
    };
    longest.silenceGivesSilence = true;
    testkit::checkFiniteForLoudInput(longest);
}

TEST(ReverbDSP, DecaysSixtyDecibelsInTheDecayTime) {
    struct Case {
        float seconds;
    };
    for (const auto& c : {Case{0.5f}, Case{1.0f}, Case{2.0f}}) {
        // Equal decay times give the tail a single slope. For 1 s the windows are 0.20 to 0.25 s
        // and 0.70 to 0.75 s, and half of 60 dB is 30.
        const auto y = render({100, 0, 0.01f, 0.05f, c.seconds, c.seconds, 8}, impulse(static_cast<std::size_t>(3.5 * kRate)));
        // Over half the decay time the tail falls 30 dB.
        const double start = 0.1 + 0.1 * c.seconds, span = 0.5 * c.seconds, window = 0.05;
        const double drop = energyDb(y, start, start + window) - energyDb(y, start + span, start + span + window);
        EXPECT_NEAR(drop, 30.0, 4.0) << c.seconds;
    }
}

TEST(ReverbDSP, HighsDieFasterWhenTheirDecayIsShorter) {
    const auto noiseLike = sine(9000, 4410, 0.5f);
    std::vector<float> burst(static_cast<std::size_t>(2 * kRate), 0.0f);
    std::copy(noiseLike.begin(), noiseLike.end(), burst.begin());
    const auto even = render({100, 0, 0.01f, 0.05f, 2.0f, 2.0f, 8}, burst);
    // Only index 5 differs from `even`, so the 9 kHz burst's extra loss comes from that decay time
    // alone.
    const auto dark = render({100, 0, 0.01f, 0.05f, 2.0f, 0.2f, 8}, burst);
    EXPECT_LT(energyDb(dark, 0.6, 0.8), energyDb(even, 0.6, 0.8) - 20);
}

TEST(ReverbDSP, MixZeroIsTheInputAndRendersRepeat) {
    const auto x = sine(330, 8192);
    EXPECT_EQ(render({0, 0, 0.008f, 0.05f, 1, 0.5f, 1}, x), x);
    // Two separate instances must agree exactly, so nothing in the render may vary from run to
    // run.
    EXPECT_EQ(render({50, 3, 0.008f, 0.05f, 1, 0.5f, 40}, x), render({50, 3, 0.008f, 0.05f, 1, 0.5f, 40}, x));
}

TEST(AVAudioUnitReverb, PresetsSetTheRoomAndLeaveTheMix) {
    AVAudioUnitReverb reverb;
    EXPECT_FLOAT_EQ(reverb.wetDryMix(), 100.0f);
    // Moved off its initial 100 first, so a preset that touched the mix would show.
    reverb.setWetDryMix(30.0f);
    reverb.loadFactoryPreset(AVAudioUnitReverbPreset::cathedral);
    EXPECT_FLOAT_EQ(reverb.wetDryMix(), 30.0f);
    AudioUnitParameterValue decay = 0;
    AudioUnitGetParameter(reverb.audioUnit(), 4, kAudioUnitScope_Global, 0, &decay);
    EXPECT_FLOAT_EQ(decay, 5.0f);
    reverb.loadFactoryPreset(static_cast<AVAudioUnitReverbPreset>(99)); // unknown: nothing changes
    AudioUnitGetParameter(reverb.audioUnit(), 4, kAudioUnitScope_Global, 0, &decay);
    EXPECT_FLOAT_EQ(decay, 5.0f);
    reverb.setWetDryMix(120.0f);
    EXPECT_FLOAT_EQ(reverb.wetDryMix(), 100.0f);
}

} // namespace
