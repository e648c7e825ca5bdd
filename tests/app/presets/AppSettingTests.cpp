/*
 * Checks how the settings turn into JSON text and back. Settings changed from their defaults are
 * written with jsonText and rebuilt with fromJSONObject, hand-written objects go through the
 * reader alone, and values JSON cannot hold go through the writer alone. A default-built
 * AppSetting is the yardstick for the reader: whatever the input leaves out or mistypes must equal
 * it.
 */
#include "app/presets/AppSetting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

std::shared_ptr<AppSetting> read(const std::string& text) { return AppSetting::fromJSONObject(nlohmann::json::parse(text)); }

}  // namespace

TEST(AppSetting, TheFileHoldsEveryKeyAndReadsBackTheSame) {
    AppSetting settings;
    settings.midiChannel = 4;
    // 0.1 has no exact binary form, so the exact comparison below also shows that the text keeps
    // enough digits for a float.
    settings.pitchBendUpperSemitones = 0.1f;
    settings.velocityTaper = 0.4;
    settings.deletedPresetBankIDs = {"B", "A"};
    // The second entry has an empty controller list and must survive the round trip; an entry with
    // no list at all is dropped by the reader.
    settings.midiCCs = {{"pixtornvolumeControl", {7}}, {"pixtorncutoff", {}}};
    settings.userEmail = "someone@example.org";
    const auto object = nlohmann::json::parse(settings.jsonText());
    // Adding or removing a written key changes this count, so the number must be kept in step with
    // the settings.
    EXPECT_EQ(object.size(), 28u);
    for (const auto& [key, value] : object.items()) EXPECT_FALSE(value.is_null()) << key;
    const auto back = AppSetting::fromJSONObject(object);
    EXPECT_EQ(back->jsonText(), settings.jsonText());
    EXPECT_EQ(back->pitchBendUpperSemitones, 0.1f);
    EXPECT_EQ(back->deletedPresetBankIDs, settings.deletedPresetBankIDs);
    EXPECT_EQ(back->midiCCs, settings.midiCCs);
}

TEST(AppSetting, ReaderKeepsDefaultsForWhatIsMissingOrMistyped) {
    const AppSetting defaults;
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const AppSetting&)> check;
    };
    // A whole real such as 3.0 is taken as the integer 3, but 2.5 is not cut to 2: launches stays
    // at its default 0.
    const Case cases[] = {
        {"only midiChannel", R"({"midiChannel":3})",
         [&](const AppSetting& s) {
             EXPECT_EQ(s.midiChannel, 3);
             // Changing one key in the defaults' own JSON shows that no other setting moved.
             auto expected = nlohmann::json::parse(defaults.jsonText());
             expected["midiChannel"] = 3;
             EXPECT_EQ(nlohmann::json::parse(s.jsonText()), expected);
         }},
        {"whole real", R"({"launches":3.0})", [](const AppSetting& s) { EXPECT_EQ(s.launches, 3); }},
        {"fraction", R"({"launches":2.5})", [](const AppSetting& s) { EXPECT_EQ(s.launches, 0); }},
        {"flag as text", R"({"firstRun":"no","darkMode":0})",
         [](const AppSetting& s) {
             EXPECT_TRUE(s.firstRun);
             EXPECT_TRUE(s.darkMode);
         }},
        {"integer for a real", R"({"velocityTaper":4})", [](const AppSetting& s) { EXPECT_EQ(s.velocityTaper, 4.0); }},
        {"deleted ids as one string", R"({"deletedPresetBankIDs":"A"})",
         [](const AppSetting& s) { EXPECT_TRUE(s.deletedPresetBankIDs.empty()); }},
        {"deleted id twice", R"({"deletedPresetBankIDs":["A","A"]})",
         [](const AppSetting& s) { EXPECT_EQ(s.deletedPresetBankIDs.size(), 1u); }},
        {"bad midiCCs entries skipped", R"({"midiCCs":[{"identifier":"a","ccs":[1]},{"identifier":"b"},
             {"identifier":"c","ccs":[300]},7,{"identifier":"d","ccs":[2,3]}]})",
         [](const AppSetting& s) {
             // Of five entries only "a" and "d" remain: "b" has no ccs, "c" holds 300, beyond any
             // MIDI controller number, and 7 is no object. The assertion stops the case before the
             // indexing below could run past the end.
             ASSERT_EQ(s.midiCCs.size(), 2u);
             EXPECT_EQ(s.midiCCs[0].identifier, "a");
             EXPECT_EQ(s.midiCCs[1].identifier, "d");
         }},
        {"midiCCs not an array", R"({"midiCCs":{}})", [](const AppSetting& s) { EXPECT_TRUE(s.midiCCs.empty()); }},
        {"unknown keys", R"({"colour":"red","settingID":"other"})",
         [](const AppSetting& s) { EXPECT_EQ(s.settingID, "other"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(*read(c.json));
    }
}

TEST(AppSetting, NonFiniteRealsAreWrittenAsDefaults) {
    AppSetting settings;
    settings.velocityTaper = std::numeric_limits<double>::quiet_NaN();
    // JSON has no form for NaN or infinity, so each must be replaced by its field's default, here
    // 1.0 and 2.0.
    settings.pitchBendLowerSemitones = std::numeric_limits<float>::infinity();
    testing::internal::CaptureStdout();
    const auto object = nlohmann::json::parse(settings.jsonText());
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(object["velocityTaper"], 1.0);
    EXPECT_EQ(object["pitchBendLowerSemitones"], 2.0);
    EXPECT_NE(out.find("the setting velocityTaper holds nan"), std::string::npos) << out;
}
