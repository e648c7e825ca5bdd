/*
 * Checks the JSON form of the sequencer state in both directions. A state with unusual values is
 * encoded, decoded and compared field by field; then copies of that valid object are damaged one
 * key or one value at a time to see which the decoder refuses. A refusal comes back as an empty
 * optional, and a missing key is also named in the log. The key list, the sample state and the
 * comparison must cover the same fields, so a new field has to be added to all of them.
 */
#include "app/Audio/OrbelSequencerJSON.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

using nlohmann::json;

namespace {

// The full set of keys the form requires. It drives both the check that encoding writes them and
// the test that removes them one by one.
const char* const kKeys[] = {"tempo",
                             "isEnabledButtonOn",
                             "isRunning",
                             "steps",
                             "gate",
                             "division",
                             "destination",
                             "velocity",
                             "isStepOn",
                             "stepOffset",
                             "currentStepIndex",
                             "nextStepPosition",
                             "nextGateEndPosition",
                             "previousStepPosition",
                             "previousBeatPosition",
                             "heldNotes",
                             "sequencerNotes",
                             "resetSequencerIfNotHoldingNotes"};

// Builds a state with edge values, such as velocity 255, an offset of -24 and note 0, together
// with fractions, so that clamping, rounding or a skipped field shows up after a round trip.
OrbelSequencer playedState() {
    OrbelSequencer s;
    s.tempo = 97.5;
    s.isEnabledButtonOn = 1;
    s.isRunning = 1;
    s.steps = 7;
    s.gate = 0.4;
    s.division = 0.75;
    s.destination = 2;
    s.velocity = 255;
    s.isStepOn[3] = 0;
    s.stepOffset[5] = -24;
    s.stepOffset[6] = 12.5;
    s.currentStepIndex = 4;
    s.nextStepPosition = 12.5;
    s.nextGateEndPosition = 11.2;
    s.previousStepPosition = 12;
    s.previousBeatPosition = 12.3;
    // The repeated 60 is deliberate input: the list must keep its order and duplicates, not
    // collapse into a set.
    for (const std::uint8_t n : {60, 64, 60}) s.heldNotes.push_back(n);
    for (const std::uint8_t n : {0, 255}) s.sequencerNotes.push_back(n);
    s.resetSequencerIfNotHoldingNotes = false;
    return s;
}

// Compares floating-point fields exactly, with no tolerance, so writing to text and reading back
// must keep the full precision of values such as 11.2.
bool sameState(const OrbelSequencer& a, const OrbelSequencer& b) {
    return a.tempo == b.tempo && a.isEnabledButtonOn == b.isEnabledButtonOn && a.isRunning == b.isRunning &&
           a.steps == b.steps && a.gate == b.gate && a.division == b.division && a.destination == b.destination &&
           a.velocity == b.velocity && a.isStepOn == b.isStepOn && a.stepOffset == b.stepOffset &&
           a.currentStepIndex == b.currentStepIndex && a.nextStepPosition == b.nextStepPosition &&
           a.nextGateEndPosition == b.nextGateEndPosition && a.previousStepPosition == b.previousStepPosition &&
           a.previousBeatPosition == b.previousBeatPosition && a.heldNotes == b.heldNotes &&
           a.sequencerNotes == b.sequencerNotes &&
           a.resetSequencerIfNotHoldingNotes == b.resetSequencerIfNotHoldingNotes;
}

} // namespace

TEST(OrbelSequencerJSON, EncodingWritesTheEighteenKeysAndDecodingGivesTheStateBack) {
    const json encoded = encodeSequencer(playedState());
    // The count together with the contains checks below rules out both missing and additional
    // keys.
    ASSERT_EQ(encoded.size(), 18u);
    for (const char* key : kKeys) EXPECT_TRUE(encoded.contains(key)) << key;
    // JSON has one number type, but the library tells integers from floats; these fields must be
    // written without a fraction because the decoder refuses one.
    EXPECT_TRUE(encoded["velocity"].is_number_integer());
    EXPECT_TRUE(encoded["currentStepIndex"].is_number_integer());
    EXPECT_TRUE(encoded["resetSequencerIfNotHoldingNotes"].is_boolean());
    EXPECT_EQ(encoded["heldNotes"], json::array({60, 64, 60}));
    // All 16 slots are written even though the state plays 7 steps, so the settings of unused
    // steps survive.
    EXPECT_EQ(encoded["isStepOn"].size(), 16u);

    // Goes through text, while the later calls hand over a parsed object; both overloads are
    // covered.
    const auto decoded = decodeSequencer(encoded.dump());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(sameState(*decoded, playedState()));

    json extra = encoded;
    extra["swing"] = 0.3;
    extra["name"] = "not ours";
    EXPECT_TRUE(decodeSequencer(extra).has_value()) << "keys not in the form are ignored";
    // A default state must also pass the decoder's own range checks.
    EXPECT_TRUE(sameState(*decodeSequencer(encodeSequencer(OrbelSequencer{})), OrbelSequencer{}));
}

TEST(OrbelSequencerJSON, EveryMissingKeyFailsTheDecodingWithALoggedReason) {
    // Turned on first because the test reads the logged reason as well as the result.
    VLSettings::setEnableLogging(true);
    for (const char* key : kKeys) {
        // A new capture for each key, so a message about an earlier key cannot satisfy the search.
        platform::CapturedLog log;
        json object = encodeSequencer(playedState());
        object.erase(key);
        EXPECT_FALSE(decodeSequencer(object).has_value()) << key;
        const auto messages = log.messages();
        // The key is matched with its quotes, so "steps" cannot be mistaken for a longer name
        // containing it.
        const std::string expected = std::string("the key \"") + key + "\" is missing";
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const std::string& m) { return m.find(expected) != std::string::npos; }))
            << key;
    }
}

TEST(OrbelSequencerJSON, AWrongTypeOrAStateThePatternCannotPlayFailsTheDecoding) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool decodes;
    };
    // Most limits are probed from both sides: steps 1 and 16 pass while 0 and 17 fail, offset 24
    // passes while 25 and -24.5 fail, and division 1 passes while 1.01 fails. Byte fields refuse
    // -1 and 256 instead of wrapping, and step lists must have exactly 16 entries. Types are
    // strict except that a whole number is accepted for a fractional field such as the gate.
    const std::vector<Case> cases{
        {"tempo as text", [](json& o) { o["tempo"] = "120"; }, false},
        {"velocity as a fraction", [](json& o) { o["velocity"] = 90.5; }, false},
        {"velocity above 255", [](json& o) { o["velocity"] = 256; }, false},
        {"velocity below 0", [](json& o) { o["velocity"] = -1; }, false},
        {"a step list as a number", [](json& o) { o["isStepOn"] = 1; }, false},
        {"a step list of 15", [](json& o) { o["isStepOn"].erase(15); }, false},
        {"a step list of 17", [](json& o) { o["stepOffset"].push_back(0); }, false},
        {"a step entry as text", [](json& o) { o["isStepOn"][2] = "on"; }, false},
        {"steps 0", [](json& o) { o["steps"] = 0; }, false},
        {"steps 17", [](json& o) { o["steps"] = 17; }, false},
        {"steps 1", [](json& o) { o["steps"] = 1; }, true},
        {"steps 16", [](json& o) { o["steps"] = 16; }, true},
        {"an offset of 25", [](json& o) { o["stepOffset"][0] = 25; }, false},
        {"an offset of -24.5", [](json& o) { o["stepOffset"][0] = -24.5; }, false},
        {"an offset of 24", [](json& o) { o["stepOffset"][0] = 24; }, true},
        {"division 1.01", [](json& o) { o["division"] = 1.01; }, false},
        {"division -0.01", [](json& o) { o["division"] = -0.01; }, false},
        {"division 1", [](json& o) { o["division"] = 1; }, true},
        {"a held note of 256", [](json& o) { o["heldNotes"][0] = 256; }, false},
        {"a held note of -1", [](json& o) { o["heldNotes"][0] = -1; }, false},
        {"a sounding note as a fraction", [](json& o) { o["sequencerNotes"][0] = 1.5; }, false},
        {"a held note list of 257", [](json& o) { o["heldNotes"] = json(std::vector<int>(257, 60)); }, false},
        {"the step index as a fraction", [](json& o) { o["currentStepIndex"] = 1.5; }, false},
        {"the reset switch as a number", [](json& o) { o["resetSequencerIfNotHoldingNotes"] = 1; }, false},
        {"a whole number written as an integer", [](json& o) { o["gate"] = 1; }, true},
    };
    for (const Case& c : cases) {
        // Starts from a fresh valid object, so the one change is the sole possible cause of a
        // refusal.
        json object = encodeSequencer(playedState());
        c.change(object);
        EXPECT_EQ(decodeSequencer(object).has_value(), c.decodes) << c.name;
    }
    // Broken text must give an empty result, not let the parser's exception escape to the caller.
    EXPECT_FALSE(decodeSequencer(std::string("{\"tempo\": ")).has_value()) << "text that is not JSON";
    EXPECT_FALSE(decodeSequencer(json::array()).has_value()) << "not an object";
}
