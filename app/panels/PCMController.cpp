/*
 * Shows the sounds of one name range as a grid and loads the chosen one into one of two layers.
 * `applySoundPack` turns `allSFZs` into `currentSFZs`, the list that the data source, the taps and
 * the scrolling read; a search fills the same list from `allSFZs`. A change to `currentSFZs` must
 * be followed by `reloadGrid` or `reloadSounds`, so that rows and list agree. A tap or the dice
 * sets `selectedSFZ` and loads it through the delegate's conductor, and a reload finds its row
 * again by sound id.
 */
#include "app/panels/PCMController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/panels/PanelViews.hpp"
#include "app/panels/SoundLists.hpp"

#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITextField.hpp"

#include <algorithm>
#include <numbers>

namespace pv = panel_views;

namespace {

constexpr CGFloat kCellHeight = 42;
constexpr CGFloat kLineSpacing = 10;

// Sounds are compared by id, so two sounds with the same name stay distinct.
bool holds(const std::vector<SFZDefinition>& list, const SFZDefinition& sound) {
    return std::ranges::any_of(list, [&](const SFZDefinition& s) { return s.id == sound.id; });
}

// The index of the selected sound in the list shown.
std::optional<int> rowOf(const std::optional<SFZDefinition>& selected, const std::vector<SFZDefinition>& shown) {
    // No selection and a selection outside the list give the same empty result, so callers need
    // only one check.
    if (!selected) return std::nullopt;
    const auto it = std::ranges::find_if(shown, [&](const SFZDefinition& s) { return s.id == selected->id; });
    if (it == shown.end()) return std::nullopt;
    return static_cast<int>(it - shown.begin());
}

} // namespace

// The pack is chosen by the first letter, in either case: "Piano" gives 1 and "bass" gives 0. An
// empty name, or one that starts with a digit or symbol, belongs to no pack.
std::optional<int> PCMController::packOf(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // `std::tolower` is undefined for negative values other than EOF, which a plain char can hold
    // for bytes above 127, hence the cast to unsigned char first.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name.front())));
    if (first >= 'a' && first <= 'm') return 0;
    if (first > 'm' && first <= 'z') return 1;
    return std::nullopt;
}

void PCMController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    auto [container, header] = pv::addCoverFrame(*root, 44);
    containerView = container;
    headerView = header;
    std::weak_ptr<PCMController> weak = std::static_pointer_cast<PCMController>(shared_from_this());
    // Wraps a member function as a button handler. The handlers live in the view that this
    // controller holds, so they capture it weakly to avoid a cycle.
    const auto act = [weak](void (PCMController::*action)()) {
        return [weak, action](UIButton&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto packs = UISegmentedControl::withItems({"A - M", "N - Z"}, CGRect(12, 7, 220, 30));
    packs->addTarget(UIControlEventValueChanged, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->soundPackSegmentDidChange();
    });
    header->addSubview(packs);
    segmentSoundPackPicker = packs;
    // The header's buttons keep to its right edge, the search field between them narrows.
    auto searchButton = pv::addButton(*header, CGRect(700, 7, 90, 30), "SEARCH", act(&PCMController::searchPressed));
    diceButton = pv::addButton(*header, CGRect(800, 7, 60, 30), "DICE", act(&PCMController::randomTapped));
    auto doneButton = pv::addButton(*header, CGRect(880, 7, 110, 30), "DONE", act(&PCMController::donePressed));
    for (const auto& button : {searchButton, diceButton.lock(), doneButton})
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);

    auto grid = UIView::create<UICollectionView>(CGRect(8, 52, 992, 324));
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid->setBackgroundColor(UIColor(0, 0, 0, 0));
    grid->registerCell(pv::kNameCellIdentifier, pv::nameCells(false));
    grid->setDataSource(std::static_pointer_cast<PCMController>(shared_from_this()));
    grid->setDelegate(std::static_pointer_cast<PCMController>(shared_from_this()));
    container->addSubview(grid);
    // The member is a weak pointer; once this method returns, it is the container's subview list
    // that keeps the grid alive.
    collectionView = grid;

    // Fills the gap between the pack picker, which ends at 232, and the SEARCH button at 700: it
    // spans 240 to 690. Inside it the bar takes 360 points and the DONE button runs from 366 to
    // 446. Hidden until SEARCH is pressed.
    auto search = UIView::create(CGRect(240, 4, 450, 36));
    search->setHidden(true);
    search->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    header->addSubview(search);
    searchContainer = search;
    auto barHolder = UIView::create(CGRect(0, 0, 360, 36));
    barHolder->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    search->addSubview(barHolder);
    searchBarContainer = barHolder;
    pv::addButton(*search, CGRect(366, 3, 80, 30), "DONE", act(&PCMController::doneSearchingTapped))
        ->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
}

void PCMController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto packs = segmentSoundPackPicker.lock();
    packs->setBackgroundColor(UIColor(0.200555, 0.225902, 0.253123));
    packs->layer().setBorderColor(UIColor::white(0.133333));
    packs->layer().setBorderWidth(0);
    // A slate blue dark enough for the white title of the selected pack to read (5:1).
    packs->setSelectedSegmentTintColor(UIColor(0.36, 0.44, 0.52));
    packs->setClipsToBounds(true);
    // Without this font the titles keep the control's own attributes.
    if (auto font = UIFont::named("lcd-hd44780u-a02", 12)) {
        packs->setTitleTextAttributes(NSTextAttributes{*font, UIColor::whiteColor()}, UIControlStateSelected);
        packs->setTitleTextAttributes(NSTextAttributes{*font, UIColor::white(0.866667)}, UIControlStateNormal);
    }
    setUpSearchBar();
}

// Needs the holder view made in `loadView`, so it runs from `viewDidLoad` and not earlier.
void PCMController::setUpSearchBar() {
    auto holder = searchBarContainer.lock();
    pv::installSearchBar(*searchBar, std::static_pointer_cast<PCMController>(shared_from_this()), *holder, *holder);
    searchBar->cancelButton()->setTitleColor(UIColor(0.503431, 0.615065, 0.74511), UIControlStateNormal);
}

// Works from `allSFZs` and `selectedSFZ` as they stand at this moment, so both have to be set
// before the panel appears. The pack is applied first because the reload reads the list it
// produces.
void PCMController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    headerView.lock()->layer().setCornerRadius(8);
    containerView.lock()->layer().setCornerRadius(16);
    collectionView.lock()->layer().setCornerRadius(8);
    applySoundPack(true);
    reloadSounds();
}

void PCMController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    reloadGrid();
}

// Rebuilds `currentSFZs` from `allSFZs`. With `followingSelection` the pack switches to the one
// that holds the selected sound, and the picker is moved to match; without it, or with nothing
// selected, `soundPackIndex` stays as it is.
void PCMController::applySoundPack(bool followingSelection) {
    std::vector<SFZDefinition> sorted = allSFZs;
    std::ranges::stable_sort(sorted, [](const SFZDefinition& a, const SFZDefinition& b) { return a.name < b.name; });
    std::vector<SFZDefinition> packs[2];
    for (const auto& sound : sorted)
        if (const auto pack = packOf(sound.name)) packs[*pack].push_back(sound);
    if (followingSelection && selectedSFZ) {
        soundPackIndex = holds(packs[0], *selectedSFZ) ? 0 : 1;
        if (auto picker = segmentSoundPackPicker.lock()) picker->setSelectedSegmentIndex(soundPackIndex);
    }
    // Any other index, such as the -1 of a segmented control with no segment selected, leaves the
    // previous list in place.
    if (soundPackIndex == 0 || soundPackIndex == 1) currentSFZs = packs[soundPackIndex];
    sound_lists::sortByLoweredName(currentSFZs);
}

// The divisor sets how many cells fit across: with 3.51, a view 702 points wide gets cells of 200.
// The width is read at each call, so the size follows the view.
CGSize PCMController::cellSize() const {
    const CGFloat width = const_cast<PCMController*>(this)->view()->frame().width();
    if (width >= UIConstants::largePadWidth) return {width / 4.5, kCellHeight};
    return {width / (pv::isPhone() ? 3.51 : 3.4), kCellHeight};
}

void PCMController::reloadGrid() {
    auto grid = collectionView.lock();
    if (!grid) return;
    grid->reloadData();
    // The grid keeps its marked index across a reload; the list shown may have changed
    // under it (another pack, a search), so the mark follows the selected sound or goes.
    std::optional<IndexPath> marked;
    // The row comes from `currentSFZs` and the count from the grid, so the row is checked against
    // the grid before it becomes a path. An empty `marked` clears the old mark.
    if (const auto row = rowOf(selectedSFZ, currentSFZs); row && *row < grid->numberOfItems()) marked = IndexPath::forRow(*row);
    grid->selectItem(marked, false, UICollectionView::ScrollPosition::none);
    grid->layoutIfNeeded();
}

int PCMController::numberOfItemsInSection(UICollectionView&, int) { return static_cast<int>(currentSFZs.size()); }

std::shared_ptr<UICollectionViewCell> PCMController::cellForItemAt(UICollectionView& grid, const IndexPath& indexPath) {
    return pv::soundCell(grid, indexPath, currentSFZs);
}

void PCMController::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    if (indexPath.row >= 0) chooseSound(static_cast<std::size_t>(indexPath.row));
}

CGSize PCMController::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) { return cellSize(); }

CGFloat PCMController::minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) {
    return kLineSpacing;
}

// Reloads at once but scrolls 0.1 seconds later. The row is looked up only when the delayed call
// runs, so a list changed in between is still searched correctly, and the weak pointer lets the
// panel go away meanwhile.
void PCMController::reloadSounds() {
    reloadGrid();
    std::weak_ptr<PCMController> weak = std::static_pointer_cast<PCMController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(0.1, [weak] {
        if (auto self = weak.lock()) self->scrollToSelectedSound();
    });
}

void PCMController::scrollToSelectedSound() {
    // A selected sound outside the list shown is not scrolled to.
    const auto row = rowOf(selectedSFZ, currentSFZs);
    if (!row) return;
    auto grid = collectionView.lock();
    const auto path = IndexPath::forRow(*row);
    if (path.row >= grid->numberOfItems()) return;
    grid->scrollToItem(path, UICollectionView::ScrollPosition::centeredVertically, true);
    grid->selectItem(path, true, UICollectionView::ScrollPosition::centeredVertically);
}

// Without a delegate or a conductor nothing is loaded, though callers have already set
// `selectedSFZ`. Every layer number other than 1 goes to layer 2.
void PCMController::loadIntoLayer(const SFZDefinition& sound) {
    const auto conductor = delegate ? delegate->delegateConductor() : nullptr;
    if (!conductor) return;
    if (layer == 1) conductor->loadLayer1Sound(sound);
    else conductor->loadLayer2Sound(sound);
}

// A tapped row indexes the list shown, which may be a pack or search results. The sound is copied
// into `selectedSFZ`, so the selection outlives the next change of that list.
void PCMController::chooseSound(std::size_t row) {
    if (row >= currentSFZs.size()) return;
    selectedSFZ = currentSFZs[row];
    loadIntoLayer(*selectedSFZ);
    if (auto grid = collectionView.lock(); grid && row < static_cast<std::size_t>(grid->numberOfItems()))
        grid->selectItem(IndexPath::forRow(static_cast<int>(row)), true, UICollectionView::ScrollPosition::none);
}

// Draws from all sounds, whatever pack or search is shown, and records each pick so that it is not
// given again until the history restarts. Empty only when there are no sounds.
std::optional<SFZDefinition> PCMController::pickRandomSound() {
    if (allSFZs.empty()) return std::nullopt;
    if (randomPCMHistory.size() >= allSFZs.size()) randomPCMHistory.clear();
    // The candidates: neither given since the reset nor (once the history holds any) the
    // selected sound. When none is left, the history starts again and only the selected
    // sound is left out, unless it is the only one.
    const auto candidates = [&] {
        // Holds pointers into `allSFZs`, which must not change until the pick has been copied out
        // below.
        std::vector<const SFZDefinition*> list;
        for (const auto& sound : allSFZs) {
            const bool isSelected = selectedSFZ && sound.id == selectedSFZ->id;
            if (!holds(randomPCMHistory, sound) && !(isSelected && !randomPCMHistory.empty())) list.push_back(&sound);
        }
        return list;
    };
    auto list = candidates();
    // With sounds A, B and C, B and C already given and A chosen by hand, no candidate is left:
    // the history is cleared and the draw is between B and C.
    if (list.empty()) {
        randomPCMHistory.clear();
        for (const auto& sound : allSFZs)
            if (!(selectedSFZ && sound.id == selectedSFZ->id)) list.push_back(&sound);
        if (list.empty()) list.push_back(&allSFZs.front());
    }
    // `randomIndex`, when set, replaces the built-in generator. The distribution includes both
    // ends, hence the size minus 1, and the list holds at least one entry here.
    const std::size_t index =
        randomIndex ? randomIndex(list.size()) : std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_);
    // Limits an index that is too large: 7 with 3 candidates becomes 2.
    const SFZDefinition pick = *list[std::min(index, list.size() - 1)];
    randomPCMHistory.push_back(pick);
    return pick;
}

// The pick may lie outside the list shown, so `selectedSFZ` is set before `applySoundPack`, which
// then opens the pick's pack for the reload to mark and scroll to.
void PCMController::randomTapped() {
    if (const auto pick = pickRandomSound()) {
        selectedSFZ = pick;
        loadIntoLayer(*pick);
        applySoundPack(true);
        reloadSounds();
    }
    auto dice = diceButton.lock();
    UIView::animate(0.4, 0, [dice] {
        dice->setTransform(dice->transform().rotated(std::numbers::pi).rotated(std::numbers::pi));
    });
}

// Searches both packs and leaves `soundPackIndex` alone. A selected sound that is not among the
// matches loses its mark in the grid but stays selected.
void PCMController::textDidChange(UISearchBar&, const std::string& text) {
    currentSFZs = sound_lists::matching(allSFZs, text);
    reloadGrid();
}

// Replaces the search results with a pack list. Because it follows the selection, a sound
// beginning with S that was chosen from the results leaves the panel on N - Z.
void PCMController::endSearch() {
    searchBar->endEditing(true);
    searchContainer.lock()->setHidden(true);
    applySoundPack(true);
    reloadSounds();
}

// The panel does not close itself; that is left to the delegate, and without one the button does
// nothing.
void PCMController::donePressed() {
    if (delegate) delegate->closeSoundBrowser();
}

void PCMController::soundPackSegmentDidChange() {
    soundPackIndex = segmentSoundPackPicker.lock()->selectedSegmentIndex();
    // Must not follow the selection: with a selected sound in A - M, a tap on N - Z would jump
    // straight back.
    applySoundPack(false);
    reloadSounds();
}

// Only reveals the search field; the list stays as it is until the text changes.
void PCMController::searchPressed() { searchContainer.lock()->setHidden(false); }
void PCMController::doneSearchingTapped() { endSearch(); }

void PCMController::searchBarCancelButtonClicked(UISearchBar&) {
    dismiss(true);
    endSearch();
}
