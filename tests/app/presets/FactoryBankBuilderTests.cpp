/*
 * Checks that buildFactoryBanks turns a table of bank voicings into complete banks, and that it
 * answers a faulty table with an error text instead of a partial result. Both tests start from the
 * small valid table of oneBank(): the first builds it unchanged, the second spoils a fresh copy
 * for each row. The second argument lists the sound numbers a voicing may use, so 12 passes and 13
 * is refused.
 */
#include "app/Audio/BaseParameter.hpp"
#include "app/presets/FactoryBankBuilder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The order of the two values matters: the "unknown sound" row reaches layer1Sound as values[1].
BankVoicing oneBank() {
    BankVoicing bank{"AAAAAAAA-0000-4000-8000-000000000001", "Bank", 0, {}};
    bank.presets = {{"BBBBBBBB-0000-4000-8000-000000000001", "Sound", "info", ModwheelDestination::cutoff, 1, 100.0,
                     {{"cutoff", 0.5f}, {"layer1Sound", 12.0f}}}};
    return bank;
}

}  // namespace

TEST(FactoryBankBuilder, BuildsOnePairPerHostParameterWithDefaultsForTheRest) {
    const auto banks = buildFactoryBanks({oneBank()}, {12, 206});
    ASSERT_TRUE(banks) << banks.error();
    const auto& preset = banks->at(0).presets.at(0);
    EXPECT_EQ(preset.uid, "BBBBBBBB-0000-4000-8000-000000000001");
    EXPECT_EQ(preset.originalUid, preset.uid);
    // The voicing gives two values, so the other 106 pairs have to come from the defaults.
    EXPECT_EQ(preset.parameterValues.size(), 108u);
    for (const auto& pair : preset.parameterValues) {
        // Voicing keys are bare while built pairs carry the prefix: "cutoff" comes out as
        // "pixtorncutoff".
        if (pair->identifier == "pixtorncutoff") {
            EXPECT_EQ(pair->value, 0.5f);
        }
        if (pair->identifier == "pixtornvolumeControl") {
            EXPECT_EQ(pair->value, defaultValue(BaseParameter::mainVolume));
        }
    }
    EXPECT_EQ(banks->at(0).midiBankChangeNumber, 0);
}

TEST(FactoryBankBuilder, RefusesWhatTheFilesMustNotHold) {
    struct Case {
        const char* name;
        std::function<void(std::vector<BankVoicing>&)> change;
        // Only a part of the expected message, so the rest of its wording may change freely.
        const char* fault;
    };
    const Case cases[] = {
        {"unknown key", [](auto& t) { t[0].presets[0].values.push_back({"noSuchKnob", 0.5f}); }, "names no host parameter"},
        {"key outside the host tree", [](auto& t) { t[0].presets[0].values.push_back({"legatoEnable", 1.0f}); },
         "names no host parameter"},
        {"key twice", [](auto& t) { t[0].presets[0].values.push_back({"cutoff", 0.2f}); }, "given twice"},
        {"value above 1", [](auto& t) { t[0].presets[0].values.push_back({"resonance", 1.5f}); }, "outside its range"},
        {"value not finite", [](auto& t) { t[0].presets[0].values.push_back({"resonance", NAN}); }, "not finite"},
        {"unknown sound", [](auto& t) { t[0].presets[0].values[1].second = 13.0f; }, "sound database"},
        {"duplicate uid", [](auto& t) { t[0].presets.push_back(t[0].presets[0]); }, "uid is used twice"},
        {"lower-case uid", [](auto& t) { t[0].presets[0].uid = "bbbbbbbb-0000-4000-8000-000000000001"; },
         "not upper-case"},
        {"duplicate uuid",
         [](auto& t) {
             // The copy shares uuid, number and preset uids; renumbering it and clearing its
             // presets leaves the uuid as the only clash.
             t.push_back(t[0]);
             t[1].number = 1;
             t[1].presets.clear();
         },
         "uuid is used twice"},
        {"duplicate number",
         [](auto& t) {
             // Here the uuid changes instead, so number 0 is the only thing used twice.
             t.push_back(t[0]);
             t[1].uuid = "AAAAAAAA-0000-4000-8000-000000000002";
             t[1].presets.clear();
         },
         "number is used twice"},
    };
    for (const auto& c : cases) {
        std::vector<BankVoicing> table = {oneBank()};
        c.change(table);
        const auto banks = buildFactoryBanks(table, {12});
        ASSERT_FALSE(banks) << c.name;
        EXPECT_NE(banks.error().find(c.fault), std::string::npos) << c.name << ": " << banks.error();
    }
}
