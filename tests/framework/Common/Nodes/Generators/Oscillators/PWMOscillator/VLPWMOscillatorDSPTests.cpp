/*
 * Drives the pulse kernel directly, with no unit or node, and judges it by its samples. Helpers
 * create a bare kernel or a started one; the tests set parameters, render through gentest::Render
 * and measure level, pitch or equality. The last argument of setParameter chooses between taking a
 * value at once (true) and gliding to it over the ramp duration (false). A kernel is silent until
 * start, and init stops it again, so start has to follow init.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using P = VLPWMOscillatorParameters;

// The factory returns a raw pointer, and the unique_ptr takes ownership of it here. Two channels
// at 44100 Hz are the defaults that the frame counts below rely on.
std::unique_ptr<VLDSPBase> makePulse(int channels = 2, double rate = 44100.0) {
    return std::unique_ptr<VLDSPBase>(createPWMOscillatorDSP(channels, rate));
}

// A kernel as its unit leaves it: pulse width 0.5, started.
std::unique_ptr<VLDSPBase> makeSquare(int channels = 1) {
    auto kernel = makePulse(channels);
    kernel->setParameter(P::pulseWidth, 0.5f, true);
    kernel->start();
    return kernel;
}

TEST(VLPWMOscillatorDSP, PassesTheSharedKernelChecks) {
    // Sounding, with a pulse width and detuning of its own.
    testkit::runKernelChecks(gentest::generatorOptions("pulse", createPWMOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::frequency, 1234.0f, true);
        k.setParameter(P::pulseWidth, 0.3f, true);
        k.setParameter(P::detuningMultiplier, 1.05f, true);
        k.start();
    }));
    // At 0 Hz the pulse holds its high level, so an amplitude step shows the glide.
    auto steady = gentest::generatorOptions("pulse at rest", createPWMOscillatorDSP, [](VLDSPBase& k) {
        k.setParameter(P::frequency, 0.0f, true);
        k.setParameter(P::rampDuration, 0.05f, false); // 2205 frames
        k.start();
    }, 1);
    // The glide climbs 0.8 in 2205 frames. The bound allows eight frames' worth of it between
    // samples: 0.8 * 8 / 2205 + 0.00001, about 0.0029, while an unsmoothed jump of 0.8 fails.
    steady.step = testkit::ParameterStep{P::amplitude, 0.2f, 1.0f, 2205, 0.8f * 8.0f / 2205.0f + 1e-5f, 0};
    testkit::runKernelChecks(steady);
}

TEST(VLPWMOscillatorDSP, StartsWithItsConstructionValuesAndClampsNothing) {
    auto kernel = makePulse();
    // In address order: frequency, amplitude, pulse width, detuning offset, detuning multiplier.
    // The kernel comes from makePulse, so the width 0.5 is its own initial value and not one set
    // by a helper.
    const float expected[] = {440.0f, 1.0f, 0.5f, 0.0f, 1.0f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(kernel->getParameter(a), expected[a]) << a;
    EXPECT_FLOAT_EQ(kernel->getParameter(P::rampDuration), 10000.0f / 44100.0f);
    kernel->setParameter(P::frequency, 30000.0f, true);
    kernel->setParameter(P::pulseWidth, 1.5f, true);
    EXPECT_EQ(kernel->getParameter(P::frequency), 30000.0f);
    EXPECT_EQ(kernel->getParameter(P::pulseWidth), 1.5f);
    kernel->setParameter(P::rampDuration, 0.02f, false);
    EXPECT_FLOAT_EQ(kernel->getParameter(P::rampDuration), 0.02f);
    // An address without a parameter reads as 0.
    EXPECT_EQ(kernel->getParameter(99), 0.0f);
}

TEST(VLPWMOscillatorDSP, IsSilentUntilStartedAndStopsAgainAtEveryInit) {
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto kernel = makePulse(channels);
        EXPECT_FALSE(kernel->isPlaying());
        EXPECT_TRUE(kernel->isSetUp());
        gentest::Render silent(*kernel, channels);
        silent.frames(512);
        for (int c = 0; c < channels; ++c)
            for (float x : silent.channel(c)) ASSERT_EQ(x, 0.0f);
        kernel->start();
        gentest::Render sounding(*kernel, channels);
        sounding.frames(512);
        EXPECT_TRUE(gentest::channelsAgree(sounding, channels));
        EXPECT_NE(sounding.channel(0)[300], 0.0f);
        // A new init, here with another sample rate, drops the playing state.
        kernel->init(channels, 48000.0);
        EXPECT_FALSE(kernel->isPlaying());
    }
}

TEST(VLPWMOscillatorDSP, NoSampleExceedsTheAmplitudeSetFromItsDefaultsOn) {
    // As its unit leaves it (the pulse width set to 0.5 through the ramp), then at other
    // amplitudes, widths and notes.
    auto fresh = makePulse(1);
    // The width already is 0.5, but it is sent through the ramp, so a glide between equal values
    // must not push the level over 1 either.
    fresh->setParameter(P::pulseWidth, 0.5f, false);
    fresh->start();
    gentest::Render defaults(*fresh, 1);
    defaults.frames(22050);
    EXPECT_LE(soundmeasure::peak(defaults.channel(0)), 1.0f);
    struct Case { float frequency, width, amplitude; };
    // The cases reach for the extremes. At 440 Hz a width of 0.02 is about 2 of 100 frames, at 110
    // Hz a width of 0.97 leaves about 12 of 401 frames for the other level, and at 13000 Hz a
    // whole period is only 3.4 frames.
    for (const Case c : {Case{440, 0.02f, 1}, Case{110, 0.97f, 0.5f}, Case{2637, 0.3f, 3}, Case{13000, 0.33f, 1},
                         Case{60, 0.5f, 10}}) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, width " + std::to_string(c.width));
        auto kernel = makeSquare();
        kernel->setParameter(P::frequency, c.frequency, true);
        kernel->setParameter(P::pulseWidth, c.width, true);
        kernel->setParameter(P::amplitude, c.amplitude, true);
        gentest::Render render(*kernel, 1);
        render.frames(22050);
        // The upper bound has no tolerance: any overshoot at the edges fails. The lower one keeps
        // a too quiet pulse from passing; for amplitude 3 the peak must lie from 2.7 to 3.
        EXPECT_LE(soundmeasure::peak(render.channel(0)), c.amplitude);
        EXPECT_GE(soundmeasure::peak(render.channel(0)), 0.9 * c.amplitude);
    }
}

TEST(VLPWMOscillatorDSP, SoundsAtFrequencyTimesMultiplierPlusOffset) {
    struct Case { float frequency, multiplier, offset; double expected; };
    // The multiplier applies before the offset: 440 * 1.11 - 10 = 478.4. Adding the offset first
    // would give 430 * 1.11 = 477.3, which misses the tolerance of about 0.1 Hz.
    const Case cases[] = {{440.0f, 1.0f, 0.0f, 440.0}, {440.0f, 1.11f, -10.0f, 478.4},
                          {1000.0f, 0.9f, 5.0f, 905.0}, {55.0f, 1.0f, 100.0f, 155.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto kernel = makeSquare();
        kernel->setParameter(P::frequency, c.frequency, true);
        kernel->setParameter(P::detuningMultiplier, c.multiplier, true);
        kernel->setParameter(P::detuningOffset, c.offset, true);
        gentest::Render render(*kernel, 1);
        render.frames(44100);
        EXPECT_NEAR(gentest::crossingFrequency(render.channel(0), 44100.0, 100, 44100), c.expected,
                    c.expected * 2e-4);
    }
}

TEST(VLPWMOscillatorDSP, ARampedFrequencyChangeGlidesOverTheRampAndAnImmediateOneSoundsAtOnce) {
    auto kernel = makeSquare();
    // The ramp duration is still the initial 10000 frames, so the pitch rises by 0.044 Hz a frame.
    kernel->setParameter(P::frequency, 880.0f, false);
    gentest::Render render(*kernel, 1);
    render.frames(10000 + 8820);
    const auto& out = render.channel(0);
    // Over 10000 frames the frequency moves from 440 to 880: near 550 in the first quarter,
    // near 770 in the last, 880 after.
    EXPECT_NEAR(gentest::crossingFrequency(out, 44100.0, 1500, 3500), 550.0, 15.0);
    // The window is centred on frame 7500, three quarters through the glide: 440 + 0.75 * 440 =
    // 770.
    EXPECT_NEAR(gentest::crossingFrequency(out, 44100.0, 6500, 8500), 770.0, 15.0);
    EXPECT_NEAR(gentest::crossingFrequency(out, 44100.0, 10008, out.size()), 880.0, 0.5);
    EXPECT_EQ(kernel->getParameter(P::frequency), 880.0f);

    kernel->setParameter(P::frequency, 220.0f, true);
    // Creating another Render leaves the kernel running with its state; the first Render's samples
    // stay apart.
    gentest::Render after(*kernel, 1);
    after.frames(4410);
    // The window opens at frame 8, so a glide down from 880 would spoil the measured 220 Hz.
    EXPECT_NEAR(gentest::crossingFrequency(after.channel(0), 44100.0, 8, 4410), 220.0, 0.5);
}

TEST(VLPWMOscillatorDSP, RampsStepAtTheirTimeWhenEventsSplitACycle) {
    // A MIDI event at frame 100 cuts each cycle in two stretches; a gliding kernel renders the
    // same samples as without the cut.
    auto render = [](bool split) {
        auto kernel = makePulse(1);
        kernel->start();
        // 0.01 s is 441 frames. Of the cuts at frames 100, 356, 612 and 868, the first two fall
        // inside the glide and the others after it.
        kernel->setParameter(P::rampDuration, 0.01f, false);
        kernel->setParameter(P::frequency, 2000.0f, false);
        kernel->setParameter(P::pulseWidth, 0.9f, false);
        gentest::Render r(*kernel, 1);
        for (int cycle = 0; cycle < 4; ++cycle) {
            AURenderEvent event;
            event.MIDI = AUMIDIEvent{};
            // Event times are absolute, so the offset of 100 is added to the render's current time
            // in each cycle.
            event.MIDI.eventSampleTime = r.time() + 100;
            event.MIDI.length = 3;
            event.MIDI.data[0] = 0x90;
            r.frames(256, 256, split ? &event : nullptr);
        }
        return r.channel(0);
    };
    // Exact equality, with no tolerance: a ramp that lost or repeated a step at the cut would
    // shift every later sample of the pulse. It also shows that the note-on message itself does
    // not change the sound.
    EXPECT_EQ(render(true), render(false));
}

TEST(VLPWMOscillatorDSP, StoppedKernelKeepsSteppingItsRamps) {
    auto kernel = makeSquare();
    kernel->stop();
    kernel->setParameter(P::rampDuration, 0.001f, false); // 44 frames
    kernel->setParameter(P::amplitude, 0.25f, false);
    gentest::Render stopped(*kernel, 1);
    // 256 frames are far more than the 44 the glide takes.
    stopped.frames(256);
    kernel->start();
    gentest::Render sounding(*kernel, 1);
    sounding.frames(64);
    // The glide ended while stopped: the first sounding frame has a quarter of the level of a
    // fresh square's at amplitude 1.
    auto reference = makeSquare();
    gentest::Render full(*reference, 1);
    full.frames(64);
    EXPECT_NEAR(std::fabs(sounding.channel(0)[0]), 0.25f * std::fabs(full.channel(0)[0]), 1e-6f);
}

} // namespace
