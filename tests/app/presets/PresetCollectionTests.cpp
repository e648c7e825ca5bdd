/*
 * Checks how lists of banks are ordered and filtered, and how generated preset collections report
 * their uids and pass through JSON. The helpers build banks named after their starting index, so
 * that comparing names after a sort shows where each one went.
 */
#include "app/presets/PresetBank.hpp"
#include "app/presets/PresetCollection.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Number = std::optional<std::uint8_t>;

// The name records the position before sorting, as in "bank 2" for the third number, which makes
// the order among equal numbers visible.
std::vector<PresetBank> banksNumbered(const std::vector<Number>& numbers) {
    std::vector<PresetBank> banks;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        banks.emplace_back(std::nullopt, "bank " + std::to_string(i), std::vector<InstrumentPreset>{}, numbers[i], true);
    return banks;
}

std::vector<std::string> namesOf(const std::vector<PresetBank>& banks) {
    std::vector<std::string> names;
    for (const auto& bank : banks) names.push_back(bank.name);
    return names;
}

}  // namespace

// By bank number, a missing number counts like 0: "2, none, 1, 0" puts bank 1 before bank 3
// because it came first, and "0, none" stays as it is. For loading, a missing number comes after 0
// but ahead of the 1 that followed it, so "none, none, 0" moves bank 2 to the front.
TEST(PresetCollection, BothBankOrdersAreStableAndPlaceAMissingNumberDifferently) {
    struct Case {
        const char* name;
        std::vector<Number> numbers;
        std::vector<std::string> bankOrder;
        std::vector<std::string> loadOrder;
    };
    const Case cases[] = {
        {"2, none, 1, 0", {2, std::nullopt, 1, 0}, {"bank 1", "bank 3", "bank 2", "bank 0"},
         {"bank 3", "bank 1", "bank 2", "bank 0"}},
        {"0, none", {0, std::nullopt}, {"bank 0", "bank 1"}, {"bank 0", "bank 1"}},
        {"5, 5", {5, 5}, {"bank 0", "bank 1"}, {"bank 0", "bank 1"}},
        {"none, none, 0", {std::nullopt, std::nullopt, 0}, {"bank 0", "bank 1", "bank 2"},
         {"bank 2", "bank 0", "bank 1"}},
    };
    for (const auto& c : cases) {
        auto byNumber = banksNumbered(c.numbers);
        sortBanksByBankNumber(byNumber);
        EXPECT_EQ(namesOf(byNumber), c.bankOrder) << c.name;
        // Built anew because sorting works in place; starting from the first result would change
        // how ties fall.
        auto forLoading = banksNumbered(c.numbers);
        sortSavedBanksForLoading(forLoading);
        EXPECT_EQ(namesOf(forLoading), c.loadOrder) << c.name;
    }
}

// The comparison is case-sensitive and takes the whole name. Both exact matches are dropped, and
// the rest keep their order.
TEST(PresetCollection, ExcludingFavoritesDropsOnlyTheExactName) {
    std::vector<PresetBank> banks;
    for (const char* name : {"Favorites", "Favorites 2", "favorites", "Leads", "Favorites"})
        banks.emplace_back(std::nullopt, name, std::vector<InstrumentPreset>{}, std::nullopt, true);
    EXPECT_EQ(namesOf(banksExcludingFavorites(banks)), (std::vector<std::string>{"Favorites 2", "favorites", "Leads"}));
}

TEST(PresetCollection, PresetUIDsListDuplicates) {
    // Copies of a preset share its uid, so the bank below holds one uid twice.
    const InstrumentPreset p("P");
    const PresetBank bank(std::nullopt, "B", {p, p}, std::nullopt, true);
    EXPECT_EQ(bank.presetUIDs(), (std::vector<std::string>{p.uid, p.uid}));
    const AutomaticPresetCollection empty("All", {}, 0);
    EXPECT_TRUE(empty.presetUIDs().empty());
}

TEST(PresetCollection, GeneratedCollectionRoundTripsItsJSON) {
    const AutomaticPresetCollection alphabetical("Alphabetical", {InstrumentPreset("A")}, 1);
    const auto object = nlohmann::json::parse(alphabetical.jsonText());
    EXPECT_EQ(object["position"], 1);
    const auto back = AutomaticPresetCollection::decodeJSON(alphabetical.jsonText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Alphabetical");
    EXPECT_EQ(back->position, 1);
    EXPECT_EQ(back->presetUIDs(), alphabetical.presetUIDs());
    // An object without a position is refused, not given a default.
    EXPECT_FALSE(AutomaticPresetCollection::decodeJSON(R"({"name":"All","presets":[]})"));
}
