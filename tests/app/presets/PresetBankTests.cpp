/*
 * Checks the two ways a preset bank is read from JSON, and what the bank's constructor and preset
 * removal do. The strict reader, decodeJSON, refuses the whole bank for one bad field and reports
 * a reason. The lenient readers, fromDictionary and fromData, replace or drop a bad uuid or bank
 * number but still refuse a bad name, flag or preset list. The tables start from one good object
 * and alter a copy of it for each case.
 */
#include "app/presets/PresetBank.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

using json = nlohmann::json;

// Both the conversion and its dictionary are dereferenced unchecked, so the argument has to be a
// JSON object.
PropertyListDictionary dictionaryOf(const json& object) { return *platform::propertyListFromJSON(object)->dictionary(); }

PresetBank sampleBank(std::optional<std::uint8_t> number = 3) {
    InstrumentPreset a("Alpha"), b("Beta");
    return PresetBank(std::nullopt, "Leads", {a, b}, number, true);
}

}  // namespace

TEST(PresetBank, JSONFormRoundTripsWithAndWithoutANumber) {
    // No number, 0 and 255 are the edges: 0 must not be mistaken for a missing number, and 255 is
    // the largest a byte holds.
    for (const auto number : {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(0), std::optional<std::uint8_t>(255)}) {
        const auto bank = sampleBank(number);
        const auto text = bank.jsonText();
        // A missing number leaves the key out altogether; it is not written as null.
        EXPECT_EQ(json::parse(text).contains("midiBankChangeNumber"), number.has_value()) << text;
        std::string why;
        const auto back = PresetBank::decodeJSON(text, why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(back->uuid, bank.uuid);
        EXPECT_EQ(back->name, "Leads");
        EXPECT_EQ(back->midiBankChangeNumber, number);
        EXPECT_TRUE(back->canDelete);
        ASSERT_EQ(back->presets.size(), 2u);
        EXPECT_EQ(back->presets[1].uid, bank.presets[1].uid);
    }
}

// A whole number written as 2.0 is accepted, while 2.5, 256 and -1 are refused. A fault inside one
// preset also refuses the bank around it.
TEST(PresetBank, StrictReaderRefusesTheWholeBankForOneFault) {
    const auto good = json::parse(sampleBank().jsonText());
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool decodes;
    };
    const Case cases[] = {
        {"unchanged", [](json&) {}, true},
        {"number 256", [](json& j) { j["midiBankChangeNumber"] = 256; }, false},
        {"number -1", [](json& j) { j["midiBankChangeNumber"] = -1; }, false},
        {"number 2.5", [](json& j) { j["midiBankChangeNumber"] = 2.5; }, false},
        {"number 2.0", [](json& j) { j["midiBankChangeNumber"] = 2.0; }, true},
        {"uuid not a uuid", [](json& j) { j["uuid"] = "1234"; }, false},
        {"uuid lower case", [](json& j) { j["uuid"] = "0a1b2c3d-0a1b-4c3d-8e4f-0a1b2c3d4e5f"; }, true},
        {"no canDelete", [](json& j) { j.erase("canDelete"); }, false},
        {"canDelete as text", [](json& j) { j["canDelete"] = "yes"; }, false},
        {"no presets", [](json& j) { j.erase("presets"); }, false},
        {"one preset without a version", [](json& j) { j["presets"][1].erase("version"); }, false},
    };
    for (const auto& c : cases) {
        // Works on a copy, so a key erased by one case is present again for the next.
        auto changed = good;
        c.change(changed);
        std::string why;
        const auto bank = PresetBank::decodeJSON(changed.dump(), why);
        EXPECT_EQ(bank.has_value(), c.decodes) << c.name << ": " << why;
        if (bank) {
            // The uuid comes out in canonical form, so the lower-case input has to match its
            // canonical spelling and not the text that was put in.
            EXPECT_EQ(bank->uuid, VLCanonicalUUIDString(changed["uuid"].get<std::string>()));
        }
    }
    std::string why;
    EXPECT_FALSE(PresetBank::decodeJSON("not json", why));
    EXPECT_FALSE(PresetBank::decodeJSON("[1]", why));
}

TEST(PresetBank, LenientReaderTakesWhatItCanAndRefusesTheRest) {
    // Has no uuid on purpose: a case that does not add one gets a fresh 36-character uuid. The
    // flag is true here, yet the first case expects a bank with canDelete false, so the flag must
    // be present as a boolean but its value is not taken over.
    const json base = {{"name", "Pads"}, {"presets", json::array({{{"uid", "KEEP"}, {"name", "P"}}})}, {"canDelete", true}};
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool gives;
        std::function<void(const PresetBank&)> check;
    };
    const auto none = [](const PresetBank&) {};
    const Case cases[] = {
        {"no uuid: fresh, canDelete false", [](json&) {}, true,
         [](const PresetBank& b) {
             EXPECT_EQ(b.uuid.size(), 36u);
             EXPECT_FALSE(b.canDelete);
             ASSERT_EQ(b.presets.size(), 1u);
             EXPECT_EQ(b.presets[0].uid, "KEEP");
             EXPECT_FALSE(b.midiBankChangeNumber);
         }},
        {"uuid not a uuid: fresh", [](json& j) { j["uuid"] = "xyz"; }, true,
         [](const PresetBank& b) { EXPECT_EQ(b.uuid.size(), 36u); }},
        {"lower-case uuid kept", [](json& j) { j["uuid"] = "0a1b2c3d-0a1b-4c3d-8e4f-0a1b2c3d4e5f"; }, true,
         [](const PresetBank& b) { EXPECT_EQ(b.uuid, "0A1B2C3D-0A1B-4C3D-8E4F-0A1B2C3D4E5F"); }},
        {"number 256: none", [](json& j) { j["midiBankChangeNumber"] = 256; }, true,
         [](const PresetBank& b) { EXPECT_FALSE(b.midiBankChangeNumber); }},
        {"number 4.0: 4", [](json& j) { j["midiBankChangeNumber"] = 4.0; }, true,
         [](const PresetBank& b) { EXPECT_EQ(b.midiBankChangeNumber, 4); }},
        {"number 4.5: none", [](json& j) { j["midiBankChangeNumber"] = 4.5; }, true,
         [](const PresetBank& b) { EXPECT_FALSE(b.midiBankChangeNumber); }},
        {"empty presets", [](json& j) { j["presets"] = json::array(); }, true,
         [](const PresetBank& b) { EXPECT_TRUE(b.presets.empty()); }},
        {"no canDelete", [](json& j) { j.erase("canDelete"); }, false, none},
        {"canDelete as text", [](json& j) { j["canDelete"] = "true"; }, false, none},
        {"number among presets", [](json& j) { j["presets"].push_back(3); }, false, none},
        {"name as number", [](json& j) { j["name"] = 3; }, false, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = base;
        c.change(changed);
        // The same object goes in as a dictionary and as text, and both readers must agree on
        // whether there is a bank. The detailed checks look at the dictionary result.
        const auto fromDictionary = PresetBank::fromDictionary(dictionaryOf(changed));
        const auto fromData = PresetBank::fromData(changed.dump());
        EXPECT_EQ(fromDictionary.has_value(), c.gives);
        EXPECT_EQ(fromData.has_value(), c.gives);
        if (fromDictionary) c.check(*fromDictionary);
    }
    EXPECT_FALSE(PresetBank::fromData("[]"));
    EXPECT_FALSE(PresetBank::fromData("{\"name\":"));
}

TEST(PresetBank, RemovePresetTakesOnlyTheFirstMatch) {
    auto bank = sampleBank();
    // The uids are now a, b, a. Removing a must leave b, a: the later copy stays and the order of
    // the rest is kept.
    bank.presets.push_back(bank.presets[0]);
    const auto uid = bank.presets[0].uid;
    EXPECT_TRUE(bank.removePreset(uid));
    EXPECT_EQ(bank.presetUIDs(), (std::vector<std::string>{bank.presets[0].uid, uid}));
    // An unknown uid returns false and leaves the bank as it was.
    EXPECT_FALSE(bank.removePreset("NO SUCH UID"));
    EXPECT_EQ(bank.presets.size(), 2u);
}

// Two banks built from identical arguments still differ in their uuid, so the uuid, not the name,
// tells banks apart. A uuid that is passed in is kept but raised to upper case.
TEST(PresetBank, ConstructorMakesAFreshUuidWhenNoneIsGiven) {
    const PresetBank a(std::nullopt, "A", {}, std::nullopt, false), b(std::nullopt, "A", {}, std::nullopt, false);
    EXPECT_NE(a.uuid, b.uuid);
    EXPECT_EQ(json::parse(a.jsonText())["canDelete"], false);
    const PresetBank lower(std::string("0a1b2c3d-0a1b-4c3d-8e4f-0a1b2c3d4e5f"), "L", {}, 1, true);
    EXPECT_EQ(lower.uuid, "0A1B2C3D-0A1B-4C3D-8E4F-0A1B2C3D4E5F");
}
