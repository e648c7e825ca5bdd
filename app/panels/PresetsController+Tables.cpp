/*
 * Acts as data source and delegate for both the banks table and the presets table, telling them
 * apart by address. Bank rows come from collectionList, preset rows from the visible collection,
 * and row numbers are checked before they index stored data because a table may ask with an
 * outdated one. Reordering changes a copy of a bank, saves it and then replaces the one in memory.
 * Loading a chosen preset is left to the main queue.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Shell/ParentController.hpp"
#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetCollectionCell.hpp"
#include "app/panels/PresetLookup.hpp"
#include "app/presets/BankFiles.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <algorithm>

namespace {

// Three rows stand before the ordinary banks, so table row 3 is bank 0. This must match the order
// in which collectionList puts its entries, or moves would hit the wrong bank.
constexpr int kFixedCollections = 3;
constexpr std::size_t kNumberedLimit = 256;

} // namespace

// Once the banks outlet is gone the comparison is with null, so any table then counts as the
// presets table.
bool PresetsController::isBanksTable(const UITableView& tableView) const {
    return banksTableView.lock().get() == &tableView;
}

int PresetsController::numberOfRowsInSection(UITableView& tableView, int) {
    if (isBanksTable(tableView)) return static_cast<int>(collectionList().size());
    // Counts through the same lookup that presetCell reads from, so the number of rows and their
    // contents agree. Without a visible collection, or with a name that matches none, there are no
    // rows.
    const PresetLookup lookup(presetsList->banksLoaded);
    bool isBank = false;
    const auto presets = visibleCollectionName ? lookup.collectionPresets(*visibleCollectionName, isBank) : std::nullopt;
    return presets ? static_cast<int>(presets->size()) : 0;
}

CGFloat PresetsController::heightForRowAt(UITableView&, const IndexPath&) {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad ? 44 : 32;
}

std::shared_ptr<UITableViewCell> PresetsController::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    if (isBanksTable(tableView)) {
        const auto list = collectionList();
        // The table must be given a cell, so a row past the end gets a blank one.
        if (indexPath.row < 0 || indexPath.row >= static_cast<int>(list.size()))
            return UITableViewCell::create<PresetCollectionCell>(UITableViewCell::CellStyle::defaultStyle, "");
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(tableView.dequeueReusableCell("PresetCollectionCell"));
        if (!cell) return UITableViewCell::create<PresetCollectionCell>(UITableViewCell::CellStyle::defaultStyle, "");
        const auto& element = list[static_cast<std::size_t>(indexPath.row)];
        const auto* bank = dynamic_cast<const PresetBank*>(element.get());
        cell->collection = element;
        // Only a bank that has a number shows one; computed collections fail the cast and show
        // none.
        cell->bankText = bank && bank->midiBankChangeNumber ? std::optional(std::to_string(*bank->midiBankChangeNumber))
                                                             : std::nullopt;
        cell->updateContents();
        cell->delegate = self();
        return cell;
    }
    return presetCell(tableView, indexPath.row);
}

// Works in two steps: the visible collection supplies the uid for the row, and the uid leads to
// the home bank whose copy is displayed. A blank cell is returned when either step finds nothing.
std::shared_ptr<UITableViewCell> PresetsController::presetCell(UITableView& tableView, int row) {
    auto empty = [] { return UITableViewCell::create<PresetCell>(UITableViewCell::CellStyle::defaultStyle, ""); };
    // The banks are read in place: every row looks its preset up afresh, copying nothing.
    const PresetLookup lookup(presetsList->banksLoaded);
    bool isBank = false;
    const InstrumentPreset* shown = visibleCollectionName ? lookup.collectionPreset(*visibleCollectionName, row, isBank) : nullptr;
    if (!shown) return empty();
    auto cell = std::dynamic_pointer_cast<PresetCell>(tableView.dequeueReusableCell("PresetCell"));
    if (!cell) return empty();
    const std::string& uid = shown->uid;
    // The row shows the copy the first ordinary bank holding the uid keeps.
    const auto home = lookup.homeOf(uid);
    if (!home) return empty();
    // Within a bank the program number is the row and no bank number is shown: row 5 gives 5. In a
    // computed collection both come from the home bank, so a preset at index 12 of bank 2 shows
    // program 12 and bank 2.
    std::optional<std::uint8_t> program, bank;
    if (isBank) {
        // Program numbers are 8-bit: rows from 256 on show none.
        if (static_cast<std::size_t>(row) < kNumberedLimit) program = static_cast<std::uint8_t>(row);
    } else {
        if (home->index < kNumberedLimit) program = static_cast<std::uint8_t>(home->index);
        bank = home->bank->midiBankChangeNumber;
    }
    cell->configure(home->bank->presets[home->index], program, bank, lookup.isFavorite(uid));
    cell->delegate = self();
    return cell;
}

// A bank row puts its collection on show; a preset row loads a preset. The row supplies only the
// uid, and the preset that gets loaded is the match found in allPresets, so a Favorites row does
// not load the favourites' own copy directly.
void PresetsController::didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) {
    view()->endEditing(true);
    if (isBanksTable(tableView)) {
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(tableView.cellForRow(indexPath));
        if (cell && cell->collection) showCollection(cell->collection);
        return;
    }
    const auto collection = visibleCollection();
    if (!collection || indexPath.row < 0 || indexPath.row >= static_cast<int>(collection->collectionPresets().size()))
        return;
    const std::string uid = collection->collectionPresets()[static_cast<std::size_t>(indexPath.row)].uid;
    const auto all = presetsList->allPresets();
    const auto found = std::find_if(all.begin(), all.end(), [&](const InstrumentPreset& p) { return p.uid == uid; });
    if (found == all.end()) return;
    if (currentPresetUID() == uid) return;
    // The block needs its own copy of the preset, because the list it was found in ends with this
    // call.
    DispatchQueue::main()->async([weak = weakSelf(), preset = *found] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->showLoadingArrows();
        if (screen->conductor) screen->conductor->loadPreset(preset);
    });
}

// The arrows belong to the parent, so nothing happens unless this screen sits in a
// ParentController.
void PresetsController::showLoadingArrows() {
    auto root = std::dynamic_pointer_cast<ParentController>(parent());
    if (!root) return;
    const auto loading = UIImage::named("loading");
    for (const auto& arrow : {root->leftButton, root->rightButton})
        if (auto button = arrow.lock()) button->setImage(loading, UIControlStateNormal);
}

bool PresetsController::canEditRowAt(UITableView& tableView, const IndexPath& indexPath) {
    if (!isBanksTable(tableView)) return true;
    const auto list = collectionList();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(list.size())) return false;
    const auto* bank = dynamic_cast<const PresetBank*>(list[static_cast<std::size_t>(indexPath.row)].get());
    // The computed collections fail the cast and the favourites bank is excluded by uuid, so only
    // ordinary banks offer the delete control.
    return bank && bank->uuid != presetsList->favoritesBank().uuid;
}

bool PresetsController::canMoveRowAt(UITableView&, const IndexPath&) {
    return true;
}

void PresetsController::commitEditingStyle(UITableView& tableView, UITableViewCell::EditingStyle style,
                                           const IndexPath& indexPath) {
    if (style != UITableViewCell::EditingStyle::deleteStyle) return;
    if (isBanksTable(tableView)) {
        if (indexPath.row < 0 || indexPath.row >= static_cast<int>(collectionList().size())) return;
        auto cell = std::dynamic_pointer_cast<PresetCollectionCell>(tableView.cellForRow(indexPath));
        const auto* bank = cell ? dynamic_cast<const PresetBank*>(cell->collection.get()) : nullptr;
        if (!bank) return;
        // Copied so that the argument stays intact while deleteBank changes the list the original
        // may belong to.
        const PresetBank doomed = *bank;
        presetsList->deleteBank(doomed);
        reloadTables();
        return;
    }
    const auto collection = visibleCollection();
    if (!collection || indexPath.row < 0 || indexPath.row >= static_cast<int>(collection->collectionPresets().size()))
        return;
    auto cell = std::dynamic_pointer_cast<PresetCell>(tableView.cellForRow(indexPath));
    if (!cell || !cell->preset) return;
    // A delete in Favorites deletes the preset everywhere: the favourite is the same
    // preset as its home bank's, so the row's delete control removes the preset itself.
    presetsList->removePreset(*cell->preset);
    if (auto presets = presetsTableView.lock()) presets->reloadData();
    selectCurrentPresetRow();
}

// The target row counts positions after the removal, so erasing first and inserting at to.row is
// right: moving row 0 to 2 in A, B, C, D leaves B, C, D, and then gives B, C, A, D.
void PresetsController::moveRowAt(UITableView& tableView, const IndexPath& from, const IndexPath& to) {
    if (isBanksTable(tableView)) return moveBank(from.row, to.row);
    const auto collection = visibleCollection();
    if (!collection) return;
    const int count = static_cast<int>(collection->collectionPresets().size());
    if (from.row < 0 || to.row < 0 || from.row >= count || to.row >= count) return;
    const auto* shown = dynamic_cast<const PresetBank*>(collection.get());
    if (!shown) return;  // All and Alphabetical are computed: nothing to store.
    // The collection is read-only here, so the move is made on a copy, which must be both saved
    // and put back in memory to keep file and screen alike.
    PresetBank bank = *shown;
    InstrumentPreset moved = bank.presets[static_cast<std::size_t>(from.row)];
    bank.presets.erase(bank.presets.begin() + from.row);
    bank.presets.insert(bank.presets.begin() + to.row, std::move(moved));
    saveBank(bank);
    presetsList->updateBankInMemory(bank);
}

// Moves a bank and renumbers the whole list. Dragging row 4 to row 6 means bank 1 to bank 3: A, B,
// C, D becomes A, C, D, B, numbered 0 to 3.
void PresetsController::moveBank(int from, int to) {
    const int src = from - kFixedCollections;
    const int dst = to - kFixedCollections;
    auto banks = orderedBanks();
    // The bounds are the banks without the favourites bank: a stale index one past them
    // is refused rather than read past the end.
    const int n = static_cast<int>(banks.size());
    if (dst < n && src < n && std::max(src, 0) < n && static_cast<std::size_t>(n) <= kNumberedLimit) {
        platform::writeToConsole("move bank from " + std::to_string(src) + " to " + std::to_string(dst) + "\n");
        PresetBank moved = banks[static_cast<std::size_t>(std::max(src, 0))];
        banks.erase(banks.begin() + std::max(src, 0));
        // A drop among the fixed rows gives a negative target, which is raised to 0, so the bank
        // lands first among the ordinary ones.
        banks.insert(banks.begin() + std::min(std::max(dst, 0), static_cast<int>(banks.size())), std::move(moved));
        // Each bank between the two positions shifts by one, so numbers are rewritten from the
        // position for the whole list. The limit of 256 checked above keeps i within 8 bits.
        for (std::size_t i = 0; i < banks.size(); ++i) {
            banks[i].midiBankChangeNumber = static_cast<std::uint8_t>(i);
            saveBank(banks[i]);
            presetsList->updateBankInMemory(banks[i]);
        }
        if (auto table = banksTableView.lock()) table->reloadData();
        selectVisibleCollectionRow();
        return;
    }
    platform::writeToConsole("cannot move " + std::to_string(src) + " to " + std::to_string(dst) + "... have " +
                             std::to_string(n) + " items\n");
}
