/*
 * Pins the parameter catalogue to tables written out by hand: addresses, identifiers, names,
 * ranges, defaults and the texts made from a value. Most parameters store a position from 0 to 1,
 * which realValue turns into the parameter's own unit, while sounds and LFO destinations store the
 * number itself. displayValue writes the text with units or words, valueText the bare real number,
 * and divisionText names a note division. Each test walks its table and calls these free
 * functions, which keep no state here, so the tests can run in any order. A deliberate change to
 * the catalogue needs the same change in these tables.
 */
#include "app/Audio/BaseParameter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The whole catalogue, one row for each case in address order. The row number serves as the
// expected address and as the index into kBaseParameterAllCases, so a case added in the middle
// shifts every row after it.
TEST(BaseParameter, EveryCaseHasItsAddressIdentifierAndDisplayName) {
    struct Case {
        BaseParameter parameter;
        std::int64_t address;
        // Signed like the raw value; findBaseParameter takes its address unsigned, so the lookup
        // test below converts.
        std::string_view identifier;
        std::string_view displayName;
    };
    // Identifiers do not always follow the case name: mainVolume is "volumeControl" and lfo2Enable
    // is "lfoEnable", yet lfo2Waveform keeps its own. Copy them as they are and do not derive
    // them.
    const Case cases[] = {
        {BaseParameter::mainVolume, 0, "volumeControl", "Volume"},
        {BaseParameter::layer1Volume, 1, "layer1Volume", "Layer 1 Volume"},
        {BaseParameter::layer1OscMode, 2, "layer1OscMode", "Layer 1 Mode"},
        {BaseParameter::layer2Volume, 3, "layer2Volume", "Layer 2 Volume"},
        {BaseParameter::layer2OscMode, 4, "layer2OscMode", "Layer 2 Mode"},
        {BaseParameter::layer1Sound, 5, "layer1Sound", "Layer 1 Sound"},
        {BaseParameter::layer2Sound, 6, "layer2Sound", "Layer 2 Sound"},
        {BaseParameter::cutoff, 7, "cutoff", "Filter Cutoff"},
        {BaseParameter::resonance, 8, "resonance", "Filter Rez"},
        {BaseParameter::monoEnable, 9, "monoEnable", "Mono Enable"},
        {BaseParameter::verbEnable, 10, "verbEnable", "Verb Enable"},
        {BaseParameter::verbSize, 11, "verbSize", "Verb Size"},
        {BaseParameter::verbLoCut, 12, "verbLoCut", "Verb LoCut"},
        {BaseParameter::verbMix, 13, "verbMix", "Verb Mix"},
        {BaseParameter::autopanRate, 14, "autopanRate", "Autopan Rate"},
        {BaseParameter::autopanDepth, 15, "autopanDepth", "Autopan Depth"},
        {BaseParameter::limiterAmount, 16, "limiterAmount", "Limiter Amount"},
        {BaseParameter::delayEnable, 17, "delayEnable", "Delay Enable"},
        {BaseParameter::delayTime, 18, "delayTime", "Delay Time"},
        {BaseParameter::delayFeedback, 19, "delayFeedback", "Delay Feedback"},
        {BaseParameter::highPass, 20, "highPass", "Global Hi-Pass"},
        {BaseParameter::layer2HighPass, 21, "layer2HighPass", "Layer 2 Hi-Pass"},
        {BaseParameter::delayMix, 22, "delayMix", "Delay Mix"},
        {BaseParameter::legatoEnable, 23, "legatoEnable", "Legato Enable"},
        {BaseParameter::glideTime, 24, "glideTime", "Glide Time"},
        {BaseParameter::attack, 25, "attack", "Layer 1 Attack"},
        {BaseParameter::decay, 26, "decay", "Layer 1 Decay"},
        {BaseParameter::sustain, 27, "sustain", "Layer 1 Sustain"},
        {BaseParameter::release, 28, "release", "Layer 1 Release"},
        {BaseParameter::phaserEnable, 29, "phaserEnable", "Phaser"},
        {BaseParameter::phaserSpeed, 30, "phaserSpeed", "Phaser Speed"},
        {BaseParameter::phaserFeedback, 31, "phaserFeedback", "Phaser Feedback"},
        {BaseParameter::phaserNotch, 32, "phaserNotch", "Phaser Notch"},
        {BaseParameter::layer1Semi, 33, "layer1Semi", "Layer 1 Semitone"},
        {BaseParameter::layer2Semi, 34, "layer2Semi", "Layer 2 Semitone"},
        {BaseParameter::layer1Detune, 35, "layer1Detune", "Layer 1 Detune"},
        {BaseParameter::layer2Detune, 36, "layer2Detune", "Layer 2 Detune"},
        {BaseParameter::layer1Pan, 37, "layer1Pan", "Layer 1 Pan"},
        {BaseParameter::layer2Pan, 38, "layer2Pan", "Layer 2 Pan"},
        {BaseParameter::layer1PWM, 39, "layer1PWM", "OSC 1 PWM"},
        {BaseParameter::layer2PWM, 40, "layer2PWM", "OSC 2 PWM"},
        {BaseParameter::layer1Waveform, 41, "layer1Waveform", "OSC 1"},
        {BaseParameter::layer2Waveform, 42, "layer2Waveform", "OSC 2"},
        {BaseParameter::lfoSnapbackEnable, 43, "lfoSnapbackEnable", "LFO Snapback Sound"},
        {BaseParameter::lfo1Enable, 44, "lfo1Enable", "LFO 1"},
        {BaseParameter::lfo1Rate, 45, "lfo1Rate", "LFO1 Rate"},
        {BaseParameter::lfo1Amount, 46, "lfo1Amount", "LFO1 Amount"},
        {BaseParameter::lfo1Waveform, 47, "lfo1Waveform", "LFO1 Waveform"},
        {BaseParameter::lfo2Enable, 48, "lfoEnable", "LFO"},
        {BaseParameter::lfo2Rate, 49, "lfoRate", "LFO Rate"},
        {BaseParameter::lfo2Amount, 50, "lfoAmount", "LFO Amount"},
        {BaseParameter::lfo2Waveform, 51, "lfo2Waveform", "LFO Waveform"},
        {BaseParameter::tremoloDepth, 52, "tremoloDepth", "Tremolo Depth"},
        {BaseParameter::tremoloRate, 53, "tremoloRate", "Tremolo Rate"},
        {BaseParameter::crushEnable, 54, "crushEnable", "Lo-Fi Mode"},
        {BaseParameter::crushAmount, 55, "crushAmount", "Crush"},
        {BaseParameter::crushBitRate, 56, "crushBitRate", "Lo-Fi"},
        {BaseParameter::distortionEnable, 57, "distortionEnable", "Fire"},
        {BaseParameter::distortionAmount, 58, "distortionAmount", "Fire Power"},
        {BaseParameter::layerMix, 59, "layerMix", "Layer Mix"},
        {BaseParameter::adsrLinkEnable, 60, "adsrLinkEnable", "ADSR Link"},
        {BaseParameter::attack2, 61, "attack2", "Layer 2 Attack"},
        {BaseParameter::decay2, 62, "decay2", "Layer 2 Decay"},
        {BaseParameter::sustain2, 63, "sustain2", "Layer 2 Sustain"},
        {BaseParameter::release2, 64, "release2", "Layer 2 Release"},
        {BaseParameter::globalBend, 65, "globalBend", "Quick Tune"},
        {BaseParameter::seqEnable, 66, "seqEnable", "Sequencer"},
        {BaseParameter::seqDivision, 67, "seqDivision", "Seq Rate"},
        {BaseParameter::seqGate, 68, "seqGate", "Seq Gate"},
        {BaseParameter::seqTotalSteps, 69, "seqTotalSteps", "Seq Total Steps"},
        {BaseParameter::seqDestination, 70, "seqDestination", "Seq Destination"},
        {BaseParameter::seqStep1Offset, 71, "seqStep1Offset", "Seq Step 1"},
        {BaseParameter::seqStep2Offset, 72, "seqStep2Offset", "Seq Step 2"},
        {BaseParameter::seqStep3Offset, 73, "seqStep3Offset", "Seq Step 3"},
        {BaseParameter::seqStep4Offset, 74, "seqStep4Offset", "Seq Step 4"},
        {BaseParameter::seqStep5Offset, 75, "seqStep5Offset", "Seq Step 5"},
        {BaseParameter::seqStep6Offset, 76, "seqStep6Offset", "Seq Step 6"},
        {BaseParameter::seqStep7Offset, 77, "seqStep7Offset", "Seq Step 7"},
        {BaseParameter::seqStep8Offset, 78, "seqStep8Offset", "Seq Step 8"},
        {BaseParameter::seqStep9Offset, 79, "seqStep9Offset", "Seq Step 9"},
        {BaseParameter::seqStep10Offset, 80, "seqStep10Offset", "Seq Step 10"},
        {BaseParameter::seqStep11Offset, 81, "seqStep11Offset", "Seq Step 11"},
        {BaseParameter::seqStep12Offset, 82, "seqStep12Offset", "Seq Step 12"},
        {BaseParameter::seqStep13Offset, 83, "seqStep13Offset", "Seq Step 13"},
        {BaseParameter::seqStep14Offset, 84, "seqStep14Offset", "Seq Step 14"},
        {BaseParameter::seqStep15Offset, 85, "seqStep15Offset", "Seq Step 15"},
        {BaseParameter::seqStep16Offset, 86, "seqStep16Offset", "Seq Step 16"},
        {BaseParameter::seqStep1Toggle, 87, "seqStep1Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep2Toggle, 88, "seqStep2Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep3Toggle, 89, "seqStep3Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep4Toggle, 90, "seqStep4Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep5Toggle, 91, "seqStep5Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep6Toggle, 92, "seqStep6Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep7Toggle, 93, "seqStep7Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep8Toggle, 94, "seqStep8Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep9Toggle, 95, "seqStep9Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep10Toggle, 96, "seqStep10Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep11Toggle, 97, "seqStep11Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep12Toggle, 98, "seqStep12Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep13Toggle, 99, "seqStep13Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep14Toggle, 100, "seqStep14Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep15Toggle, 101, "seqStep15Toggle", "Seq Step Toggle"},
        {BaseParameter::seqStep16Toggle, 102, "seqStep16Toggle", "Seq Step Toggle"},
        {BaseParameter::modwheelDestination, 103, "modwheelDestination", "Modwheel Destination"},
        {BaseParameter::lfo1Dest1BaseValue, 104, "lfo1Dest1BaseValue", "LFO1 Dest BaseValue"},
        {BaseParameter::lfo1Dest1Param, 105, "lfo1Dest1Param", "LFO1 Destination"},
        {BaseParameter::lfo2Dest1BaseValue, 106, "lfo2Dest1BaseValue", "LFO Dest 1 BaseValue"},
        {BaseParameter::lfo2Dest1Param, 107, "lfo2Dest1Param", "LFO Dest 1"},
        {BaseParameter::lfo2Dest2BaseValue, 108, "lfo2Dest2BaseValue", "LFO Dest 2 BaseValue"},
        {BaseParameter::lfo2Dest2Param, 109, "lfo2Dest2Param", "LFO Dest 2"},
        {BaseParameter::lfo2Mode, 110, "lfo2Mode", "LFO Mode"},
        {BaseParameter::empty, 111, "empty", "---"},
    };
    // Stops the test when a case was added without a row, since the loop uses one index for both
    // lists. The addresses run from 0 to 111, which makes 112 rows.
    ASSERT_EQ(std::size(cases), kBaseParameterCount);
    std::set<std::string_view> identifiers;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(rawValue(c.parameter), c.address) << c.identifier;
        // Together with the address check this proves that the list of all cases is sorted by
        // address without gaps.
        EXPECT_EQ(kBaseParameterAllCases[i], c.parameter) << c.identifier;
        EXPECT_EQ(identifier(c.parameter), c.identifier) << c.address;
        // The prefix is joined without a separator and the identifier keeps its case: cutoff
        // becomes "pixtorncutoff".
        EXPECT_EQ(hostIdentifier(c.parameter), "pixtorn" + std::string(c.identifier)) << c.address;
        EXPECT_EQ(displayName(c.parameter), c.displayName) << c.identifier;
        identifiers.insert(c.identifier);
    }
    // The set drops duplicates, so two rows with one identifier would leave it smaller than the
    // count. Display names are not held to this: all sixteen step toggles read "Seq Step Toggle".
    EXPECT_EQ(identifiers.size(), kBaseParameterCount) << "identifiers must be unique";
}

// Covers both ways from a number to a case: the signed raw value and the unsigned address. Numbers
// outside 0 to 111 must give an empty optional, not the nearest case.
TEST(BaseParameter, RawValuesAndAddressesOutsideTheCatalogueGiveNone) {
    // The first, one from the middle and the last. The ASSERT keeps an empty optional from being
    // dereferenced on the next line.
    for (const std::int64_t raw : {std::int64_t{0}, std::int64_t{57}, std::int64_t{111}}) {
        ASSERT_TRUE(baseParameterFromRawValue(raw).has_value()) << raw;
        EXPECT_EQ(rawValue(*baseParameterFromRawValue(raw)), raw);
    }
    // 112 is the first number past the end and -1 the last before the start; the two extremes
    // catch a check that overflows or narrows the value.
    for (const std::int64_t raw : {std::int64_t{112}, std::int64_t{-1}, INT64_MAX, INT64_MIN})
        EXPECT_FALSE(baseParameterFromRawValue(raw).has_value()) << raw;

    // The lookup equals a walk over every case from the first.
    for (const std::uint64_t address : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{111}, std::uint64_t{112},
                                        std::uint64_t{1} << 40, UINT64_MAX}) {
        // Stays empty when no case matches, so for 112 and above the lookup has to return none as
        // well.
        std::optional<BaseParameter> walked;
        for (const BaseParameter p : kBaseParameterAllCases)
            if (static_cast<std::uint64_t>(rawValue(p)) == address) {
                walked = p;
                break;
            }
        // The address 1 << 40 has only zeros in its low 32 bits: a lookup that cut it to 32 bits
        // would find mainVolume here, where the walk finds nothing.
        EXPECT_EQ(findBaseParameter(address), walked) << address;
    }
    // A fixed answer beside the comparison, so that the lookup and the walk cannot agree on a
    // wrong one.
    EXPECT_EQ(findBaseParameter(0), BaseParameter::mainVolume);
}

// Samples the catalogue rather than repeating it: bounds are in real units, defaults in the stored
// form. The second half checks which cases are offered in the host's tree.
TEST(BaseParameter, RangesDefaultsAndTheHostTreeFollowTheCatalogue) {
    struct Case {
        BaseParameter parameter;
        double minimum;
        double maximum;
        // As stored, so it need not lie between the bounds: cutoff has 1, a full position, with
        // bounds of 110 and 20000, and lfo2Dest1Param has 2 with bounds of 0 and 1.
        float defaultValue;
    };
    // Step offsets differ in their defaults: 0.75 of the way from -24 to 24 is 12, an octave up,
    // while 0.5 is 0. The default of seqTotalSteps, 7/15 of the way from 1 to 16, is 8 steps.
    const Case cases[] = {
        {BaseParameter::mainVolume, 0, 1.2, 0.777f},        {BaseParameter::layer1Sound, 0, 10000, 206},
        {BaseParameter::layer2Sound, 0, 10000, 74},          {BaseParameter::cutoff, 110, 20000, 1},
        {BaseParameter::phaserNotch, 100, 1500, 0},          {BaseParameter::layer1Semi, -12, 12, 0.5f},
        {BaseParameter::seqTotalSteps, 1, 16, 7.0f / 15.0f},        {BaseParameter::seqStep1Offset, -24, 24, 0.5f},
        {BaseParameter::seqStep2Offset, -24, 24, 0.75f},     {BaseParameter::seqStep16Offset, -24, 24, 0.75f},
        {BaseParameter::seqStep15Offset, -24, 24, 0.5f},     {BaseParameter::seqStep9Toggle, 0, 1, 1},
        {BaseParameter::modwheelDestination, 0, 3, 0.33333334f}, {BaseParameter::lfo1Dest1Param, 0, 1, 1},
        {BaseParameter::lfo2Dest1Param, 0, 1, 2},            {BaseParameter::lfo2Dest2Param, 0, 1, 0},
        {BaseParameter::lfo2Mode, 0, 2, 0},                  {BaseParameter::empty, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(range(c.parameter).lowerBound, c.minimum) << identifier(c.parameter);
        EXPECT_EQ(range(c.parameter).upperBound, c.maximum) << identifier(c.parameter);
        // An exact comparison of floats, so the table needs float literals: 7.0f / 15.0f is
        // divided in float, and the same fraction worked out in double could differ in the last
        // bits.
        EXPECT_EQ(defaultValue(c.parameter), c.defaultValue) << identifier(c.parameter);
    }

    std::size_t inTree = 0;
    for (const BaseParameter p : kBaseParameterAllCases) inTree += isInHostTree(p) ? 1 : 0;
    // 112 cases less the four named below. Both checks together prove that exactly those four are
    // left out; a new case changes this number if it joins the tree.
    EXPECT_EQ(inTree, 108u);
    for (const BaseParameter p : {BaseParameter::highPass, BaseParameter::legatoEnable, BaseParameter::crushBitRate,
                                  BaseParameter::empty})
        EXPECT_FALSE(isInHostTree(p)) << identifier(p);
}

// Joins the two halves of the test before: the stored default, put through realValue, must give
// the number a user would expect.
TEST(BaseParameter, DefaultsReadInRealUnitsAsTheirRolesSay) {
    struct Case {
        BaseParameter parameter;
        double expected;
        // Zero demands the exact number. Room is left where float arithmetic cannot hit it, such
        // as 7/15, which has no exact binary form.
        double tolerance;
    };
    // The volume is 0.777 of 1.2, which is 0.9324. The sound and the LFO destination pass through
    // unscaled: 206 stays 206 and is not multiplied by the upper bound of 10000.
    const Case cases[] = {
        {BaseParameter::mainVolume, 0.9324, 1e-6}, {BaseParameter::cutoff, 20000, 0},
        {BaseParameter::verbLoCut, 109, 1e-4},    {BaseParameter::release, 0.47, 0.005},
        {BaseParameter::seqTotalSteps, 8, 1e-5}, {BaseParameter::seqStep1Offset, 0, 0},
        {BaseParameter::seqStep2Offset, 12, 0},   {BaseParameter::layer1Sound, 206, 0},
        {BaseParameter::lfo2Dest1Param, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(realValue(c.parameter, defaultValue(c.parameter)), c.expected, c.tolerance)
            << identifier(c.parameter);
}

// Goes through the kinds of text a parameter can have: seconds, hertz, percent, on and off, whole
// steps, note divisions and names from a list.
TEST(BaseParameter, DisplayAndValueTextsFollowEachKindOfText) {
    struct Case {
        BaseParameter parameter;
        // The stored form again: a position from 0 to 1 for most rows, the number itself for
        // layer1Sound and lfo2Dest1Param.
        float u;
        std::string_view display;
    };
    // Switches do not share one threshold: verbEnable is on from 0.5, while lfo1Enable is still
    // off there and distortionEnable even at 0.999. Percentages show the position cut to a whole
    // number, so a volume of 0.777 reads 77%, not the 93% of its real value. Some scales run
    // backwards: phaserNotch falls from 1500 to 100 Hz as the position rises, and lfo1Rate reaches
    // its shortest division at 1. modwheelDestination spreads 0 to 3 over the position, so 0.7
    // gives 2.1 and picks entry 2, "LFO 2 Rate".
    const Case cases[] = {
        {BaseParameter::attack, 0.5f, "1.77 sec"},
        {BaseParameter::cutoff, 0.5f, "2129 Hz"},
        {BaseParameter::layer2HighPass, 0.5f, "282.84 Hz"},
        {BaseParameter::highPass, 0.0f, "0.00 Hz"},
        {BaseParameter::mainVolume, 0.777f, "77%"},
        {BaseParameter::verbLoCut, 0.1f, "10%"},
        {BaseParameter::verbEnable, 0.5f, "On"},
        {BaseParameter::verbEnable, 0.49f, "Off"},
        {BaseParameter::lfo1Enable, 0.5f, "Off"},
        {BaseParameter::lfo1Enable, 1.0f, "On"},
        {BaseParameter::distortionEnable, 0.999f, "Off"},
        {BaseParameter::seqStep4Toggle, 0.5f, "On"},
        {BaseParameter::layer1OscMode, 0.5f, "PCM"},
        {BaseParameter::layer2OscMode, 0.2f, "Analog"},
        {BaseParameter::layer1Semi, 0.5f, "0"},
        {BaseParameter::layer1Semi, 0.0f, "-12"},
        {BaseParameter::layer2Semi, 1.0f, "12"},
        {BaseParameter::seqStep1Offset, 0.75f, "12"},
        {BaseParameter::seqTotalSteps, 0.48f, "8"},
        {BaseParameter::layer1Detune, 0.25f, "-0.50"},
        {BaseParameter::globalBend, 0.5f, "0.00"},
        {BaseParameter::phaserNotch, 0.0f, "1500.00 Hz"},
        {BaseParameter::phaserNotch, 1.0f, "100.00 Hz"},
        {BaseParameter::seqDivision, 0.72f, "1/16"},
        {BaseParameter::delayTime, 0.3f, "1/16 D"},
        {BaseParameter::delayTime, 0.0f, "1/64"},
        {BaseParameter::lfo1Rate, 1.0f, "1/64"},
        {BaseParameter::lfo2Rate, 0.0f, "8 Bars"},
        {BaseParameter::tremoloRate, 0.25f, "1 Bar"},
        {BaseParameter::layer1PWM, 0.995f, "SQUARE"},
        {BaseParameter::layer1PWM, 0.99f, "99%"},
        {BaseParameter::layer2Waveform, 0.75f, "Saw"},
        {BaseParameter::layer1Waveform, 1.0f, "Pulse"},
        {BaseParameter::lfo1Waveform, 0.7f, "Up Ramp/Uni-Tri"},
        {BaseParameter::lfo2Waveform, 1.0f, "Down Ramp/Uni-Tri"},
        {BaseParameter::crushBitRate, 1.0f, "2-bit"},
        {BaseParameter::crushBitRate, 0.39f, "12-bit"},
        {BaseParameter::layerMix, 0.0f, "L1 100% | L2 0%"},
        {BaseParameter::layerMix, 0.5f, "L1 51% | L2 50%"},
        {BaseParameter::layerMix, 1.0f, "L1 0% | L2 100%"},
        {BaseParameter::seqDestination, 0.5f, "Layer 1"},
        {BaseParameter::seqDestination, 1.0f, "Layer 2"},
        {BaseParameter::modwheelDestination, 1.0f / 3.0f, "Layer Mix"},
        {BaseParameter::modwheelDestination, 0.7f, "LFO 2 Rate"},
        {BaseParameter::modwheelDestination, 1.0f, "Tremolo"},
        {BaseParameter::modwheelDestination, 0.0f, "Filter Cutoff"},
        {BaseParameter::lfo2Mode, 1.0f, "One shot"},
        {BaseParameter::lfo2Mode, 0.5f, "Restart"},
        {BaseParameter::lfo2Mode, 0.0f, "Free"},
        {BaseParameter::layer1Sound, 206.0f, "Updated"},
        {BaseParameter::lfo2Dest1Param, 2.0f, "Updated"},
        {BaseParameter::empty, 0.3f, ""},
    };
    // The position is printed as well, because many parameters have several rows and the
    // identifier alone would not tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(displayValue(c.parameter, c.u), c.display) << identifier(c.parameter) << " at " << c.u;
}

// Unlike displayValue this writes no unit and no word: cutoff at the top is "20000.00" without Hz,
// and a switch that is on is "1.00".
TEST(BaseParameter, ValueTextWritesTheRealValueWithTwoDecimals) {
    struct Case {
        BaseParameter parameter;
        float u;
        std::string_view text;
    };
    // Parameters with whole steps are brought to a whole number before the decimals are added:
    // 0.52 on layer1Semi is 0.48 semitones and reads "0.00", and sound 74.4 reads "74.00". The
    // volume has no such steps, so half of 1.2 reads "0.60".
    const Case cases[] = {
        {BaseParameter::cutoff, 1.0f, "20000.00"},   {BaseParameter::layer1Semi, 0.5f, "0.00"},
        {BaseParameter::layer1Semi, 0.52f, "0.00"},  {BaseParameter::mainVolume, 0.5f, "0.60"},
        {BaseParameter::layer1Sound, 206.0f, "206.00"}, {BaseParameter::layer2Sound, 74.4f, "74.00"},
        {BaseParameter::lfo2Dest1Param, 2.0f, "2.00"}, {BaseParameter::distortionAmount, 0.0f, "1.00"},
        {BaseParameter::verbEnable, 0.5f, "1.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.parameter, c.u), c.text) << identifier(c.parameter) << " at " << c.u;
}

// The position is spread over 17 divisions, index 0 to 16, and rounded to the nearest. Rates run
// the other way round from times, hence the reversed flag.
TEST(BaseParameter, DivisionTextRoundsInFloatAndStaysWithinTheDivisions) {
    struct Case {
        float u;
        bool reversed;
        // Counts from the shortest division, "1/64", whether reversed or not; the flag turns the
        // position round and leaves the list alone.
        std::int64_t index;
        std::string_view text;
    };
    // Worked through: 0.3 times 16 is 4.8, which rounds to 5; 0.72 reversed leaves 0.28, times 16
    // is 4.48, which gives 4. Positions outside 0 to 1 stop at the nearer end, so 1.5 gives 16 and
    // -2 reversed gives 16 too. NaN has no nearer end and has to give 0.
    const Case cases[] = {
        {0.0f, false, 0, "1/64"},    {1.0f, false, 16, "8 Bars"},   {0.0f, true, 16, "8 Bars"},
        {1.0f, true, 0, "1/64"},     {0.72f, true, 4, "1/16"},      {0.3f, false, 5, "1/16 D"},
        {0.03125f, false, 1, "1/64 D"}, // 0.5 rounds away from zero
        {1.5f, false, 16, "8 Bars"}, {-0.5f, false, 0, "1/64"},     {-2.0f, true, 16, "8 Bars"},
        {std::numeric_limits<float>::quiet_NaN(), false, 0, "1/64"},
        {std::numeric_limits<float>::infinity(), false, 16, "8 Bars"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(divisionIndex(c.u, c.reversed), c.index) << c.u << (c.reversed ? " reversed" : "");
        // Checked beside the index, so a failure shows whether the rounding or the list of names
        // is at fault.
        EXPECT_EQ(divisionText(c.u, c.reversed), c.text) << c.u << (c.reversed ? " reversed" : "");
    }
}

// Values may arrive that no control would send. In C++, converting NaN, an infinity or a float too
// large for the integer type is undefined, so the texts must deal with them before any conversion
// to an index or whole number.
TEST(BaseParameter, TextsOfUnusableValuesStayWellFormed) {
    // The last two are finite but far outside every position; 1e30 does not fit even a 64-bit
    // integer.
    const float unusable[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -5.0f, 1e30f};
    // Walks the whole catalogue, so a new parameter is covered without a row of its own.
    for (const BaseParameter p : kBaseParameterAllCases)
        for (const float u : unusable) {
            // Asks only that no exception comes out; what the text says is pinned by the two
            // checks at the end.
            EXPECT_NO_THROW((void)displayValue(p, u)) << identifier(p);
            EXPECT_NO_THROW((void)valueText(p, u)) << identifier(p);
        }
    // NaN reads as the bottom of the scale, as it does for the divisions above.
    EXPECT_EQ(displayValue(BaseParameter::mainVolume, std::numeric_limits<float>::quiet_NaN()), "0%");
    // A list of names must not be indexed below its start: a negative position gives a proper
    // entry.
    EXPECT_EQ(displayValue(BaseParameter::layer1Waveform, -5.0f), "Sine");
}
