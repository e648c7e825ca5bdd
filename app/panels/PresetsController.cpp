/*
 * Keeps track of which collection the preset browser shows, and finds, steps through and draws
 * presets from the loaded banks. showCollection sets the visible name and bank id, then reloads;
 * later calls look the collection up again by that name, because the lists are rebuilt from the
 * presets manager instead of being kept. Loading goes one way: loadPreset and loadRandomPreset
 * hand a preset to the conductor, and the table selection moves in presetLoadedNotification. Row
 * selections and description text are queued on the main queue with weak references, so a screen
 * that has gone by then is skipped.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/panels/CategoryController.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <algorithm>
#include <random>

namespace {

bool isPad() {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}

// The first position of `uid` in the collection's presets, or -1.
int positionOf(const PresetCollection& collection, const std::string& uid) {
    const auto& presets = collection.collectionPresets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].uid == uid) return static_cast<int>(i);
    return -1;
}

} // namespace

PresetsController::PresetsController() : presetsList(PresetsManager::shared()) {}

// The timer is shared and both notification centres know this object by its address, so all three
// have to let go here; otherwise they could still call on a destroyed screen.
PresetsController::~PresetsController() {
    if (animationTimer) animationTimer->invalidate();
    LocalNotificationCenter::shared().center()->removeObserver(this);
    NotificationCenter::defaultCenter()->removeObserver(this);
}

// Needs an owning shared_ptr: shared_from_this throws std::bad_weak_ptr without one, so neither
// this nor weakSelf may be used in the constructor or destructor.
std::shared_ptr<PresetsController> PresetsController::self() {
    return std::static_pointer_cast<PresetsController>(shared_from_this());
}

std::weak_ptr<PresetsController> PresetsController::weakSelf() {
    return self();
}

std::optional<std::string> PresetsController::currentPresetUID() const {
    if (!conductor || !conductor->currentPreset) return std::nullopt;
    return conductor->currentPreset->uid;
}

std::vector<PresetBank> PresetsController::orderedBanks() const {
    auto banks = banksExcludingFavorites(presetsList->banksLoaded);
    sortBanksByBankNumber(banks);
    return banks;
}

// The index in this list is the row in the banks table, so a change of order here moves rows. With
// three collections from the manager, the second ordered bank is entry 4. orderedBanks returns a
// fresh copy, which is why its banks can be moved from.
std::vector<std::shared_ptr<const PresetCollection>> PresetsController::collectionList() const {
    auto list = presetsList->collections();
    for (auto& bank : orderedBanks()) list.push_back(std::make_shared<const PresetBank>(std::move(bank)));
    return list;
}

// Null when nothing has been shown yet or when the name is no longer in the list, for example
// after a rename; callers have to check. With equal names the first entry wins.
std::shared_ptr<const PresetCollection> PresetsController::visibleCollection() const {
    if (!visibleCollectionName) return nullptr;
    for (auto& collection : collectionList())
        if (collection->collectionName() == *visibleCollectionName) return collection;
    return nullptr;
}

std::vector<std::string> PresetsController::bankNames() const {
    std::vector<std::string> names;
    for (const auto& bank : orderedBanks()) names.push_back(bank.name);
    return names;
}

// The cache is weak: the caller must keep the returned pointer, or the browser is destroyed and
// the next call builds another. Without a registered storyboard or scene, a plain controller is
// made instead.
std::shared_ptr<CategoryController> PresetsController::categoryController() {
    if (auto live = categoryControllerCache.lock()) return live;
    auto board = UIStoryboard::named("PresetsPanel");
    auto made = board ? board->instantiateViewController<CategoryController>("CategoryController") : nullptr;
    if (!made) made = UIViewController::create<CategoryController>();
    categoryControllerCache = made;
    return made;
}

void PresetsController::showCollection(const std::shared_ptr<const PresetCollection>& collection) {
    if (!collection) return;
    // Cleared first, so that showing a collection that is not a bank leaves no id of the bank
    // shown before; selectTargetBank and loadRandomPreset decide by this id.
    visibleBankID.reset();
    visibleCollectionName = collection->collectionName();
    if (const auto* bank = dynamic_cast<const PresetBank*>(collection.get())) visibleBankID = bank->uuid;
    // Has to follow the two assignments, since the reselection and the button both look up the
    // visible collection by its new name.
    reloadTables();
    updateReorderButton();
}

void PresetsController::showCollection(const PresetBank& bank) {
    showCollection(std::make_shared<const PresetBank>(bank));
}

// reloadData drops a table's selection, so each table is reselected straight after it. A table
// that is not there yet is passed over.
void PresetsController::reloadTables() {
    if (auto banks = banksTableView.lock()) {
        banks->reloadData();
        selectVisibleCollectionRow();
    }
    if (auto presets = presetsTableView.lock()) {
        presets->reloadData();
        selectCurrentPresetRow();
    }
}

void PresetsController::showPresetDescription(const std::optional<InstrumentPreset>& preset) {
    if (!preset) return;
    const std::string text = preset->infoText.empty() ? "Primara Pixtorn Preset" : preset->infoText;
    DispatchQueue::main()->async([weak = weakSelf(), text] {
        auto screen = weak.lock();
        if (!screen) return;
        if (auto field = screen->presetDescriptionField.lock()) field->setText(text);
    });
}

namespace {

// Selects `row` of `table` on the main queue, when it still exists then.
void selectLater(std::weak_ptr<PresetsController> screen, std::weak_ptr<UITableView> table, IndexPath path,
                 UITableView::ScrollPosition position) {
    DispatchQueue::main()->async([screen, table, path, position] {
        auto s = screen.lock();
        auto t = table.lock();
        if (!s || !t) return;
        if (path.section < t->numberOfSections() && path.row < t->numberOfRows(path.section))
            t->selectRow(path, true, position);
    });
}

void scrollToTop(const std::weak_ptr<UITableView>& table) {
    if (auto t = table.lock()) t->setContentOffset({0, 0}, false);
}

} // namespace

// Finds the row by comparing names along collectionList and stops at the first match, the same
// entry visibleCollection returns.
void PresetsController::selectVisibleCollectionRow() {
    int index = -1;
    if (visibleCollectionName) {
        const auto list = collectionList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->collectionName() == *visibleCollectionName) {
                index = static_cast<int>(i);
                break;
            }
    }
    if (index < 0) return scrollToTop(presetsTableView);
    selectLater(weakSelf(), banksTableView, IndexPath::forRow(index),
                isPad() ? UITableView::ScrollPosition::middle : UITableView::ScrollPosition::top);
}

// Row -1 covers three cases: no collection on show, no preset loaded, or a loaded preset that is
// not in this collection. The list then goes back to its top.
void PresetsController::selectCurrentPresetRow() {
    const auto collection = visibleCollection();
    const auto uid = currentPresetUID();
    const int row = collection && uid ? positionOf(*collection, *uid) : -1;
    if (row < 0) return scrollToTop(presetsTableView);
    selectLater(weakSelf(), presetsTableView, IndexPath::forRow(row), UITableView::ScrollPosition::middle);
}

// Takes the notification when its object equals our instrument's uid, or when both are absent. One
// for "A" is ignored while ours is "B", and so is one without an object while we have an
// instrument.
void PresetsController::presetLoadedNotification(const Notification& notification) {
    const std::string* object = notification.objectAs<std::string>();
    const std::string* ours = conductor && conductor->instrument ? &conductor->instrument->uid : nullptr;
    if ((object == nullptr) != (ours == nullptr) || (object && *object != *ours)) return;
    const auto* preset = notification.userInfoValue<InstrumentPreset>("preset");
    if (!preset) return;
    showPresetDescription(*preset);
    selectVisibleCollectionRow();
    selectCurrentPresetRow();
}

// An index outside the visible collection is ignored. The row is not selected here; that is left
// to presetLoadedNotification.
void PresetsController::loadPreset(int index) {
    const auto collection = visibleCollection();
    if (!collection || index < 0 || index >= static_cast<int>(collection->collectionPresets().size())) return;
    if (conductor) conductor->loadPreset(collection->collectionPresets()[static_cast<std::size_t>(index)]);
}

void PresetsController::step(int direction) {
    const auto collection = visibleCollection();
    if (!collection || collection->collectionPresets().empty()) return;
    const int n = static_cast<int>(collection->collectionPresets().size());
    const auto uid = currentPresetUID();
    const int i = uid ? positionOf(*collection, *uid) : -1;
    // A current preset outside the collection steps in from its ends: next gives the first
    // preset, previous the last (not the one before the last).
    if (i < 0) return loadPreset(direction > 0 ? 0 : n - 1);
    // The remainder keeps the sign of its left side in C++, hence the added n: with 5 presets,
    // stepping back from 0 gives -1, then 4, and stepping on from 4 gives 5, then 0.
    loadPreset(((i + direction) % n + n) % n);
}

void PresetsController::loadNextPreset() {
    step(1);
}

void PresetsController::loadPreviousPreset() {
    step(-1);
}

std::optional<InstrumentPreset> PresetsController::pickRandomPreset() {
    auto all = presetsList->allPresets();
    if (all.empty()) return std::nullopt;
    if (randomPresetHistory.size() >= all.size()) randomPresetHistory.clear();
    const auto current = currentPresetUID();
    auto excluded = [&](const InstrumentPreset& p) {
        const bool picked = std::any_of(randomPresetHistory.begin(), randomPresetHistory.end(),
                                        [&](const InstrumentPreset& h) { return h.uid == p.uid; });
        return picked || (!randomPresetHistory.empty() && current && p.uid == *current);
    };
    // The draw is among the presets not yet excluded, so it always ends: when none is
    // left, the history starts again and only the current preset stays out (unless it
    // is the only one).
    std::vector<const InstrumentPreset*> candidates;
    for (const auto& p : all)
        if (!excluded(p)) candidates.push_back(&p);
    // Example: presets A, B and C, history B and C, current A. All three are excluded, so the
    // history is emptied and the draw is between B and C.
    if (candidates.empty()) {
        randomPresetHistory.clear();
        for (const auto& p : all)
            if (!current || p.uid != *current) candidates.push_back(&p);
        if (candidates.empty()) candidates.push_back(&all.front());
    }
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    // Copied because the candidates point into the local list, which ends with this call.
    InstrumentPreset chosen = *candidates[pick(generator)];
    randomPresetHistory.push_back(chosen);
    return chosen;
}

std::optional<PresetBank> PresetsController::bankHolding(const std::string& uid) const {
    for (auto& bank : orderedBanks())
        if (positionOf(bank, uid) >= 0) return bank;
    return std::nullopt;
}

// Shows the preset's bank before loading, so that the tables already list it when the loaded
// notification selects its row. A bank that is already visible is not reloaded; a preset found in
// none of the ordered banks loads without changing the view.
void PresetsController::loadRandomPreset() {
    const auto preset = pickRandomPreset();
    if (!preset) return;
    if (const auto bank = bankHolding(preset->uid); bank && (!visibleBankID || bank->uuid != *visibleBankID))
        showCollection(*bank);
    if (conductor) conductor->loadPreset(*preset);
}

// Chooses in this order: the visible bank unless it is the favorites, the first bank holding the
// current preset, then "User Bank". It also switches the screen to the bank it returns, so a call
// is more than a query.
PresetBank PresetsController::selectTargetBank() {
    std::optional<PresetBank> target;
    const std::string favorites = presetsList->favoritesBank().name;
    if (visibleBankID)
        for (auto& bank : orderedBanks())
            if (bank.uuid == *visibleBankID && bank.name != favorites) {
                target = bank;
                break;
            }
    if (!target)
        if (const auto uid = currentPresetUID()) target = bankHolding(*uid);
    if (!target) target = presetsList->bank("User Bank");
    showCollection(*target);
    return *target;
}

void PresetsController::updateReorderButton() {
    auto button = reorderButton.lock();
    if (!button) return;
    const auto collection = visibleCollection();
    // The collection's type decides, not visibleBankID, and no visible collection counts as
    // disabled.
    const bool enabled = collection && dynamic_cast<const PresetBank*>(collection.get()) != nullptr;
    button->setEnabled(enabled);
    button->setAlpha(enabled ? 1.0 : 0.333);
}
