/*
 * Tests the four-course mandolin, first as a bare kernel inside an adapter and then as a unit and
 * node in a graph. Calls on the kernel act at once while it is not live and are queued for the
 * next render cycle while it is. Once the unit is set up, changes through the parameter tree glide
 * to their target instead. The kernel holds detune to 0 to 10 and body size to 0 to 3, tighter
 * limits than the tree publishes, and stays silent until a course is plucked.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolin.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "PhysicalModelTesting.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kernel = VLMandolinDSPKernel;
using MandolinGraph = gentest::GeneratorGraph;

// Describes the mandolin to the shared kernel checks. It takes no input, and silence in does not
// mean silence out, because a plucked string sounds by itself. The configured detune, body size
// and course 1 frequency differ from the starting values 1, 1 and 220 Hz, so settings that got
// lost would show.
testkit::KernelKitOptions mandolinOptions() {
    testkit::FirstGenerationHooks<Kernel> hooks;
    hooks.rampFrames = 441;
    auto options = testkit::firstGenerationOptions<Kernel>("mandolin", hooks);
    options.hasInput = false;
    options.silenceGivesSilence = false;
    options.configure = [](VLDSPBase& k) {
        Kernel& mandolin = testkit::firstGenerationKernel<Kernel>(k);
        mandolin.setDetune(1.5f);
        mandolin.setBodySize(0.7f);
        mandolin.setFrequency(330.0f, 1);
    };
    return options;
}

// A kernel in the kit's adapter, initialised at 44100 Hz and reset as its unit leaves it.
std::unique_ptr<VLDSPBase> makeMandolin(int channels = 2) {
    auto adapter = mandolinOptions().make(channels, 44100.0);
    adapter->reset();
    return adapter;
}
// The reference points at the kernel held by the adapter, so the adapter has to outlive it.
Kernel& kernelOf(std::unique_ptr<VLDSPBase>& adapter) { return testkit::firstGenerationKernel<Kernel>(*adapter); }

TEST(VLMandolinDSPKernel, PassesTheSharedKernelChecksThroughTheFirstGenerationAdapter) {
    pmtest::runTriggeredKernelChecks(mandolinOptions(), [](VLDSPBase& k) {
        Kernel& mandolin = testkit::firstGenerationKernel<Kernel>(k);
        // Two courses are plucked so that the checks run on a sum of strings.
        mandolin.pluck(0, 0.4f, 127);
        mandolin.pluck(1, 0.3f, 90);
    });
}

TEST(VLMandolinDSPKernel, IsSilentUntilAPluckThenSumsItsCoursesInEveryChannel) {
    auto mandolin = makeMandolin(2);
    Kernel& kernel = kernelOf(mandolin);
    gentest::Render render(*mandolin, 2);
    render.frames(2048);
    EXPECT_EQ(pmtest::peak(render.channel(0), 0, 2048), 0.0f);
    EXPECT_FALSE(kernel.started());
    kernel.setFrequency(440.0f, 0);
    kernel.pluck(0, 0.4f, 127);
    render.frames(8192);
    // The first 2048 frames were silent, so this span is the first 4096 frames of the pluck.
    const double one = pmtest::rms(render.channel(0), 2048, 6144);
    EXPECT_GT(one, 1e-3);
    // STK's string loop sounds about 1 % flat.
    EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 44100.0, 4096, 4096), 440.0, 6.5);
    kernel.setFrequency(440.0f, 2);
    kernel.pluck(0, 0.4f, 127);
    kernel.pluck(2, 0.4f, 127);
    render.frames(8192);
    // Frame 10240 is where the second pair of plucks begins, so the same stretch of a note is
    // compared with the earlier one. Two equal unrelated signals add to about 1.41 times the RMS
    // level and two identical ones to twice it.
    EXPECT_GT(pmtest::rms(render.channel(0), 10240, 14336), one * 1.4) << "course 2 adds to course 0";
    EXPECT_TRUE(gentest::channelsAgree(render, 2));
}

TEST(VLMandolinDSPKernel, EveryCourseSoundsWithinFiveCentsOfItsNoteFrom40To90) {
    // The note's frequency as the node frets it; the pitch from the spectrum's peak near it and,
    // as a pitch class, from aubio's tracker over the whole note (which may hear a pluck's
    // strong second harmonic as the note).
    for (double rate : {44100.0, 96000.0})
        for (int note : {40, 45, 50, 55, 60, 64, 69, 74, 81, 86, 90}) {
            SCOPED_TRACE(std::to_string(note) + " at " + std::to_string(rate));
            // Equal temperament from note 69 at 440 Hz: note 81 gives 880 Hz and note 60 about
            // 261.63 Hz.
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            // The remainder spreads the notes over the courses: 40, 45, 50 and 55 land on 0, 1, 2
            // and 3.
            const int course = note % 4;
            // Built from the options because makeMandolin fixes the rate at 44100 Hz; the reset it
            // would have done follows here.
            auto mandolin = mandolinOptions().make(1, rate);
            mandolin->reset();
            Kernel& kernel = kernelOf(mandolin);
            kernel.setFrequency(static_cast<float>(hz), course);
            kernel.pluck(course, 0.4f, 127);
            gentest::Render render(*mandolin, 1);
            render.frames(static_cast<std::uint32_t>(rate));
            const auto& out = render.channel(0);
            const auto from = static_cast<std::size_t>(0.05 * rate);
            const soundmeasure::Spectrum spectrum(out, rate, from, static_cast<std::size_t>(0.5 * rate));
            const double semitone = std::exp2(1.0 / 12.0);
            // The peak is sought within a semitone of the note, which keeps a strong second
            // harmonic, twelve semitones up, out of the search.
            EXPECT_NEAR(soundmeasure::cents(spectrum.peakHz(hz / semitone, hz * semitone), hz), 0.0, 5.0);
            if (rate == 44100.0) {
                const double heard = soundmeasure::cents(soundmeasure::aubioPitchHz(out, rate, 0.05), hz);
                // Removes whole octaves from the distance. A tracker that hears the second
                // harmonic 3 cents sharp gives 1203, and 1203 - 1200 leaves 3, which passes.
                EXPECT_NEAR(heard - 1200.0 * std::round(heard / 1200.0), 0.0, 5.0) << heard;
            }
        }
}

TEST(VLMandolinDSPKernel, ClampsItsSettingsIgnoresNonFiniteOnesAndNeverRendersANonFiniteValue) {
    struct Case { const char* name; float detune, bodySize, expectedDetune, expectedBodySize; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Values beyond a limit land on that limit, while NaN and infinity leave the starting value of
    // 1 in place. A body size of 0 is within the range, so it reaches the render as it is and must
    // still give finite samples.
    const Case cases[] = {
        {"above", 12.0f, 5.0f, 10.0f, 3.0f},   {"below", -1.0f, -1.0f, 0.0f, 0.0f},
        {"body size 0", 1.0f, 0.0f, 1.0f, 0.0f}, {"not finite", nan, inf, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mandolin = makeMandolin(1);
        Kernel& kernel = kernelOf(mandolin);
        kernel.setDetune(c.detune);
        kernel.setBodySize(c.bodySize);
        // Sends the same detune by its parameter address, which has to clamp and reject just as
        // the setter does.
        kernel.setParameter(Kernel::detuneAddress, c.detune);
        EXPECT_EQ(kernel.detune(), c.expectedDetune);
        EXPECT_EQ(kernel.bodySize(), c.expectedBodySize);
        EXPECT_EQ(kernel.getParameter(Kernel::detuneAddress), c.expectedDetune);
        kernel.pluck(0, 0.5f, 127);
        kernel.pluck(3, 0.5f, 127);
        gentest::Render render(*mandolin, 1);
        render.frames(8192);
        for (float x : render.channel(0)) ASSERT_TRUE(std::isfinite(x));
    }
}

TEST(VLMandolinDSPKernel, CoursesOutsideZeroToThreeAreIgnored) {
    auto mandolin = makeMandolin(1);
    Kernel& kernel = kernelOf(mandolin);
    // One value just below the range, one just above and one far beyond. The loop at the end shows
    // that none was wrapped onto a real course, as 4 would be onto 0.
    for (int course : {-1, 4, 100}) {
        kernel.setFrequency(500.0f, course);
        kernel.pluck(course, 0.5f, 127);
    }
    EXPECT_FALSE(kernel.started());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(kernel.frequency(c), 220.0f);
}

TEST(VLMandolinDSPKernel, WhileLiveCallsWaitForTheNextCycleAndAreAppliedThere) {
    auto mandolin = makeMandolin(1);
    Kernel& kernel = kernelOf(mandolin);
    kernel.setLive(true);
    kernel.setFrequency(330.0f, 1);
    kernel.setDetune(2.0f);
    kernel.pluck(1, 0.5f, 100);
    // The getters report what the kernel is using, so queued calls do not show until a cycle has
    // run.
    EXPECT_EQ(kernel.frequency(1), 220.0f);
    EXPECT_EQ(kernel.detune(), 1.0f);
    EXPECT_FALSE(kernel.started());
    testkit::RenderAllocationWatch watch;
    gentest::Render render(*mandolin, 1);
    // One short render is enough to apply the three queued calls, and applying them must not
    // allocate.
    render.frames(256);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(kernel.frequency(1), 330.0f);
    EXPECT_EQ(kernel.detune(), 2.0f);
    EXPECT_TRUE(kernel.started());
    kernel.setFrequency(660.0f, 1);
    // Leaving the live state has to empty the queue without a render. If the 660 Hz stayed queued,
    // it could later overwrite the newer 440 Hz set directly below.
    kernel.setLive(false);
    EXPECT_EQ(kernel.frequency(1), 660.0f) << "what was queued acts when the kernel stops being live";
    kernel.setFrequency(440.0f, 1);
    EXPECT_EQ(kernel.frequency(1), 440.0f) << "and later calls act at once";
}

TEST(VLMandolinDSPKernel, AnInitKeepsEachCoursesTuning) {
    auto mandolin = makeMandolin(1);
    Kernel& kernel = kernelOf(mandolin);
    kernel.setFrequency(523.25f, 3);
    // The loop has to be retuned for the new rate. A delay length kept from 44100 Hz would sound
    // at 523.25 x 48000 / 44100, about 569.5 Hz, far outside the 8 Hz tolerance.
    kernel.init(1, 48000.0);
    kernel.pluck(3, 0.4f, 127);
    gentest::Render render(*mandolin, 1);
    render.frames(8192);
    EXPECT_NEAR(pmtest::autocorrelationPitch(render.channel(0), 48000.0, 2048, 4096), 523.25, 8.0);
}

TEST_F(MandolinGraph, TheUnitPublishesDetuneAndBodySizeAndGlidesTreeChangesOnceAllocated) {
    auto node = VLMandolin::create();
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLMandolin::ComponentDescription())->name, "Local VLMandolin");
    EXPECT_EQ(VLMandolin::ComponentDescription(), generatorComponentDescription("mand"));
    VLMandolinAudioUnit& unit = *node->internalAU();
    const auto parameters = unit.parameterTree()->allParameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->identifier(), "detune");
    EXPECT_EQ(parameters[0]->displayName(), "Detune");
    EXPECT_EQ(parameters[0]->minValue(), 0.0001f);
    EXPECT_EQ(parameters[0]->maxValue(), 100.0f);
    EXPECT_EQ(parameters[1]->identifier(), "bodySize");
    EXPECT_EQ(parameters[1]->displayName(), "Body size");
    EXPECT_EQ(parameters[1]->maxValue(), 10.0f);
    EXPECT_EQ(parameters[0]->value(), 1.0f);
    EXPECT_FALSE(unit.isSetUp());

    play(node->outputNode());
    EXPECT_TRUE(unit.isSetUp());
    node->setRampDuration(0.01);
    // 50 is allowed by the tree but lies above the kernel's limit of 10. At 44100 Hz the ramp of
    // 0.01 s lasts 441 frames: after 64 frames the glide is under way, and after 576 it has ended
    // at 10.
    node->detuneParameter()->setValue(50.0f);
    render(64);
    const Kernel& kernel = unit.kernel();
    EXPECT_GT(kernel.detune(), 1.0f);
    EXPECT_LT(kernel.detune(), 10.0f);
    render(512);
    EXPECT_EQ(kernel.detune(), 10.0f);
}

TEST_F(MandolinGraph, FretsByNoteNumberAndChordsFretTheFourCoursesInOrder) {
    auto node = VLMandolin::create();
    const Kernel& kernel = node->internalAU()->kernel();
    struct Case { std::uint8_t note; double hertz; };
    const Case cases[] = {{69, 440.0}, {60, 261.6256}, {81, 880.0}, {0, 8.1758}};
    for (const Case& c : cases) {
        // Nothing is playing yet, so the frequency can be read back at once without rendering a
        // cycle.
        node->fret(c.note, 0);
        EXPECT_NEAR(kernel.frequency(0), c.hertz, 1e-3) << int(c.note);
    }
    // The arguments go to courses 0 to 3 in order, so note 55 must give course 0 its 195.9977 Hz.
    node->prepareChord(55, 62, 69, 76);
    const double chord[] = {195.9977, 293.6648, 440.0, 659.2551};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(kernel.frequency(c), chord[c], 1e-3) << c;
}

TEST_F(MandolinGraph, StrumsThroughTheEngineWithoutAllocatingAndRefusesUnknownCoursesWithALogLine) {
    auto node = VLMandolin::create(1.0, 1.0);
    play(node->outputNode());
    auto quiet = render(1024);
    for (int f = 0; f < 1024; ++f) ASSERT_EQ(quiet->floatChannelData()[0][f], 0.0f);
    platform::CapturedLog log;
    node->pluck(4, 0.5, 100);
    node->fret(60, -1);
    // The refusals are logged under the names of the lower calls, pluckCourse and setFrequency,
    // not the node's pluck and fret.
    EXPECT_TRUE(logged(log, "pluckCourse refused: course 4 is not one of 0 to 3"));
    EXPECT_TRUE(logged(log, "setFrequency refused: course -1 is not one of 0 to 3"));
    EXPECT_FALSE(node->internalAU()->kernel().started());
    node->prepareChord(55, 62, 69, 76);
    // The watch begins after the chord is set, so it covers the strum and the renders that play
    // it.
    testkit::RenderAllocationWatch watch;
    node->strum(0.5, 100);
    std::vector<float> left, right;
    for (int i = 0; i < 8; ++i) append(render(1024), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    EXPECT_GT(pmtest::rms(left, 0, 4096), 1e-3);
}

TEST_F(MandolinGraph, SettersGoToTheUnitBeforeSetUpAndThroughTheTreeAfterAndPresetsSendOnlyChanges) {
    auto node = VLMandolin::create(1.996, 1.0);
    const Kernel& kernel = node->internalAU()->kernel();
    EXPECT_FLOAT_EQ(kernel.detune(), 1.996f);
    EXPECT_FLOAT_EQ(node->internalAU()->detune(), 1.996f);
    // The unit's setter clamps too, to 0 here. The value goes back to 1 before the observer is
    // attached, so neither call is counted.
    node->internalAU()->setBodySize(-1.0f);
    EXPECT_EQ(node->internalAU()->bodySize(), 0.0f);
    node->internalAU()->setBodySize(1.0f);
    auto sent = observe(*node->internalAU());
    node->setBodySize(2.0);
    // Before set-up the value reaches the kernel directly, so the tree's observer hears nothing.
    EXPECT_TRUE(sent->empty());
    EXPECT_EQ(kernel.bodySize(), 2.0f);
    play(node->outputNode());
    node->presetOctaveUpMandolin();
    // Body size goes from 2 to 1 and is sent at address 1. Detune causes no message because the
    // node already holds the preset's value from its creation.
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back().first, AUParameterAddress{1});
    EXPECT_EQ(sent->back().second, 1.0f);
    EXPECT_EQ(node->bodySize(), 1.0);

    node->presetAcidMandolin();
    platform::CapturedLog log;
    node->printCurrentValuesAsPreset();
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].find("public func presetSomeNewMandolin() {"), std::string::npos);
    // A substring match, so further digits after the third decimal are accepted.
    EXPECT_NE(messages[1].find("    detune = 1.876"), std::string::npos);
    EXPECT_NE(messages[2].find("    bodySize = 2.948"), std::string::npos);
    EXPECT_NE(messages[3].find("printCurrentValuesAsPreset()"), std::string::npos);
}

} // namespace
