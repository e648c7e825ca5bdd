/*
 * Pins down the instrument's effect chain as it stands after construction: which node feeds which,
 * and the values each stage starts with. The wiring is checked by comparing the identity of the
 * connected audio nodes, and the settings by reading them back from the nodes, so no sound is
 * rendered. Several effects sit beside a direct path, and a balance mixer joins the two; the
 * separate mixer check explains what the balances in the table of starting values mean. The last
 * check covers the conversion of stored numbers to waveforms.
 */
#include "InstrumentFixture.hpp"

#include "app/Audio/BalanceMixer.hpp"
#include "app/Audio/OSCWaveforms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Graph = InstrumentFixture;

// The destinations of a node's output, in the order they were connected.
std::vector<AVAudioNode*> destinations(const std::shared_ptr<VLOutput>& node) {
    // The raw pointers serve only for comparison by identity; ownership stays with the graph.
    std::vector<AVAudioNode*> nodes;
    for (const auto& point : node->connectionPoints()) nodes.push_back(point.node.get());
    return nodes;
}

TEST_F(Graph, WiresTheSignalPathInItsOrderWithTheFanOutOfEveryStage) {
    auto& i = *instrument;
    struct Case {
        const char* name;
        std::shared_ptr<VLOutput> from;
        std::vector<std::shared_ptr<VLInput>> to;
    };
    // Where a stage has a direct path, the source feeds both the effect and the mixer's first
    // input, and the effect returns on the second. The crusher's booster, for instance, goes to
    // the distortion and to `input1Attenuator()`. The destinations within a row must stand in
    // connection order, since the lists are compared element by element.
    const Case cases[] = {
        {"source", i.core, {i.tremolo}},
        {"tremolo", i.tremolo, {i.crusher}},
        {"crusher", i.crusher, {i.crusherBooster}},
        {"crusherBooster", i.crusherBooster, {i.distortion, i.distortionMixer->input1Attenuator()}},
        {"distortion", i.distortion, {i.distortionMixer->input2Attentuator()}},
        {"distortionMixer", i.distortionMixer, {i.filter}},
        {"filter", i.filter, {i.filterBooster}},
        {"filterBooster", i.filterBooster, {i.phaser, i.phaserMixer->input1Attenuator()}},
        {"phaser", i.phaser, {i.phaserMixer->input2Attentuator()}},
        {"phaserMixer", i.phaserMixer, {i.autopan}},
        {"autopan", i.autopan, {i.delay, i.delayMixer->input1Attenuator()}},
        {"delay", i.delay, {i.delayMixer->input2Attentuator()}},
        {"delayMixer", i.delayMixer, {i.reverbInputBypass, i.reverbMixer}},
        {"reverbInputBypass", i.reverbInputBypass, {i.reverbHiPass}},
        {"reverbHiPass", i.reverbHiPass, {i.reverb}},
        {"reverb", i.reverb, {i.verbLimiter}},
        {"verbLimiter", i.verbLimiter, {i.reverbOutputAmplifier}},
        {"reverbOutputAmplifier", i.reverbOutputAmplifier, {i.reverbMixer}},
        {"reverbMixer", i.reverbMixer, {i.finalDCBlock}},
        {"finalDCBlock", i.finalDCBlock, {i.limiter->limiter}},
        {"limiter", i.limiter->limiter, {i.masterAttenuator}},
        {"masterAttenuator", i.masterAttenuator, {i.ampTracker}},
        {"ampTracker", i.ampTracker, {i.masterAmplifier}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AVAudioNode*> expected;
        // `inputOf` turns each expected target into the audio node that a connection point refers
        // to, so both lists hold the same kind of pointer.
        for (const auto& node : c.to) expected.push_back(inputOf(node).get());
        EXPECT_EQ(destinations(c.from), expected);
    }
    // Code outside the graph connects from `lastNode()`, so it has to be the end of the chain,
    // with nothing attached yet.
    EXPECT_EQ(i.lastNode(), i.masterAmplifier);
    EXPECT_TRUE(destinations(i.masterAmplifier).empty()) << "the shell routes the last node";
}

TEST_F(Graph, StartsDryExceptForThePhaserStage) {
    auto& i = *instrument;
    struct Case {
        const char* name;
        double actual;
        double expected;
    };
    // A stage balance of 0 passes only the direct path, so the delay stays unheard although its
    // own mix is 0.5 and its feedback 0.5. The phaser stage sits at 0.5, an even blend of both
    // paths. The ping-pong switch is written as 1.0 or 0.0 to fit the table of doubles.
    const Case cases[] = {
        {"tremolo frequency", i.tremolo->effect()->frequency(), 3},
        {"tremolo depth", i.tremolo->effect()->depth(), 0},
        {"crusher mix", i.crusher->effect()->mix(), 0},
        {"crusher rounding", i.crusher->effect()->rounding(), 0.8},
        {"crusher decimation", i.crusher->effect()->decimation(), 0},
        {"distortion stage", i.distortionMixer->balance(), 0},
        {"phaser stage", i.phaserMixer->balance(), 0.5},
        {"delay stage", i.delayMixer->balance(), 0},
        {"delay time", i.delay->effect()->time(), 0.3},
        {"delay feedback", i.delay->effect()->feedback(), 0.5},
        {"delay mix", i.delay->effect()->dryWetMix(), 0.5},
        {"delay ping-pong", i.delay->effect()->pingPong() ? 1.0 : 0.0, 1},
        {"filter cutoff", i.filter->cutoffFrequency(), 22050},
        {"filter resonance", i.filter->resonance(), 0},
        {"filter booster", i.filterBooster->gain(), 2},
        {"crusher booster", i.crusherBooster->gain(), 1},
        {"master gain", i.masterAmplifier->gain(), 1},
        {"master attenuator", i.masterAttenuator->volume(), 1},
        {"reverb input", i.reverbInputBypass->volume(), 1},
        {"reverb level", i.reverbOutputAmplifier->volume(), 1},
        {"sampler 1 volume", i.core->sampler1->masterVolume(), 4.8},
        {"sampler 2 volume", i.core->sampler2->masterVolume(), 4.8},
        {"sampler pitch decay", i.core->sampler2->pitchDecayDuration(), 0.2},
        {"sampler pitch release", i.core->sampler1->pitchReleaseDuration(), 0.2},
        {"end limiter attack", i.limiter->limiter->attackDuration(), 0.001},
        {"end limiter pre-gain", i.limiter->limiter->preGain(), -20},
    };
    // The case name is added to the message because one loop checks the whole table.
    for (const Case& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-6) << c.name;
    EXPECT_TRUE(i.ampTracker->isStarted());
    // Both layers' samplers must share these modes: legato on, but not monophonic, and their own
    // filter off.
    for (const auto& sampler : i.core->samplers) {
        EXPECT_TRUE(sampler->isLegato());
        EXPECT_FALSE(sampler->isMonophonic());
        EXPECT_FALSE(sampler->filterEnable());
    }
}

TEST_F(Graph, ABalanceMixerClampsItsBalanceAndStartsEven) {
    auto stage = std::make_shared<BalanceMixer>();
    EXPECT_DOUBLE_EQ(stage->input1Attenuator()->volume(), 0.5);
    EXPECT_DOUBLE_EQ(stage->input2Attentuator()->volume(), 0.5);
    EXPECT_TRUE(stage->isStarted());
    // Values outside 0...1 are pulled to the nearest end: 1.7 becomes 1, which silences the first
    // input, and -0.2 becomes 0, which silences the second. Between them, at 0.5, both inputs
    // stand at half volume.
    stage->setBalance(1.7);
    EXPECT_DOUBLE_EQ(stage->balance(), 1);
    EXPECT_DOUBLE_EQ(stage->input1Attenuator()->volume(), 0);
    stage->setBalance(-0.2);
    EXPECT_DOUBLE_EQ(stage->balance(), 0);
    EXPECT_DOUBLE_EQ(stage->input2Attentuator()->volume(), 0);
}

TEST(OSCWaveforms, ComesFromItsRawValuesOnly) {
    EXPECT_EQ(oscWaveformFromRawValue(4), OSCWaveforms::pwm);
    EXPECT_EQ(oscWaveformFromRawValue(0), OSCWaveforms::sine);
    // A number with no waveform, whether too high or negative, gives an empty optional, so callers
    // have to handle that case before using the result.
    EXPECT_EQ(oscWaveformFromRawValue(7), std::nullopt);
    EXPECT_EQ(oscWaveformFromRawValue(-1), std::nullopt);
    // The counts fail when an entry is added to or dropped from either list, a prompt to look
    // again at the raw values above.
    EXPECT_EQ(kAllOSCWaveforms.size(), 5u);
    EXPECT_EQ(kAllVelocityTapers.size(), 3u);
}

} // namespace
