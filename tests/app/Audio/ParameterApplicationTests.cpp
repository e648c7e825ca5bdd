/*
 * Checks that parameter values arrive in the audio engine with the right scaling, for both the
 * standalone and the plug-in deliverable. A table row names a parameter, a value, a reader that
 * fetches the resulting engine value and the number expected there. The first test sets each row's
 * value and reads the node straight afterwards; the second sets nothing and compares a newly built
 * conductor with formulas applied to the default values. The readers are shared, so a parameter
 * that drives several nodes appears in several rows with different readers.
 */
#include "ConductorFixture.hpp"

#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using P = BaseParameter;
using Application = ConductorFixture;
using Reader = std::function<double(Conductor&)>;

// Engine values the application writes, read from the nodes and fields.
namespace read {
// The attenuator takes 1.2 times the value, so 0.5 reads back as 0.6 and a full value goes above
// 1.
const Reader volume = [](Conductor& c) { return c.instrument->masterAttenuator->volume(); };
const Reader layerMix = [](Conductor& c) { return c.instrument->core->oscBalancer->balance(); };
// The amount maps linearly from -20 at 0 to 0 at 1; halfway is -20 + 20 * 0.5 = -10.
const Reader preGain = [](Conductor& c) { return c.instrument->limiter->limiter->preGain(); };
// Follows 110 + 19890 * u^3.3, which runs from 110 to 20000 Hz and gives the low range more of the
// travel: 0.5 lands at about 2130 Hz, not 10055.
const Reader cutoff = [](Conductor& c) { return c.instrument->filter->cutoffFrequency(); };
// Resonance drives two nodes: the filter gets 0.99 * u, which stays below 1, and the booster gets
// 2.5 * u + 2, so 0 and 1 give gains of 2 and 4.5.
const Reader resonance = [](Conductor& c) { return c.instrument->filter->resonance(); };
const Reader filterGain = [](Conductor& c) { return c.instrument->filterBooster->gain(); };
// Follows 800 * u^1.5, so 0.5 gives about 282.8 Hz.
const Reader layer2HighPass = [](Conductor& c) { return c.instrument->core->layer2HighPass->cutoffFrequency(); };
// The wheel's destination is a whole number cut from 3 * u: 0.34 gives 1.02 and so 1, and it takes
// a value of 1 to reach 3.
const Reader modwheel = [](Conductor& c) { return static_cast<double>(c.modwheelDest.load()); };
const Reader tremoloDepth = [](Conductor& c) { return c.instrument->tremolo->effect()->depth(); };
const Reader tremoloRate = [](Conductor& c) { return c.instrument->tremolo->effect()->frequency(); };
// Mix and booster switch at different points. The mix rounds, so 0.4 leaves it at 0, while the
// booster goes to 2 for a value above 0 and is 1 at exactly 0.
const Reader crushMix = [](Conductor& c) { return c.instrument->crusher->effect()->mix(); };
const Reader crushGain = [](Conductor& c) { return c.instrument->crusherBooster->gain(); };
const Reader decimation = [](Conductor& c) { return c.instrument->crusher->effect()->decimation(); };
const Reader rounding = [](Conductor& c) { return c.instrument->crusher->effect()->rounding(); };
// Unlike the crusher, phaser and delay switches, this value is not rounded: 0.6 gives a balance of
// 0.6.
const Reader distortionMix = [](Conductor& c) { return c.instrument->distortionMixer->balance(); };
// One distortion amount feeds this reader and the next two. At 0.5 the postgain is 0.75 * 0.5 +
// 0.8 = 1.175, and the pregain follows 1 + 1.99 * u^1.1.
const Reader pregain = [](Conductor& c) { return c.instrument->distortion->effect()->pregain(); };
const Reader postgain = [](Conductor& c) { return c.instrument->distortion->effect()->postgain(); };
const Reader shape = [](Conductor& c) { return c.instrument->distortion->effect()->positiveShapeParameter(); };
const Reader phaserMix = [](Conductor& c) { return c.instrument->phaserMixer->balance(); };
// Counted per minute: the note rate in Hz times 0.125 times 60, so the default at 120 beats per
// minute gives 0.0625 * 0.125 * 60 = 0.46875.
const Reader lfoBPM = [](Conductor& c) { return c.instrument->phaser->effect()->lfoBPM(); };
const Reader phaserFeedback = [](Conductor& c) { return c.instrument->phaser->effect()->feedback(); };
// Runs backwards, 100 + 1400 * (1 - u), so a larger value narrows the notch from 1500 down to 100.
const Reader notchWidth = [](Conductor& c) { return c.instrument->phaser->effect()->notchWidth(); };
const Reader autopanRate = [](Conductor& c) { return c.instrument->autopan->effect()->frequency(); };
const Reader autopanDepth = [](Conductor& c) { return c.instrument->autopan->effect()->depth(); };
const Reader delayMix = [](Conductor& c) { return c.instrument->delayMixer->balance(); };
// A time in seconds made of the bar length and a note fraction: at 120 a bar of four beats lasts 2
// s, and 0.09375 of it is 0.1875 s.
const Reader delayTime = [](Conductor& c) { return c.instrument->delay->effect()->time(); };
const Reader delayFeedback = [](Conductor& c) { return c.instrument->delay->effect()->feedback(); };
// Inverted against the parameter: the node gets 1 - u, so a full delay mix reads as 0.
const Reader delayDryWet = [](Conductor& c) { return c.instrument->delay->effect()->dryWetMix(); };
const Reader verbInput = [](Conductor& c) { return c.instrument->reverbInputBypass->volume(); };
const Reader verbFeedback = [](Conductor& c) { return c.instrument->reverb->feedback(); };
const Reader verbLoCut = [](Conductor& c) { return c.instrument->reverbHiPass->cutoffFrequency(); };
const Reader verbOutput = [](Conductor& c) { return c.instrument->reverbOutputAmplifier->volume(); };
// The samplers take 8 times the layer volume, while the oscillator and pulse mixers take the value
// as it is.
const Reader sampler1Volume = [](Conductor& c) { return c.instrument->core->sampler1->masterVolume(); };
const Reader osc1Volume = [](Conductor& c) { return c.instrument->core->osc1Mixer->volume(); };
const Reader pwm1Volume = [](Conductor& c) { return c.instrument->core->pwmOsc1Mixer->volume(); };
const Reader sampler2Volume = [](Conductor& c) { return c.instrument->core->sampler2->masterVolume(); };
const Reader semi1 = [](Conductor& c) { return c.instrument->core->sampler1SemitoneOffset.load(); };
const Reader detune2 = [](Conductor& c) { return c.instrument->core->sampler2Detune.load(); };
const Reader pan1 = [](Conductor& c) { return c.instrument->core->sampler1Panner->pan(); };
const Reader bendTuning = [](Conductor& c) { return c.instrument->core->globalBendTuning.load(); };
const Reader pulseWidth1 = [](Conductor& c) { return c.instrument->core->pwmOsc1->pwm.load(); };
const Reader glide = [](Conductor& c) { return c.instrument->core->sampler2->glideRate(); };
// The oscillator bank gets a third of the sampler's attack, so the two are read apart.
const Reader attack1 = [](Conductor& c) { return c.instrument->core->sampler1->attackDuration(); };
const Reader attack1Bank = [](Conductor& c) { return c.instrument->core->realOsc1->attack; };
// The release reaches four places. The sampler, the morphing bank and the kept copy hold it in
// full, and the pulse bank holds it divided by 1.5. The kept copy preserves the chosen release
// while the sequencer has shortened the others.
const Reader release1 = [](Conductor& c) { return c.instrument->core->sampler1->releaseDuration(); };
const Reader release1Pulse = [](Conductor& c) { return c.instrument->core->pwmOsc1->release; };
const Reader release1Morph = [](Conductor& c) { return c.instrument->core->realOsc1->release; };
const Reader release1Kept = [](Conductor& c) { return c.instrument->core->layer1TempRelease; };
const Reader decay2 = [](Conductor& c) { return c.instrument->core->sampler2->decayDuration(); };
const Reader sustain2 = [](Conductor& c) { return c.instrument->core->sampler2->sustainLevel(); };
// Follows round(1 + 15 * u), which keeps the count within 1 to 16: 0.48 gives 8.2 and so 8.
const Reader steps = [](Conductor& c) { return c.instrument->seq.steps; };
const Reader division = [](Conductor& c) { return c.instrument->seq.division; };
const Reader destination = [](Conductor& c) { return c.instrument->seq.destination; };
const Reader gate = [](Conductor& c) { return c.instrument->seq.gate; };
// Step numbers in parameter names count from 1 and the arrays from 0, so step 2 is index 1 and
// step 16 is index 15.
const Reader step2Offset = [](Conductor& c) { return c.instrument->seq.stepOffset[1]; };
const Reader step16Toggle = [](Conductor& c) { return c.instrument->seq.isStepOn[15]; };
const Reader lfo1Rate = [](Conductor& c) { return static_cast<double>(c.instrument->lfoData.lfo1Rate); };
const Reader lfo2Waveform = [](Conductor& c) { return static_cast<double>(c.instrument->lfoData.lfo2Waveform); };
const Reader lfo2Amount = [](Conductor& c) { return c.instrument->lfoData.lfo2Amount; };
const Reader lfo1Destination = [](Conductor& c) { return static_cast<double>(c.instrument->lfo1Dest1Param.load()); };
// Reads LFO 1's mode although its row names the LFO 2 parameter, because the one setting serves
// both LFOs.
const Reader lfoMode = [](Conductor& c) { return static_cast<double>(c.instrument->lfo1Mode.load()); };
} // namespace read

struct Row {
    const char* name;
    P parameter;
    float u;
    Reader reader;
    double expected;
    double tolerance = 1e-9;
};

TEST_P(Application, EachValueReachesItsNodeThroughItsRow) {
    // Rows share one conductor and run in order, so a value set by one row stays in force for the
    // next ones. Pairs of close values mark where a result changes, such as 0.03 and 0.04 for the
    // sequencer rate, which give 0 and 0.0625.
    const Row rows[] = {
        {"volume", P::mainVolume, 0.5f, read::volume, 0.6},
        {"layer mix", P::layerMix, 0.25f, read::layerMix, 0.25},
        {"limiter half", P::limiterAmount, 0.5f, read::preGain, -10},
        {"limiter full", P::limiterAmount, 1, read::preGain, 0},
        {"cutoff", P::cutoff, 0.5f, read::cutoff, 110 + 19890 * std::pow(0.5, 3.3), 1e-6},
        {"resonance 0", P::resonance, 0, read::resonance, 0},
        {"resonance 0 gain", P::resonance, 0, read::filterGain, 2},
        {"resonance 1", P::resonance, 1, read::resonance, 0.99},
        {"resonance 1 gain", P::resonance, 1, read::filterGain, 4.5},
        {"layer 2 high-pass", P::layer2HighPass, 0.5f, read::layer2HighPass, 800 * std::pow(0.5, 1.5), 1e-9},
        {"mod wheel 0", P::modwheelDestination, 0, read::modwheel, 0},
        {"mod wheel 0.34", P::modwheelDestination, 0.34f, read::modwheel, 1},
        {"mod wheel 1", P::modwheelDestination, 1, read::modwheel, 3},
        {"tremolo depth", P::tremoloDepth, 0.3f, read::tremoloDepth, 0.3, 1e-7},
        {"crush on 0.4", P::crushEnable, 0.4f, read::crushMix, 0},
        {"crush booster 0.4", P::crushEnable, 0.4f, read::crushGain, 2},
        {"crush booster 0", P::crushEnable, 0, read::crushGain, 1},
        {"crush amount", P::crushAmount, 0.5f, read::decimation, 0.01},
        {"bit rate 0.7", P::crushBitRate, 0.7f, read::rounding, 0.9},
        {"bit rate 1", P::crushBitRate, 1, read::rounding, 1},
        {"bit rate negative", P::crushBitRate, -0.5f, read::rounding, 0},
        {"distortion on", P::distortionEnable, 0.6f, read::distortionMix, 0.6, 1e-7},
        {"distortion pregain", P::distortionAmount, 0.5f, read::pregain, 1 + 1.99 * std::pow(0.5, 1.1), 1e-9},
        {"distortion postgain", P::distortionAmount, 0.5f, read::postgain, 0.375 + 0.8, 1e-7},
        {"distortion shape", P::distortionAmount, 0.5f, read::shape, 0.0625},
        {"phaser on", P::phaserEnable, 0.6f, read::phaserMix, 1},
        {"phaser feedback", P::phaserFeedback, 0.5f, read::phaserFeedback, 0.4},
        {"notch 0", P::phaserNotch, 0, read::notchWidth, 1500},
        {"notch 1", P::phaserNotch, 1, read::notchWidth, 100},
        {"autopan depth", P::autopanDepth, 0.5f, read::autopanDepth, 0.5},
        {"delay on", P::delayEnable, 0.49f, read::delayMix, 0},
        {"delay feedback", P::delayFeedback, 0.5f, read::delayFeedback, 0.5},
        {"delay mix 1", P::delayMix, 1, read::delayDryWet, 0},
        {"reverb on", P::verbEnable, 0.5f, read::verbInput, 1},
        {"reverb size", P::verbSize, 1, read::verbFeedback, 0.99},
        {"reverb low cut", P::verbLoCut, 0.1f, read::verbLoCut, 109, 1e-5},
        {"reverb mix", P::verbMix, 0.4f, read::verbOutput, 0.4, 1e-7},
        {"semitone 0.52", P::layer1Semi, 0.52f, read::semi1, 0},
        {"semitone 0.53", P::layer1Semi, 0.53f, read::semi1, 1},
        {"detune", P::layer2Detune, 0.75f, read::detune2, 0.5},
        {"pan", P::layer1Pan, 0, read::pan1, -1},
        {"quick tune 0.51", P::globalBend, 0.51f, read::bendTuning, 0.24, 1e-5},
        {"seq destination 0.7", P::seqDestination, 0.7f, read::destination, 1.4, 1e-6},
        {"seq gate", P::seqGate, 0.5f, read::gate, 0.5},
        {"seq steps 0.48", P::seqTotalSteps, 0.48f, read::steps, 8},
        {"seq steps 0", P::seqTotalSteps, 0, read::steps, 1},
        {"seq steps 1", P::seqTotalSteps, 1, read::steps, 16},
        {"seq rate 0.72", P::seqDivision, 0.72f, read::division, 0.75},
        {"seq rate 0.04", P::seqDivision, 0.04f, read::division, 0.0625},
        {"seq rate 0.03", P::seqDivision, 0.03f, read::division, 0},
        {"step 2 at 0.75", P::seqStep2Offset, 0.75f, read::step2Offset, 12},
        {"step 2 at 0.51", P::seqStep2Offset, 0.51f, read::step2Offset, 0},
        {"step 16 toggle", P::seqStep16Toggle, 0.4f, read::step16Toggle, 0},
        {"LFO 2 waveform", P::lfo2Waveform, 0.7f, read::lfo2Waveform, 2},
        {"LFO 2 amount", P::lfo2Amount, 0.25f, read::lfo2Amount, 0.25},
    };
    for (const Row& row : rows) {
        // The three parameters outside the tree have no observer; the engine applies them directly.
        if (isInHostTree(row.parameter)) conductor->parameter(row.parameter)->param->setValue(row.u);
        else conductor->applyParameterValue(row.parameter, row.u);
        // The read follows at once, so the change must have reached the node by the time the
        // setter returns.
        EXPECT_NEAR(row.reader(*conductor), row.expected, row.tolerance) << row.name;
    }
}

// Nothing is applied here: the loop only reads, and the value column stays 0. Most expected
// figures come from defaultValue, so changing a default moves the expectation with it, while the
// literal rates hold only for 120 beats per minute and the default divisions.
TEST_P(Application, AfterConstructionEveryNodeHoldsItsDefaultFromTheFormulas) {
    const auto d = [](P parameter) { return static_cast<double>(defaultValue(parameter)); };
    // Gives 0.01 s at 0 and 8 s at 1, with the exponent spacing the short times more finely.
    const auto releaseOf = [](double u) { return 0.01 + 7.99 * std::pow(u, 1.505); };
    const Row rows[] = {
        {"volume", P::mainVolume, 0, read::volume, 1.2 * d(P::mainVolume), 1e-7},
        {"layer mix", P::layerMix, 0, read::layerMix, d(P::layerMix)},
        {"limiter", P::limiterAmount, 0, read::preGain, -20 + 20 * d(P::limiterAmount)},
        {"cutoff", P::cutoff, 0, read::cutoff, 110 + 19890 * std::pow(d(P::cutoff), 3.3), 1e-6},
        {"resonance", P::resonance, 0, read::resonance, 0.99 * d(P::resonance)},
        {"filter booster", P::resonance, 0, read::filterGain, 2.5 * d(P::resonance) + 2},
        {"layer 2 high-pass", P::layer2HighPass, 0, read::layer2HighPass, 800 * std::pow(d(P::layer2HighPass), 1.5)},
        {"mod wheel", P::modwheelDestination, 0, read::modwheel, std::trunc(3 * d(P::modwheelDestination))},
        {"tremolo depth", P::tremoloDepth, 0, read::tremoloDepth, d(P::tremoloDepth)},
        {"tremolo rate (8 bars at 120)", P::tremoloRate, 0, read::tremoloRate, 120.0 / 60 * 0.125 * 0.25},
        {"crusher mix", P::crushEnable, 0, read::crushMix, std::round(d(P::crushEnable))},
        {"crusher booster", P::crushEnable, 0, read::crushGain, d(P::crushEnable) > 0 ? 2.0 : 1.0},
        {"decimation", P::crushAmount, 0, read::decimation, 0.02 * d(P::crushAmount)},
        {"distortion mix", P::distortionEnable, 0, read::distortionMix, d(P::distortionEnable)},
        {"distortion pregain", P::distortionAmount, 0, read::pregain,
         1 + 1.99 * std::pow(d(P::distortionAmount), 1.1), 1e-7},
        {"distortion postgain", P::distortionAmount, 0, read::postgain, 0.75 * d(P::distortionAmount) + 0.8, 1e-6},
        {"phaser mix", P::phaserEnable, 0, read::phaserMix, std::round(d(P::phaserEnable))},
        {"phaser rate", P::phaserSpeed, 0, read::lfoBPM, 120.0 / 60 * 0.125 * 0.25 * 0.125 * 60},
        {"phaser feedback", P::phaserFeedback, 0, read::phaserFeedback, 0.8 * d(P::phaserFeedback)},
        {"phaser notch", P::phaserNotch, 0, read::notchWidth, 100 + 1400 * (1 - d(P::phaserNotch))},
        {"autopan rate", P::autopanRate, 0, read::autopanRate, 120.0 / 60 * 0.125 * 0.25},
        {"autopan depth", P::autopanDepth, 0, read::autopanDepth, d(P::autopanDepth)},
        {"delay mix", P::delayEnable, 0, read::delayMix, std::round(d(P::delayEnable))},
        {"delay time (1/16 D at 120)", P::delayTime, 0, read::delayTime, 60.0 / 120 * 4 * 0.09375, 1e-12},
        {"delay feedback", P::delayFeedback, 0, read::delayFeedback, d(P::delayFeedback)},
        {"delay dry/wet", P::delayMix, 0, read::delayDryWet, 1 - d(P::delayMix)},
        {"reverb input", P::verbEnable, 0, read::verbInput, std::round(d(P::verbEnable))},
        {"reverb size", P::verbSize, 0, read::verbFeedback, 0.4 + 0.59 * d(P::verbSize), 1e-7},
        {"reverb low cut", P::verbLoCut, 0, read::verbLoCut, 10 + 990 * d(P::verbLoCut), 1e-5},
        {"reverb mix", P::verbMix, 0, read::verbOutput, d(P::verbMix), 1e-7},
        {"layer 1 sampler volume", P::layer1Volume, 0, read::sampler1Volume, 8 * d(P::layer1Volume), 1e-6},
        {"layer 1 oscillator volume", P::layer1Volume, 0, read::osc1Volume, d(P::layer1Volume), 1e-7},
        {"layer 1 pulse volume", P::layer1Volume, 0, read::pwm1Volume, d(P::layer1Volume), 1e-7},
        {"layer 2 sampler volume", P::layer2Volume, 0, read::sampler2Volume, 8 * d(P::layer2Volume), 1e-6},
        {"layer 1 semitones", P::layer1Semi, 0, read::semi1, std::round(-12 + 24 * d(P::layer1Semi))},
        {"layer 2 detune", P::layer2Detune, 0, read::detune2, -1 + 2 * d(P::layer2Detune)},
        {"layer 1 pan", P::layer1Pan, 0, read::pan1, -1 + 2 * d(P::layer1Pan)},
        {"quick tune", P::globalBend, 0, read::bendTuning, -12 + 24 * d(P::globalBend)},
        {"pulse width", P::layer1PWM, 0, read::pulseWidth1, 0.01 + 0.49 * d(P::layer1PWM), 1e-7},
        {"glide", P::glideTime, 0, read::glide, 0.5 * d(P::glideTime)},
        {"attack", P::attack, 0, read::attack1, 0.01 + 4.99 * std::pow(d(P::attack), 1.505), 1e-9},
        {"attack bank", P::attack, 0, read::attack1Bank, (0.01 + 4.99 * std::pow(d(P::attack), 1.505)) / 3, 1e-9},
        {"release", P::release, 0, read::release1, releaseOf(d(P::release)), 1e-7},
        {"release kept", P::release, 0, read::release1Kept, releaseOf(d(P::release)), 1e-7},
        {"release morphing", P::release, 0, read::release1Morph, releaseOf(d(P::release)), 1e-7},
        {"release pulse", P::release, 0, read::release1Pulse, releaseOf(d(P::release)) / 1.5, 1e-7},
        {"decay 2", P::decay2, 0, read::decay2, 3 * d(P::decay2), 1e-7},
        {"sustain 2", P::sustain2, 0, read::sustain2, d(P::sustain2)},
        {"seq steps", P::seqTotalSteps, 0, read::steps, std::round(1 + 15 * d(P::seqTotalSteps))},
        {"seq rate", P::seqDivision, 0, read::division, 0.75},
        {"seq gate", P::seqGate, 0, read::gate, d(P::seqGate), 1e-7},
        {"step 2 offset", P::seqStep2Offset, 0, read::step2Offset, std::round(-24 + 48 * d(P::seqStep2Offset))},
        {"step 16 toggle", P::seqStep16Toggle, 0, read::step16Toggle, std::round(d(P::seqStep16Toggle))},
        {"LFO 1 rate (division 12 at 120)", P::lfo1Rate, 0, read::lfo1Rate, 120.0 / 60 * 1.0 * 0.25, 1e-6},
        {"LFO 1 destination", P::lfo1Dest1Param, 0, read::lfo1Destination,
         static_cast<double>(DvxInstrument::lfoDestinations[1])},
        {"LFO mode", P::lfo2Mode, 0, read::lfoMode, static_cast<double>(LFOMode::Loop)},
    };
    for (const Row& row : rows) EXPECT_NEAR(row.reader(*conductor), row.expected, row.tolerance) << row.name;
    // LFO 2 starts on the global bend alone: its second slot holds P::empty.
    EXPECT_EQ(conductor->instrument->lfo2Dest1Param, P::globalBend);
    EXPECT_EQ(conductor->instrument->lfo2Dest2Param, P::empty);
    // Goes with the Loop mode checked in the table; Retrigger mode would turn this on.
    EXPECT_FALSE(conductor->lfoRetrigger.load());
    // Legato is not in the tree; mono's default switches it off.
    EXPECT_FALSE(conductor->instrument->core->sampler1->isLegato());
}

// Each test runs once per deliverable. The suite is named after the alias, not the fixture class,
// so other files can build suites on the same fixture with their own instantiation.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, Application, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
