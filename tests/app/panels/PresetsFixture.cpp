/*
 * Helpers that let the tests see the screen from two sides: the table rows as a user reads them,
 * and the bank files as they were stored. showNamed and tapRow change the screen and settle before
 * they return, so a test can compare straight away. bankOnDisk and namesIn go to the file each
 * time and ignore the banks in memory.
 */
#include "PresetsFixture.hpp"

#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetCollectionCell.hpp"

// Layout comes first so that the cells exist. A row without a known cell becomes "?", which keeps
// the later rows at their index.
std::vector<std::string> PresetsScreen::rows(const std::weak_ptr<UITableView>& outlet) {
    std::vector<std::string> texts;
    auto table = outlet.lock();
    if (!table) return texts;
    table->layoutIfNeeded();
    for (int row = 0; row < table->numberOfRows(); ++row) {
        auto cell = table->cellForRow(IndexPath::forRow(row));
        if (auto p = std::dynamic_pointer_cast<PresetCell>(cell)) texts.push_back(p->presetNameLabel.lock()->text());
        else if (auto c = std::dynamic_pointer_cast<PresetCollectionCell>(cell)) texts.push_back(c->nameLabel.lock()->text());
        else texts.push_back("?");
    }
    return texts;
}

// Takes the first collection with this name; the comma in the return runs settle() after showing
// it.
void PresetsScreen::showNamed(const std::string& name) {
    for (const auto& c : screen->collectionList())
        if (c->collectionName() == name) return screen->showCollection(c), settle();
    ADD_FAILURE() << "no collection " << name;
}

void PresetsScreen::tapRow(const std::weak_ptr<UITableView>& outlet, int row) {
    auto table = outlet.lock();
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(table);
    table->layoutIfNeeded();
    // Converting to nullptr gives window coordinates, which the injected tap needs.
    const CGRect r = table->convert(table->rectForRow(IndexPath::forRow(row)), nullptr);
    UITestInjector(window).tap({r.minX() + 30, r.midY()});
    settle();
}

// A missing or broken file is reported as a failure, and an empty bank is returned so that the
// test can continue.
PresetBank PresetsScreen::bankOnDisk(const std::string& name) const {
    const auto path = std::filesystem::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath(name);
    std::ifstream in(path, std::ios::binary);
    std::string why;
    auto bank = PresetBank::decodeJSON(std::string(std::istreambuf_iterator<char>(in), {}), why);
    EXPECT_TRUE(bank) << name << ": " << why;
    return bank.value_or(PresetBank(std::nullopt, "", {}, std::nullopt, false));
}

std::vector<std::string> PresetsScreen::namesIn(const std::string& bankName) const {
    std::vector<std::string> names;
    for (const auto& p : bankOnDisk(bankName).presets) names.push_back(p.name);
    return names;
}
