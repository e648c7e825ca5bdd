/*
 * Checks the text that the operation builders write and that the interpreter accepts it. The text
 * is postfix: inputs come first, then the word that takes them from the stack. Some tests compare
 * exact strings, spaces included, because the order in the text often differs from the order of
 * the C++ arguments. Others compile the full text in a fresh OperationRunner and render frames to
 * see that the numbers stay finite. Effects are called through a common base type, so one list of
 * cases serves mono and stereo signals.
 */
#include "framework/Common/Operations/VLOperationOperators.hpp"
#include "tests/framework/Common/Operations/OperationRunner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Op = std::shared_ptr<VLOperation>;
using Stereo = std::shared_ptr<VLStereoOperation>;

// A plain input whose text is "in ", so the builders' own words stand out.
Op in() { return VLOperation::fromText("in "); }

// The order follows the interpreter's word, not the call: lineSegment(t, 1, 2, 3) writes 1 3 2,
// and fmOscillator moves its last argument, 0.5, to second place. The flag of count is inverted,
// true giving 0 and false 1. Brownian noise and the envelopes are applied by a multiplication at
// the end.
TEST(VLOperationBuilders, SourcesWriteTheirInputsInTheirOwnOrder) {
    Op t = VLOperation::fromText("T ");
    struct Case {
        Op operation;
        const char* text;
    } cases[] = {
        {VLOperation::sineWave(440, 0.5), "440 0.5 sine "},
        {VLOperation::squareWave(1, 2, 0.5), "1 2 0.5 blsquare "},
        {VLOperation::sawtoothWave(1, 2), "1 2 blsaw "},
        {VLOperation::triangleWave(1, 2), "1 2 bltriangle "},
        {VLOperation::square(1, 2, 0), "1 2 0 \"square\" osc "},
        {VLOperation::sawtooth(1, 2, 0), "1 2 0 \"sawtooth\" osc "},
        {VLOperation::reverseSawtooth(1, 2, 0), "1 2 0 \"revsaw\" osc "},
        {VLOperation::triangle(1, 2, 0), "1 2 0 \"triangle\" osc "},
        {VLOperation::morphingOscillator(1, 2, 3),
         "1 2 3 3 / 0 \"sine\" \"square\" \"sawtooth\" \"revsaw\" oscmorph4 "},
        {VLOperation::fmOscillator(100, 1, 2, 3, 0.5), "100 0.5 1 2 3 fm "},
        {VLOperation::phasor(2, 0), "2 0.0 phasor "},
        {VLOperation::pluckedString(t, 220, 0.5, 110), "T 220 0.5 110.0 pluck "},
        {VLOperation::vocalTract(1, 2, 3, 4, 5), "1 2 3 4 5 voc "},
        {VLOperation::whiteNoise(1), "1 noise "},
        {VLOperation::pinkNoise(1), "1 pinknoise "},
        {VLOperation::brownianNoise(1), "1 brown * "},
        {VLOperation::jitter(1, 2, 3), "1 2 3 jitter "},
        {VLOperation::randomNumberPulse(1, 2, 3), "1 2 3 randh "},
        {VLOperation::randomVertexPulse(1, 2, 3), "1 2 3 randi "},
        {VLOperation::metronome(2), "2 metro "},
        {VLOperation::periodicTrigger(0.5), "0.5 dmetro "},
        {VLOperation::lineSegment(t, 1, 2, 3), "T 1 3 2 line "},
        {VLOperation::exponentialSegment(t, 1, 2, 3), "T 1 3 2 expon "},
        {in()->triggeredWithEnvelope(t, 1, 2, 3), "in T 1 2 3 tenv * "},
        {in()->gatedADSREnvelope(t, 1, 2, 3, 4), "in T 1 2 3 4 adsr * "},
        {in()->portamento(0.1), "in 0.1 port "},
        {in()->count(8, true), "in 8 0 count "},
        {in()->count(8, false), "in 8 1 count "},
        {in()->increment(t, 1, 2, 3), "T 1 2 3 in incr "},
        {in()->scale(1, 2), "in 1 2 biscale "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.operation->inlineSporth(), c.text);
}

// Each pair of numbers is a table position and its value, so the square holds -1 up to 2047 and 1
// from 2048 on. The inline text leaves this set-up out; sporth() puts it in front.
TEST(VLOperationBuilders, TableOscillatorsDefineTheirTablesInTheirSetUp) {
    EXPECT_EQ(VLOperation::square(1, 1, 0)->setupSporth, "\"square\" 4096 \"0 -1 2047 -1 2048 1 4095 1\" gen_line");
    EXPECT_EQ(VLOperation::sawtooth(1, 1, 0)->setupSporth, "\"sawtooth\" 4096 \"0 -1 4095 1\" gen_line");
    EXPECT_EQ(VLOperation::reverseSawtooth(1, 1, 0)->setupSporth, "\"revsaw\" 4096 \"0 1 4095 -1\" gen_line");
    EXPECT_EQ(VLOperation::triangle(1, 1, 0)->setupSporth, "\"triangle\" 4096 \"0 -1 2048 1 4096 -1\" gen_line");

    // The index is divided by 3, which maps 0..3 over the four tables to 0..1. In this set-up the
    // square begins at 1 and falls to -1 at 2048, the reverse of the single square table above.
    Op morph = VLOperation::morphingOscillator(440, 0.5, 1);
    EXPECT_EQ(morph->setupSporth, "\"sine\"     4096  gen_sine \n"
                                  " \"square\"   4096 \"0 1 2047 1 2048 -1 4095 -1\" gen_line \n"
                                  " \"sawtooth\" 4096 \"0 -1 4095 1\" gen_line \n"
                                  " \"revsaw\"   4096 \"0 1 4095 -1\" gen_line \n");
    // The uneven spaces belong to the text, and the length check pins them down.
    EXPECT_EQ(morph->setupSporth.size(), 165u);
    // With no operation among the inputs there is no slot table: the set-up comes first, then the
    // operation's own line.
    EXPECT_EQ(morph->sporth(), morph->setupSporth + " \n440 0.5 1 3 / 0 \"sine\" \"square\" \"sawtooth\" \"revsaw\" "
                                                    "oscmorph4  \n");
}

// The processed signal sits lowest on the stack, with the settings above it. Some settings change
// places: delay(0.25, 0.5) writes 0.5 before 0.25. Others are added without being passed here,
// such as the 100 in the autowah text. The 42 given to trackedAmplitude does not appear in the
// text at all.
TEST(VLOperationBuilders, EffectsTakeTheProcessedSignalFirst) {
    struct Case {
        // A lambda that takes the base type can run on either kind of source, and the base result
        // type holds mono and stereo results alike.
        std::function<std::shared_ptr<VLComputedParameter>(VLComputedParameter&)> make;
        const char* text;
    } cases[] = {
        {[](auto& s) { return s.lowPassFilter(1000); }, "in 1000 tone "},
        {[](auto& s) { return s.highPassFilter(1000); }, "in 1000 atone "},
        {[](auto& s) { return s.lowPassButterworthFilter(1000); }, "in 1000 butlp "},
        {[](auto& s) { return s.highPassButterworthFilter(1000); }, "in 1000 buthp "},
        {[](auto& s) { return s.moogLadderFilter(1000, 0.5); }, "in 1000 0.5 moogladder "},
        {[](auto& s) { return s.korgLowPassFilter(1000, 1, 0); }, "in 1000 1 0 wpkorg35 "},
        {[](auto& s) { return s.threePoleLowPassFilter(2, 1500, 0.5); }, "in 1500 0.5 2 lpf18 "},
        {[](auto& s) { return s.resonantFilter(4000, 1000); }, "in 4000 1000 reson "},
        {[](auto& s) { return s.modalResonanceFilter(500, 50); }, "in 500 50 mode "},
        {[](auto& s) { return s.stringResonator(100, 0.9); }, "in 100 0.9 streson "},
        {[](auto& s) { return s.dcBlock(); }, "in dcblock "},
        {[](auto& s) { return s.autoWah(0.5, 0.1); }, "in 0.1 0.5 100 autowah "},
        {[](auto& s) { return s.pitchShift(7); }, "in 7 1000 100 pshift "},
        {[](auto& s) { return s.distort(2, 0.5, 0, 0); }, "in 2 0.5 0 0 dist "},
        {[](auto& s) { return s.clip(0.5); }, "in 0.5 clip "},
        {[](auto& s) { return s.bitCrush(8, 10000); }, "in 8 10000 bitcrush "},
        {[](auto& s) { return s.trackedAmplitude(42); }, "in rms "},
        {[](auto& s) { return s.delay(0.25, 0.5); }, "in 0.5 0.25 delay "},
        {[](auto& s) { return s.variableDelay(0.1, 0.5, 1); }, "in 0.5 0.1 1.0 vdelay "},
        {[](auto& s) { return s.smoothDelay(0.1, 0.5, 512, 1); }, "in 0.5 0.1 1.0 512 smoothdelay "},
        {[](auto& s) { return s.reverberateWithChowning(); }, "in jcrev "},
        {[](auto& s) { return s.reverberateWithCombFilter(1, 0.1); }, "in 1 0.1 comb "},
        {[](auto& s) { return s.reverberateWithFlatFrequencyResponse(1, 0.1); }, "in 1 0.1 allpass "},
        {[](auto& s) { return s.pan(0.5); }, "in 0.5 pan "},
        {[](auto& s) { return s.stereoPan(0.5); }, "in  in   0.5 panst "},
        {[](auto& s) { return s.reverberateWithCostello(0.6, 10000); }, "in  in   0.6 10000 revsc "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.make(*in())->inlineSporth(), c.text);

    // A stereo signal is summed for mono effects and kept for the stereo ones.
    Stereo s = VLStereoOperation::fromText("L R ");
    // The add folds both channels into one before a mono word; stereoPan leaves the two on the
    // stack for panst.
    EXPECT_EQ(s->dcBlock()->inlineSporth(), "L R  add dcblock ");
    EXPECT_EQ(s->pan(0)->inlineSporth(), "L R  add 0 pan ");
    EXPECT_EQ(s->stereoPan(0)->inlineSporth(), "L R  0 panst ");

    // Every builder runs on a mono and on a stereo signal: it compiles and stays finite.
    Op monoSource = VLOperation::sineWave(220, 0.5);
    // swap leaves two values on the stack, so these two unlike inputs become the channels, in
    // reverse order.
    Stereo stereoSource = VLStereoOperation::create("swap", "", {VLOperation::sineWave(220, 0.5),
                                                                 VLOperation::whiteNoise(0.1)});
    for (const Case& c : cases) {
        // The casts give the list one element type. The shared pointers above still own both
        // sources, which are used again by the next case.
        for (VLComputedParameter* source : {static_cast<VLComputedParameter*>(monoSource.get()),
                                            static_cast<VLComputedParameter*>(stereoSource.get())}) {
            // The full text is needed to run: it creates the slot table and fills it before the
            // last line reads from it.
            const std::string text = c.make(*source)->sporth();
            // A new interpreter for each text keeps the tables, stack and delay memory of one case
            // from reaching the next.
            OperationRunner runner;
            ASSERT_TRUE(runner.compile(text)) << text << ": " << runner.error();
            for (int i = 0; i < 2048; ++i)
                for (float v : runner.frame()) ASSERT_TRUE(std::isfinite(v)) << text;
        }
    }
}

TEST(VLOperationBuilders, EverySourceBuilderCompilesAndRendersFiniteOutput) {
    // At 44100 frames a second this fires every 441 frames, so 2048 frames hold five triggers, at
    // 0, 441, 882, 1323 and 1764. The segment and envelope times below are a few milliseconds,
    // short enough to play out within one period.
    Op t = VLOperation::periodicTrigger(0.01);
    // The exponential segment ends at 0.001 because an exponential curve cannot reach zero.
    const Op sources[] = {
        VLOperation::sineWave(440, 0.5), VLOperation::squareWave(440, 0.5, 0.3),
        VLOperation::sawtoothWave(440, 0.5), VLOperation::triangleWave(440, 0.5),
        VLOperation::square(440, 0.5, 0), VLOperation::sawtooth(440, 0.5, 0),
        VLOperation::reverseSawtooth(440, 0.5, 0), VLOperation::triangle(440, 0.5, 0),
        VLOperation::morphingOscillator(440, 0.5, 1.5), VLOperation::fmOscillator(220, 1, 2, 3, 0.5),
        VLOperation::phasor(2, 0), VLOperation::pluckedString(t, 220, 0.5, 110),
        VLOperation::vocalTract(160, 0.5, 1, 0.6, 0), VLOperation::whiteNoise(0.5),
        VLOperation::pinkNoise(0.5), VLOperation::brownianNoise(0.5), VLOperation::jitter(1, 1, 10),
        VLOperation::randomNumberPulse(0, 1, 100), VLOperation::randomVertexPulse(0, 1, 100),
        VLOperation::metronome(10), t, VLOperation::lineSegment(t, 1, 0, 0.005),
        VLOperation::exponentialSegment(t, 1, 0.001, 0.005),
        VLOperation::sineWave(440, 1)->triggeredWithEnvelope(t, 0.001, 0.001, 0.001),
        VLOperation::sineWave(440, 1)->gatedADSREnvelope(t, 0.001, 0.001, 0.5, 0.001),
        VLOperation::sineWave(2, 100)->portamento(0.01), t->count(4, true),
        VLOperation::sineWave(2, 1)->increment(t, 1, 0, 3), VLOperation::sineWave(2, 1)->scale(100, 200),
    };
    for (const Op& source : sources) {
        // The stereo form uses the same operation for both channels, so it also tries a repeated
        // input.
        for (const std::string& text : {source->sporth(), source->toStereo()->sporth()}) {
            OperationRunner runner;
            ASSERT_TRUE(runner.compile(text)) << text << ": " << runner.error();
            for (int i = 0; i < 2048; ++i)
                for (float v : runner.frame()) ASSERT_TRUE(std::isfinite(v)) << text;
        }
    }
}

} // namespace
