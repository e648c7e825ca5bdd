/*
 * Checks how an InstrumentPreset is created, written and read back. It has two stored forms: JSON
 * text, read by the strict decodeJSON, which refuses the whole preset over one bad member, and a
 * property list dictionary, read by a lenient constructor that puts defaults in place of what it
 * can't use. Most tests take a preset through one of these forms and compare the result with the
 * source. The rest cover fresh uids, the version taken from the main bundle, and values or text
 * that JSON can't hold as they are.
 */
#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using json = nlohmann::json;

// Accepts 36 characters: hyphens at 8, 13, 18 and 23, and digits or A to F elsewhere, so
// lower-case hex fails. The cast to unsigned char is needed because isdigit is undefined for
// negative char values.
bool isUpperCaseUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

// The results are dereferenced unchecked, so the text has to be a JSON object; malformed text
// makes json::parse throw. The dictionary is returned by value because the parsed list is gone
// after this statement.
PropertyListDictionary dictionaryOf(const std::string& jsonText) {
    return *platform::propertyListFromJSON(json::parse(jsonText))->dictionary();
}

// A preset's JSON with one member replaced (or removed, for a null value).
std::string withMember(const InstrumentPreset& preset, const std::string& key, const json& value) {
    auto object = json::parse(preset.jsonText());
    // As null stands for removal, this helper can't write an explicit null member. The assignment
    // below also adds a key that was absent, which the "unknown key" and "path as number" rows
    // rely on.
    if (value.is_null()) object.erase(key);
    else object[key] = value;
    return object.dump();
}

// The whole-number fields hold different values (4, 2, 3, 17, 5), so a reader or writer that swaps
// two of them is caught. The info text has quotes, a tab and a newline because JSON must escape
// them.
InstrumentPreset samplePreset() {
    InstrumentPreset preset("Glass Pad");
    preset.position = 4;
    preset.infoText = "Soft \"glass\" pad\twith tabs\nand lines";
    preset.modWheelDestination = ModwheelDestination::tremolo;
    preset.isUser = true;
    preset.category = 2;
    preset.bankNumber = 3;
    preset.programChangeNumber = 17;
    preset.presetCategory = 5;
    preset.version = "12";
    preset.seqTempo = 97.25;
    preset.parameterValues = {std::make_shared<const ParameterValuePair>("pixtornvolumeControl", 0.1f),
                              std::make_shared<const ParameterValuePair>("pixtornlayer1Sound", 206.0f)};
    return preset;
}

}  // namespace

TEST(InstrumentPreset, DefaultPresetHasAFreshUpperCaseUidEqualToItsOriginalUid) {
    // Both have the same name, which shows that the uid doesn't depend on it.
    const InstrumentPreset a("Init"), b("Init");
    EXPECT_TRUE(isUpperCaseUUID(a.uid)) << a.uid;
    EXPECT_EQ(a.uid, a.originalUid);
    EXPECT_NE(a.uid, b.uid);
    EXPECT_EQ(a.name, "Init");
    EXPECT_EQ(a.infoText, "Primara Pixtorn");
    EXPECT_EQ(a.modWheelDestination, ModwheelDestination::layerMix);
    EXPECT_EQ(a.seqTempo, 120.0);
    EXPECT_FALSE(a.pathOnDisk);
    EXPECT_TRUE(a.parameterValues.empty());
}

TEST(InstrumentPreset, VersionIsTheMainBundlesBuildNumberOrUnknown) {
    // The main bundle is shared by the whole test program, so its dictionary is copied here and
    // put back at the end; otherwise later tests would see version 31.
    const auto saved = Bundle::main().infoDictionary();
    Bundle::main().setInfoDictionary(std::nullopt);
    EXPECT_EQ(InstrumentPreset("A").version, "unknown version");
    // An integer build number is not converted to text and counts as unknown.
    Bundle::main().setInfoDictionary(PropertyListDictionary{{"CFBundleVersion", std::int64_t{7}}});
    EXPECT_EQ(InstrumentPreset("A").version, "unknown version");
    Bundle::main().setInfoDictionary(PropertyListDictionary{{"CFBundleVersion", "31"}});
    EXPECT_EQ(InstrumentPreset("A").version, "31");
    // A dictionary without a version gets the bundle's build number, just as a new preset does.
    EXPECT_EQ(InstrumentPreset(PropertyListDictionary{}, false).version, "31");
    Bundle::main().setInfoDictionary(saved);
}

TEST(InstrumentPreset, JSONFormRoundTripsEveryField) {
    auto preset = samplePreset();
    // One pass without a path and one with it: an unset path leaves the key out of the JSON
    // altogether.
    for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>("/a/b")}) {
        preset.pathOnDisk = path;
        const auto text = preset.jsonText();
        EXPECT_EQ(json::parse(text).contains("pathOnDisk"), path.has_value()) << text;
        const auto back = InstrumentPreset::decodeJSON(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->uid, preset.uid);
        EXPECT_EQ(back->name, preset.name);
        EXPECT_EQ(back->position, 4);
        EXPECT_EQ(back->infoText, preset.infoText);
        EXPECT_EQ(back->modWheelDestination, ModwheelDestination::tremolo);
        EXPECT_TRUE(back->isUser);
        EXPECT_EQ(back->category, 2);
        EXPECT_EQ(back->bankNumber, 3);
        EXPECT_EQ(back->programChangeNumber, 17);
        EXPECT_EQ(back->pathOnDisk, path);
        EXPECT_EQ(back->presetCategory, 5);
        EXPECT_EQ(back->version, "12");
        EXPECT_EQ(back->originalUid, preset.originalUid);
        EXPECT_EQ(back->seqTempo, 97.25);
        ASSERT_EQ(back->parameterValues.size(), 2u);
        EXPECT_EQ(back->parameterValues[1]->identifier, "pixtornlayer1Sound");
        EXPECT_EQ(back->parameterValues[1]->value, 206.0f);
    }
    // 32-bit values are written in their shortest form.
    EXPECT_NE(preset.jsonText().find("\"value\":0.1}"), std::string::npos) << preset.jsonText();
}

TEST(InstrumentPreset, ValuesReadBackBitExact) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Edge cases of float: negative zero, the smallest subnormal (1e-45 rounds to it), the
    // smallest normal number and the largest finite one. 16777217 is 2^24 + 1, which a float can't
    // hold, so it is stored as 16777216.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.1f, 1e-45f, 1.17549435e-38f,
                                 std::numeric_limits<float>::max(), 16777217.0f, 3.4e-5f, 10000.0f};
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach the whole exponent range, unlike random numbers from an
        // interval. Those that form nan or infinity are skipped, as JSON has no number for them.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f)) values.push_back(f);
    }
    InstrumentPreset preset("Bits");
    for (std::size_t i = 0; i < values.size(); ++i)
        preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>("p", values[i]));
    // The added 1e-15 is far below float precision near 0.1, so it survives only if the tempo
    // stays a double all the way.
    preset.seqTempo = 0.1 + 1e-15;
    const auto back = InstrumentPreset::decodeJSON(preset.jsonText());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->parameterValues.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Bits are compared because -0.0f == 0.0f is true and would hide a lost sign.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back->parameterValues[i]->value), std::bit_cast<std::uint32_t>(values[i]))
            << "value " << values[i];
    }
    EXPECT_EQ(back->seqTempo, preset.seqTempo);
    const InstrumentPreset viaDictionary(*preset.dictionaryRepresentation(), false);
    // The dictionary form is only sampled: every 97th value, about two thousand in all.
    for (std::size_t i = 0; i < values.size(); i += 97) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(viaDictionary.parameterValues[i]->value),
                  std::bit_cast<std::uint32_t>(values[i]));
    }
}

TEST(InstrumentPreset, StrictReaderRefusesMissingKeysAndWrongTypes) {
    const auto preset = samplePreset();
    struct Case {
        const char* name;
        std::string key;
        json value;
        // Whether the preset as a whole decodes; a single refused member leaves no preset at all.
        bool decodes;
    };
    // A real number passes for an integer if it is whole: 3.0 decodes and 2.5 doesn't. 1e19 is
    // whole but above the 64-bit maximum of about 9.22e18. Numbers and texts don't pass for
    // booleans, an integer does pass for the tempo, and unknown keys are ignored.
    const Case cases[] = {
        {"no version", "version", nullptr, false},
        {"no uid", "uid", nullptr, false},
        {"no seqTempo", "seqTempo", nullptr, false},
        {"wheel 7", "modWheelDestination", 7, false},
        {"wheel -1", "modWheelDestination", -1, false},
        {"wheel 3.0", "modWheelDestination", 3.0, true},
        {"position 2.5", "position", 2.5, false},
        {"position 3.0", "position", 3.0, true},
        {"position past 64 bits", "position", 1e19, false},
        {"position as text", "position", "3", false},
        {"isUser 1", "isUser", 1, false},
        {"isUser text", "isUser", "true", false},
        {"tempo as integer", "seqTempo", 90, true},
        {"name as number", "name", 5, false},
        {"pairs not an array", "parameterValues", json::object(), false},
        {"pair without value", "parameterValues", json::array({{{"identifier", "x"}}}), false},
        {"pair without identifier", "parameterValues", json::array({{{"value", 0.5}}}), false},
        {"pair that is a number", "parameterValues", json::array({1}), false},
        {"unknown key", "colour", "red", true},
        {"path as number", "pathOnDisk", 3, false},
    };
    for (const auto& c : cases) {
        // One member of an otherwise valid preset changes per row, so a refusal can only come from
        // that member.
        const auto decoded = InstrumentPreset::decodeJSON(withMember(preset, c.key, c.value));
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name;
    }
    // Cut-off text and a top level that is not an object give an empty result, not an exception.
    EXPECT_FALSE(InstrumentPreset::decodeJSON("{\"uid\":"));
    EXPECT_FALSE(InstrumentPreset::decodeJSON("[]"));
}

TEST(InstrumentPreset, LenientReaderFillsDefaultsForWhatIsMissingOrMistyped) {
    // Nothing is given here, so each field checked below shows its fallback. Name and info text
    // differ from those of a preset made by name.
    const auto empty = InstrumentPreset(PropertyListDictionary{}, false);
    EXPECT_EQ(empty.name, "PresetFromDictionary");
    EXPECT_TRUE(isUpperCaseUUID(empty.uid));
    EXPECT_EQ(empty.originalUid, empty.uid);
    EXPECT_EQ(empty.infoText, "Primara Pixtorn Preset");
    EXPECT_EQ(empty.modWheelDestination, ModwheelDestination::layerMix);
    EXPECT_EQ(empty.seqTempo, 120.0);
    EXPECT_TRUE(empty.parameterValues.empty());

    struct Case {
        const char* name;
        const char* json;
        // Passed as the constructor's second argument; true gives a fresh uid even if the
        // dictionary holds one.
        bool newUID;
        std::function<void(const InstrumentPreset&)> check;
    };
    // Much of this input would make the strict reader refuse the preset. Here a wheel of 7 becomes
    // layerMix and a position of 2.5 becomes 0, while 3.0 still gives 3. In the last row, one
    // element that is not a dictionary empties the whole pair list, including the good pair before
    // it.
    const Case cases[] = {
        {"text uid kept unchanged", R"({"uid":"not-a-uuid"})", false,
         [](const InstrumentPreset& p) { EXPECT_EQ(p.uid, "not-a-uuid"); }},
        {"numeric uid fresh", R"({"uid":5})", false, [](const InstrumentPreset& p) { EXPECT_TRUE(isUpperCaseUUID(p.uid)); }},
        {"newUID replaces uid", R"({"uid":"abc"})", true, [](const InstrumentPreset& p) { EXPECT_NE(p.uid, "abc"); }},
        {"wheel 7 gives layerMix", R"({"modWheelDestination":7})", false,
         [](const InstrumentPreset& p) { EXPECT_EQ(p.modWheelDestination, ModwheelDestination::layerMix); }},
        {"wheel 0 kept", R"({"modWheelDestination":0})", false,
         [](const InstrumentPreset& p) { EXPECT_EQ(p.modWheelDestination, ModwheelDestination::cutoff); }},
        {"integer tempo", R"({"seqTempo":90})", false, [](const InstrumentPreset& p) { EXPECT_EQ(p.seqTempo, 90.0); }},
        {"fractional position", R"({"position":2.5})", false, [](const InstrumentPreset& p) { EXPECT_EQ(p.position, 0); }},
        {"whole real position", R"({"position":3.0})", false, [](const InstrumentPreset& p) { EXPECT_EQ(p.position, 3); }},
        {"isUser as number", R"({"isUser":1})", false, [](const InstrumentPreset& p) { EXPECT_FALSE(p.isUser); }},
        {"category not read, originalUid the uid", R"({"uid":"U","category":5,"originalUid":"O"})", false,
         [](const InstrumentPreset& p) {
             EXPECT_EQ(p.category, 0);
             // The stored "O" is ignored: a preset read this way takes its own uid as the original
             // one.
             EXPECT_EQ(p.originalUid, "U");
         }},
        {"pair without value or identifier", R"({"parameterValues":[{"identifier":"pixtornx"},{"value":0.5}]})", false,
         [](const InstrumentPreset& p) {
             // An incomplete pair keeps its place, with 0 or an empty identifier filled in. If
             // this assertion fails it leaves only the lambda, so the remaining rows still run.
             ASSERT_EQ(p.parameterValues.size(), 2u);
             EXPECT_EQ(p.parameterValues[0]->value, 0.0f);
             EXPECT_EQ(p.parameterValues[1]->identifier, "");
             EXPECT_EQ(p.parameterValues[1]->value, 0.5f);
         }},
        {"number among the pairs", R"({"parameterValues":[{"identifier":"a","value":1},3]})", false,
         [](const InstrumentPreset& p) { EXPECT_TRUE(p.parameterValues.empty()); }},
    };
    for (const auto& c : cases) {
        // Adds the row's name to failures reported inside the check functions.
        SCOPED_TRACE(c.name);
        c.check(InstrumentPreset(dictionaryOf(c.json), c.newUID));
    }
}

TEST(InstrumentPreset, DictionaryFormDropsCategoryAndOriginalUid) {
    auto preset = samplePreset();
    // Both fields get values the reader would not fall back to, so their loss shows in the copy
    // below.
    preset.category = 5;
    preset.originalUid = "SOMETHING ELSE";
    const auto dictionary = preset.dictionaryRepresentation();
    ASSERT_TRUE(dictionary);
    EXPECT_TRUE(dictionary->at("parameterValues").array());
    const InstrumentPreset back(*dictionary, false);
    EXPECT_EQ(back.uid, preset.uid);
    EXPECT_EQ(back.originalUid, preset.uid);
    EXPECT_EQ(back.category, 0);
    EXPECT_EQ(back.infoText, preset.infoText);
    EXPECT_EQ(back.seqTempo, preset.seqTempo);

    // The copy's original uid is the new uid as well, so it keeps no link to the preset it came
    // from.
    const auto copy = preset.copyWithNewUID();
    EXPECT_NE(copy.uid, preset.uid);
    EXPECT_EQ(copy.originalUid, copy.uid);
    EXPECT_EQ(copy.name, preset.name);
    EXPECT_EQ(copy.parameterValues.size(), preset.parameterValues.size());
}

TEST(InstrumentPreset, NonFiniteValuesAreWrittenAsDefaultsWithALoggedLine) {
    InstrumentPreset preset("Broken");
    // This identifier belongs to no known parameter, so there is no default to look up and 0 is
    // written.
    preset.parameterValues = {std::make_shared<const ParameterValuePair>("pixtornunknownThing", NAN)};
    preset.seqTempo = INFINITY;
    // jsonText prints its complaint to standard output, so the capture has to start before the
    // call and end before the text is searched.
    testing::internal::CaptureStdout();
    const auto text = preset.jsonText();
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("deboog: preset \"Broken\" holds nan for \"pixtornunknownThing\""), std::string::npos) << out;
    EXPECT_NE(out.find("the tempo inf"), std::string::npos) << out;
    const auto back = InstrumentPreset::decodeJSON(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->seqTempo, 120.0);
    EXPECT_EQ(back->parameterValues[0]->value, 0.0f);
    // Values that are not finite don't stop the dictionary form from being made either.
    EXPECT_TRUE(preset.dictionaryRepresentation());
}

TEST(InstrumentPreset, TextThatIsNotValidUTF8StillWritesParsableJSON) {
    // C3 opens a two-byte UTF-8 sequence, but a space follows, so it is invalid. The control
    // character 01 must be escaped, and E2 82 AC is a valid three-byte character that must pass
    // unchanged.
    InstrumentPreset preset(std::string("Bad \xC3 byte \x01 and \"quote\" \xE2\x82\xAC"));
    const auto back = InstrumentPreset::decodeJSON(preset.jsonText());
    ASSERT_TRUE(back) << preset.jsonText();
    // EF BF BD is the replacement character U+FFFD, which takes the place of the one bad byte;
    // everything else comes back as it was.
    EXPECT_EQ(back->name, "Bad \xEF\xBF\xBD byte \x01 and \"quote\" \xE2\x82\xAC");
}

TEST(InstrumentPreset, PresetFromParametersHoldsOnePairPerParameterInOrder) {
    const std::vector<std::shared_ptr<InstrumentParameter>> parameters = {
        std::make_shared<InstrumentParameter>(BaseParameter::mainVolume, 0.6f),
        std::make_shared<InstrumentParameter>(BaseParameter::layer1Sound, 206.0f),
        std::make_shared<InstrumentParameter>(BaseParameter::delayEnable, 1.0f)};
    // Several neighbouring arguments are plain numbers and easy to swap, so each has its own
    // value: bank 2, program 9, tempo 88, preset category 4. Position and isUser can't be passed
    // here and keep 0 and false.
    const InstrumentPreset preset("Live", parameters, "info", 2, 9, ModwheelDestination::cutoff, 88.0, 4);
    EXPECT_EQ(preset.uid, preset.originalUid);
    EXPECT_EQ(preset.infoText, "info");
    EXPECT_EQ(preset.bankNumber, 2);
    EXPECT_EQ(preset.programChangeNumber, 9);
    EXPECT_EQ(preset.modWheelDestination, ModwheelDestination::cutoff);
    EXPECT_EQ(preset.seqTempo, 88.0);
    EXPECT_EQ(preset.presetCategory, 4);
    EXPECT_EQ(preset.position, 0);
    EXPECT_FALSE(preset.isUser);
    ASSERT_EQ(preset.parameterValues.size(), 3u);
    const std::pair<const char*, float> expected[] = {
        {"pixtornvolumeControl", 0.6f}, {"pixtornlayer1Sound", 206.0f}, {"pixtorndelayEnable", 1.0f}};
    // Compared by index, so a pair in the wrong place fails even if all three are present.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(preset.parameterValues[i]->identifier, expected[i].first);
        EXPECT_EQ(preset.parameterValues[i]->value, expected[i].second);
    }
}

TEST(InstrumentPreset, ANonFiniteKnownParameterIsWrittenAsItsDefault) {
    InstrumentPreset preset("Broken");
    // Unlike the unknown identifier above, these two are known, so each is replaced by its own
    // parameter's default and not simply by 0.
    preset.parameterValues = {std::make_shared<const ParameterValuePair>("pixtornvolumeControl", -INFINITY),
                              std::make_shared<const ParameterValuePair>("pixtornlayer2Sound", NAN)};
    // The capture only keeps the logged lines out of the test output; their wording is checked in
    // the earlier test.
    testing::internal::CaptureStdout();
    const auto back = InstrumentPreset::decodeJSON(preset.jsonText());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->parameterValues[0]->value, defaultValue(BaseParameter::mainVolume));
    EXPECT_EQ(back->parameterValues[1]->value, defaultValue(BaseParameter::layer2Sound));
}
