/*
 * Renders the drip, metal bar, plucked string and vocal tract kernels without a graph and measures
 * whether their output stays finite, how loud it is, its pitch and its decay. The vocal tract is
 * silent until started, while the other three need a trigger. Most tests set parameters on a fresh
 * kernel and read one channel through the play helper. The voice helper packs this up for the
 * vocal tract, and firstFormant uses it to find a resonance from breath noise.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBarDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractDSP.hpp"
#include "PhysicalModelTesting.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Factory = VLDSPBase* (*)(int, double);

std::unique_ptr<VLDSPBase> make(Factory factory, int channels = 1, double rate = 44100.0) {
    return std::unique_ptr<VLDSPBase>(factory(channels, rate));
}

// Renders channel 0 for kernels made with one channel. A new Render on each call means that the
// returned samples start at index 0, while the kernel itself carries on from where the previous
// call left it.
std::vector<float> play(VLDSPBase& kernel, std::uint32_t frames, std::uint32_t block = 256) {
    gentest::Render render(kernel, 1);
    render.frames(frames, block);
    return render.channel(0);
}

TEST(VLModelDSP, EveryModelPassesTheSharedKernelChecks) {
    testkit::runKernelChecks(gentest::generatorOptions("vocal tract", createVocalTractDSP, [](VLDSPBase& k) {
        k.setParameter(VLVocalTractParameters::frequency, 180.0f, true);
        k.setParameter(VLVocalTractParameters::nasality, 0.4f, true);
        // This kernel is created stopped and needs no trigger, so starting it belongs to the
        // configuration and the plain checks are used.
        k.start();
    }));
    struct Case { const char* name; Factory factory; };
    const Case triggered[] = {{"drip", createDripDSP}, {"metal bar", createMetalBarDSP}, {"plucked string", createPluckedStringDSP}};
    for (const Case& c : triggered) {
        SCOPED_TRACE(c.name);
        // The configuration is empty, so these three are checked at their construction values.
        pmtest::runTriggeredKernelChecks(gentest::generatorOptions(c.name, c.factory, [](VLDSPBase&) {}),
                                         [](VLDSPBase& k) { k.trigger(); });
    }
}

TEST(VLModelDSP, EachModelKeepsFiniteAtEveryRateAndEndCondition) {
    for (double rate : {22050.0, 48000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        // Runs the nine pairs of end conditions, since a pair can become unstable, or stay mute,
        // even where its two conditions work in other pairs.
        for (float left : {1.0f, 2.0f, 3.0f})
            for (float right : {1.0f, 2.0f, 3.0f}) {
                auto bar = make(createMetalBarDSP, 1, rate);
                bar->setParameter(VLMetalBarParameters::leftBoundaryCondition, left, true);
                bar->setParameter(VLMetalBarParameters::rightBoundaryCondition, right, true);
                bar->setParameter(VLMetalBarParameters::strikeVelocity, 1000.0f, true);
                bar->trigger();
                const auto out = play(*bar, 20000);
                for (float x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 100.0f) << left << " " << right;
                EXPECT_GT(pmtest::peak(out, 0, out.size()), 1e-4f) << left << " " << right;
            }
        for (Factory factory : {createDripDSP, createPluckedStringDSP, createVocalTractDSP}) {
            auto kernel = make(factory, 1, rate);
            // Both calls are made so that one loop serves the vocal tract, which has to be
            // started, and the other two, which have to be triggered.
            kernel->start();
            kernel->trigger();
            for (float x : play(*kernel, 20000)) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 10.0f);
        }
    }
}

TEST(VLVocalTractDSP, IsSilentUntilStartedAndVoicesAtItsGlottalFrequency) {
    for (float hertz : {110.0f, 160.0f, 240.0f}) {
        SCOPED_TRACE(hertz);
        auto tract = make(createVocalTractDSP, 2);
        EXPECT_FALSE(tract->isPlaying());
        gentest::Render render(*tract, 2);
        render.frames(1024);
        EXPECT_EQ(pmtest::peak(render.channel(0), 0, 1024), 0.0f);
        tract->setParameter(VLVocalTractParameters::frequency, hertz, true);
        // Full tenseness gives the most periodic voice, so breath noise does not blur the pitch
        // measurement.
        tract->setParameter(VLVocalTractParameters::tenseness, 1.0f, true);
        tract->start();
        render.frames(16384);
        EXPECT_TRUE(gentest::channelsAgree(render, 2));
        // The buffer includes the 1024 silent frames, so this window opens 7168 frames after the
        // start.
        EXPECT_GT(pmtest::rms(render.channel(0), 8192, 16384), 1e-3);
        EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 44100.0, 8192, 4096, 60.0, 1000.0), hertz,
                    hertz * 0.01);
    }
}

// A vocal tract at the given settings, started and rendered for `frames` frames.
std::vector<float> voice(float hertz, float position, float diameter, float tenseness, float nasality,
                         std::uint32_t frames = 16384) {
    auto tract = make(createVocalTractDSP);
    tract->setParameter(VLVocalTractParameters::frequency, hertz, true);
    tract->setParameter(VLVocalTractParameters::tonguePosition, position, true);
    tract->setParameter(VLVocalTractParameters::tongueDiameter, diameter, true);
    tract->setParameter(VLVocalTractParameters::tenseness, tenseness, true);
    tract->setParameter(VLVocalTractParameters::nasality, nasality, true);
    // Parameters come first and the start last, so the first sounding frame already has the
    // requested settings. A new tract for each call keeps one setting's waves out of the next.
    tract->start();
    return play(*tract, frames);
}

TEST(VLVocalTractDSP, StaysFiniteAndBoundedOverItsDeclaredRangesAndBelowFullScaleAtItsDefaults) {
    const auto neutral = voice(160.0f, 0.5f, 1.0f, 0.6f, 0.0f, 44100);
    EXPECT_EQ(soundmeasure::nonFiniteCount(neutral), 0u);
    EXPECT_LE(soundmeasure::peak(neutral), 1.0);
    // Skips the first 4410 frames, 0.1 s, so the onset does not count towards the level.
    EXPECT_GT(pmtest::rms(neutral, 4410, neutral.size()), 0.01) << "the defaults are heard";
    // Each parameter alone away from the defaults stays below full scale: all breath, and
    // glottal frequencies up to the top of the range, whose steep pulses the lips radiate
    // loudest.
    struct Alone { float hertz, position, diameter, tenseness, nasality; };
    const Alone alone[] = {{160.0f, 0.5f, 1.0f, 0.0f, 0.0f}, {160.0f, 0.5f, 1.0f, 1.0f, 0.0f},
                           {1000.0f, 0.5f, 1.0f, 0.6f, 0.0f}, {2000.0f, 0.5f, 1.0f, 0.6f, 0.0f},
                           {5000.0f, 0.5f, 1.0f, 0.6f, 0.0f}, {11025.0f, 0.5f, 1.0f, 0.6f, 0.0f},
                           {16537.0f, 0.5f, 1.0f, 0.6f, 0.0f}, {22050.0f, 0.5f, 1.0f, 0.0f, 0.0f},
                           {160.0f, 0.0f, 1.0f, 0.6f, 0.0f}, {160.0f, 0.5f, 0.0f, 0.6f, 0.0f},
                           {160.0f, 0.5f, 1.0f, 0.6f, 1.0f}};
    // Rendering a full second at each setting gives slowly growing resonances time to show. These
    // single changes have to stay within 1.0, while the combinations below are allowed 2.0.
    for (const Alone& a : alone) {
        const auto out = voice(a.hertz, a.position, a.diameter, a.tenseness, a.nasality, 44100);
        EXPECT_LE(soundmeasure::peak(out), 1.0) << a.hertz << " Hz, position " << a.position << ", diameter "
                                                << a.diameter << ", tenseness " << a.tenseness << ", nasality "
                                                << a.nasality;
    }
    // Each parameter at its edges and middle, with the tongue closing down in finer steps,
    // where a constriction throws most of every wave back.
    for (float hertz : {0.0f, 80.0f, 160.0f, 1000.0f, 5000.0f, 11025.0f, 22050.0f})
        for (float position : {0.0f, 0.5f, 1.0f})
            for (float diameter : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.7f, 1.0f})
                for (float tenseness : {0.0f, 0.6f, 1.0f})
                    for (float nasality : {0.0f, 1.0f}) {
                        const auto out = voice(hertz, position, diameter, tenseness, nasality, 22050);
                        ASSERT_EQ(soundmeasure::nonFiniteCount(out), 0u)
                            << hertz << " Hz, position " << position << ", diameter " << diameter << ", tenseness "
                            << tenseness << ", nasality " << nasality;
                        ASSERT_LE(soundmeasure::peak(out), 2.0)
                            << hertz << " Hz, position " << position << ", diameter " << diameter << ", tenseness "
                            << tenseness << ", nasality " << nasality;
                    }
}

// The first resonance of the tract as breath alone excites it: the strongest band of the
// averaged spectrum between 150 and 1200 Hz.
double firstFormant(float position, float diameter) {
    // Frequency and tenseness are both 0, which leaves breath noise as the excitation. The length
    // gives 15 half-overlapping segments of 8192 samples after 4096 frames of settling, and
    // averaging them steadies the noisy spectrum.
    const auto out = voice(0.0f, position, diameter, 0.0f, 0.0f, 8 * 8192 + 4096);
    constexpr std::size_t n = 8192;
    auto fft = platform::FFT::create(n);
    std::vector<double> power(n / 2 + 1, 0.0);
    std::vector<float> segment(n);
    std::vector<platform::FFT::Complex> bins(n / 2 + 1);
    for (std::size_t from = 4096; from + n <= out.size(); from += n / 2) {
        // The Hann window fades both ends of the segment, which keeps strong bins from leaking
        // into distant ones.
        for (std::size_t i = 0; i < n; ++i)
            segment[i] = static_cast<float>((0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n)) * out[from + i]);
        fft->forwardReal(segment, bins);
        // Adds squared magnitudes, so segments with different phases do not cancel. The sum is not
        // divided by the number of segments because just the position of the maximum is used.
        for (std::size_t k = 0; k < bins.size(); ++k) power[k] += std::norm(bins[k]);
    }
    // One bin is 44100 / 8192, about 5.38 Hz.
    const double bin = 44100.0 / n;
    // Smoothed over 50 Hz, so that the noise's own ripple does not pick the band.
    const auto half = static_cast<std::size_t>(25.0 / bin);
    double best = 0.0, bestHz = 0.0;
    // The scan runs from bin 27 to bin 222. Its lowest index is 27 - 4 = 23, so the unsigned
    // subtraction cannot wrap below zero.
    for (auto k = static_cast<std::size_t>(150.0 / bin); k <= static_cast<std::size_t>(1200.0 / bin); ++k) {
        double sum = 0.0;
        for (std::size_t j = k - half; j <= k + half; ++j) sum += power[j];
        // The comma joins both assignments under the one condition, so the level and its frequency
        // change together. On a tie the lower band stays.
        if (sum > best) best = sum, bestHz = static_cast<double>(k) * bin;
    }
    return bestHz;
}

TEST(VLVocalTractDSP, TheTonguesPlaceMovesTheFirstFormantAsAConstrictedTubeDoes) {
    // An open tract is a tube closed at the glottis and open at the lips, one section a sample
    // long each way: its first resonance is a quarter wave, 44100 / (4 x 22) Hz.
    const double open = firstFormant(0.5f, 1.0f);
    // The expected resonance is about 501 Hz, with 15 % or 75 Hz allowed on either side.
    EXPECT_NEAR(open, 44100.0 / 88.0, 0.15 * 44100.0 / 88.0);
    // Narrowing the tube near the glottis, where the first mode's pressure is high, raises it;
    // narrowing it towards the lips, where its flow is high, lowers it.
    EXPECT_GT(firstFormant(0.0f, 0.2f), 1.15 * open);
    // The shifts are compared with the measured open tract, not the formula, so a general offset
    // of the model cancels out. Dividing by 1.15 asks for the same musical interval downwards as
    // the line above asks upwards.
    EXPECT_LT(firstFormant(1.0f, 0.2f), open / 1.15);
}

TEST(VLVocalTractDSP, TensenessTradesBreathForAPeriodicVoice) {
    // Breath has no period: the autocorrelation at the voice's period drops.
    auto periodicity = [](const std::vector<float>& x) {
        // The period is 275.6 samples, rounded to 276. The highest index read is 12287 + 276 =
        // 12563, which fits in the 16384 frames that voice renders by default.
        const std::size_t lag = 276; // 44100 / 160
        double s = 0, e0 = 0, e1 = 0;
        for (std::size_t i = 8192; i < 12288; ++i) {
            s += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        // Dividing by both windows' energies bounds the result to -1 to 1 and makes it independent
        // of loudness: a perfectly repeating signal gives 1 and noise comes close to 0.
        return s / std::sqrt(e0 * e1);
    };
    EXPECT_GT(periodicity(voice(160.0f, 0.5f, 1.0f, 1.0f, 0.0f)), 0.95);
    EXPECT_LT(periodicity(voice(160.0f, 0.5f, 1.0f, 0.0f, 0.0f)), 0.5);
}

TEST(VLDripDSP, TwoTriggersBeforeACycleGiveOneExcitationAndClampsItsValues) {
    auto once = make(createDripDSP);
    auto twice = make(createDripDSP);
    once->trigger();
    twice->trigger();
    twice->trigger();
    const auto a = play(*once, 8192), b = play(*twice, 8192);
    // Exact equality shows that the second trigger neither restarted nor strengthened the
    // excitation. It also requires two fresh kernels to produce the same samples.
    EXPECT_EQ(a, b);
    EXPECT_GT(pmtest::peak(a, 0, 8192), 1e-3f);
    EXPECT_EQ(pmtest::peak(a, 0, 8192) > 0.0f, true);
    struct Case { AUParameterAddress address; float given, held; };
    // Each given value lies outside its range and must be held at the nearer limit.
    const Case cases[] = {{VLDripParameters::intensity, 200.0f, 100.0f}, {VLDripParameters::dampingFactor, 3.0f, 2.0f},
                          {VLDripParameters::amplitude, -1.0f, 0.0f},
                          {VLDripParameters::mainResonantFrequency, 30000.0f, 22000.0f}};
    for (const Case& c : cases) {
        once->setParameter(c.address, c.given, true);
        EXPECT_EQ(once->getParameter(c.address), c.held) << c.address;
    }
}

TEST(VLDripDSP, SoundsOnlyAfterATriggerAndAgainAfterStopAndStart) {
    auto drip = make(createDripDSP);
    EXPECT_TRUE(drip->isPlaying());
    EXPECT_EQ(pmtest::peak(play(*drip, 4096), 0, 4096), 0.0f);
    drip->stop();
    // Given while stopped: the next render must still be zeros, and the trigger has to survive it.
    drip->trigger();
    EXPECT_EQ(pmtest::peak(play(*drip, 4096), 0, 4096), 0.0f);
    drip->start();
    const auto out = play(*drip, 44100);
    EXPECT_GT(pmtest::peak(out, 0, 2048), 1e-3f) << "the trigger given while stopped sounds at the first computed frame";
    // The last 4100 frames must be at least 20 dB below the first 4096.
    EXPECT_LT(pmtest::rms(out, 40000, 44100), pmtest::rms(out, 0, 4096) * 0.1) << "and fades";
}

TEST(VLMetalBarDSP, ATriggerStrikesOnOneFrameAndTheBarFallsThirtyDecibelsInTheDecayTime) {
    auto bar = make(createMetalBarDSP);
    bar->setParameter(VLMetalBarParameters::decayDuration, 1.0f, true);
    bar->setParameter(VLMetalBarParameters::scanSpeed, 0.0f, true);
    bar->trigger();
    const auto out = play(*bar, 3 * 44100, 4096);
    // The two windows have equal length and lie 44100 frames apart, exactly the decay time of 1 s.
    // Starting at frame 4410 leaves out the strike itself.
    const double start = pmtest::rms(out, 4410, 8820), later = pmtest::rms(out, 4410 + 44100, 8820 + 44100);
    EXPECT_GT(start, 1e-3);
    // A fall of 30 dB is a ratio of about 0.032; the tolerance accepts ratios from about 0.018 to
    // 0.056.
    EXPECT_NEAR(20.0 * std::log10(later / start), -30.0, 5.0);
    // A second strike adds energy again; with no strike it keeps falling.
    EXPECT_LT(pmtest::rms(out, 2 * 44100, 3 * 44100), later);
    bar->trigger();
    // Continues on the same bar, three seconds after the first strike, so the new strike is
    // compared with what was left of the old one.
    const auto again = play(*bar, 8820);
    EXPECT_GT(pmtest::rms(again, 0, 8820), pmtest::rms(out, 3 * 44100 - 8820, 3 * 44100) * 10.0);
    // End conditions run from 1 to 3, so 0 is raised to 1 and 5 is lowered to 3.
    bar->setParameter(VLMetalBarParameters::leftBoundaryCondition, 0.0f, true);
    bar->setParameter(VLMetalBarParameters::rightBoundaryCondition, 5.0f, true);
    EXPECT_EQ(bar->getParameter(VLMetalBarParameters::leftBoundaryCondition), 1.0f);
    EXPECT_EQ(bar->getParameter(VLMetalBarParameters::rightBoundaryCondition), 3.0f);
}

TEST(VLPluckedStringDSP, SoundsAtItsFrequencyDoublingThoseBelowTheLowest) {
    struct Case { float frequency; double expected; };
    // A frequency that is too low is doubled until it is playable: 55 becomes 110 in one step, and
    // 40 goes through 80 to 160. 110 itself is kept, so the lowest playable frequency lies above
    // 80 and no higher than 110.
    const Case cases[] = {{220.0f, 220.0}, {440.0f, 440.0}, {330.0f, 330.0}, {110.0f, 110.0}, {55.0f, 110.0}, {40.0f, 160.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        auto string = make(createPluckedStringDSP);
        string->setParameter(VLPluckedStringParameters::frequency, c.frequency, true);
        string->trigger();
        const auto out = play(*string, 16384);
        // 0.3 % is about 5 cents, or 0.66 Hz at 220 Hz.
        EXPECT_NEAR(pmtest::autocorrelationPitch(out, 44100.0, 2048, 8192, 60.0, 2000.0), c.expected, c.expected * 0.003);
    }
}

TEST(VLPluckedStringDSP, TriggerWithValuesPlucksAtOnceWithoutAGlideAndTheStringDecays) {
    auto string = make(createPluckedStringDSP);
    string->triggerFrequencyAmplitude(220.0f, 0.8f);
    const auto out = play(*string, 44100 * 2);
    EXPECT_EQ(string->getParameter(VLPluckedStringParameters::frequency), 220.0f);
    EXPECT_EQ(string->getParameter(VLPluckedStringParameters::amplitude), 0.8f);
    // The window opens at frame 0, so a glide from the kernel's previous frequency would pull the
    // measured pitch away from 220 Hz.
    EXPECT_NEAR(pmtest::autocorrelationPitch(out, 44100.0, 0, 4096, 60.0, 2000.0), 220.0, 0.7);
    EXPECT_GT(pmtest::peak(out, 0, 512), 0.1f);
    EXPECT_LT(pmtest::rms(out, 80000, 88200), pmtest::rms(out, 0, 8192) * 0.3);
    // The temporary kernel lives until the end of the full expression, so it is still there while
    // play renders it.
    EXPECT_EQ(pmtest::peak(play(*make(createPluckedStringDSP), 4096), 0, 4096), 0.0f) << "silent until plucked";
}

} // namespace
