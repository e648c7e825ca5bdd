/*
 * Filters a list of presets as the user types and shows the matches in a grid. The list itself
 * stays in presets; a search only replaces filteredIndices, the positions that grid rows are
 * looked up through. Text from the search bar goes through filterPresets to presetsMatching and
 * then to a grid reload, and a tap goes back through the same positions to find the preset for the
 * delegate. Code that replaces presets later must rebuild the positions, which viewWillAppear and
 * filterPresets both do.
 */
#include "app/PopUpControllers/SearchViewController.hpp"

#include "app/Extensions/AddDoneButton.hpp"
#include "app/controls/PickerCell.hpp"
#include "app/panels/CategoryController.hpp"
#include "app/presets/PresetSorting.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <algorithm>

namespace {

// For "  Pad " the first non-blank is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters remain:
// "Pad". Text of blanks only returns early as an empty string, because there is no first position
// to count from.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Lower-cased names with their positions, as positions in stable name order.
using NameKeys = std::vector<std::pair<std::string, std::size_t>>;
// The flag is a promise by the caller that keys are already sorted; if it is wrongly true, the
// positions come back unsorted. The stable sort keeps presets with equal names in their original
// order.
std::vector<std::size_t> positionsByName(NameKeys keys, bool alreadyInOrder) {
    if (!alreadyInOrder)
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (const auto& key : keys) positions.push_back(key.second);
    return positions;
}

} // namespace

std::vector<std::size_t> presetsMatching(const std::vector<InstrumentPreset>& presets, const std::string& text) {
    // Each match keeps the lower-cased name it was tested with, so the matches are sorted by
    // name (stable) without lower-casing again; presets that come in name order, as the
    // presets screen hands them, need no sort at all.
    NameKeys matches;
    const std::string needle = lowerCasedName(text);
    bool inOrder = true;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        std::string name = lowerCasedName(presets[i].name);
        // The description is lower-cased only when the name does not match, which saves work on
        // each keystroke.
        if (needle.empty() || name.find(needle) != std::string::npos ||
            lowerCasedName(presets[i].infoText).find(needle) != std::string::npos) {
            // Comparing each match with the one before it is enough to detect disorder. With the
            // names "Bass", "arp", "Pad" and the text "a", all three match, but "arp" < "bass"
            // clears the flag, and sorting gives the positions 1, 0, 2.
            if (!matches.empty() && name < matches.back().first) inOrder = false;
            matches.emplace_back(std::move(name), i);
        }
    }
    return positionsByName(std::move(matches), inOrder);
}

// Created here rather than in viewDidLoad because the pointer is const, so the search controller
// exists before the view loads.
SearchViewController::SearchViewController() : resultSearchController(UIViewController::create<UISearchController>()) {}

void SearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto panel = popUpView.lock()) {
        panel->layer().setBorderColor(UIColor::white(34 / 255.0));
        panel->layer().setBorderWidth(0);
        panel->layer().setCornerRadius(0);
    }
    auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    const auto& bar = resultSearchController->searchBar();
    bar->setDelegate(self);
    bar->setBarStyle(UISearchBar::BarStyle::black);
    bar->setShowsCancelButton(true);
    bar->setKeyboardAppearance(UIKeyboardAppearance::dark);
    // Bar buttons inside search bars show white titles.
    bar->cancelButton()->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    if (const auto& field = bar->searchField()) {
        field->setTextColor(UIColor::whiteColor());
        field->setFont(UIFont::systemFont(16));
        field->setPlaceholder("Search");
        field->setPlaceholderColor(UIColor::white(187 / 255.0));
        field->setAutocapitalizationType(UITextAutocapitalizationType::none);
        field->setAutocorrectionType(UITextAutocorrectionType::no);
        field->setSpellCheckingType(UITextSpellCheckingType::no);
        if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone)
            addDoneButton(*field, "HIDE \u25BC", self, &SearchViewController::tapDone);
    }
    // The bar is moved out of its search controller into the container and resizes with it.
    if (auto container = searchContainer.lock()) {
        bar->setFrame(container->bounds());
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(bar);
    }
    if (auto grid = collectionView.lock()) {
        grid->setDataSource(self);
        grid->setDelegate(self);
    }
}

void SearchViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Trimming comes before any search, since a leading blank would sort a name ahead of the
    // letters.
    for (auto& preset : presets) preset.name = trimmed(preset.name);
    filteredIndices.resize(presets.size());
    // Each position maps to itself at first, so until a search runs the grid shows the presets in
    // the order they were given.
    for (std::size_t i = 0; i < presets.size(); ++i) filteredIndices[i] = i;
    if (auto grid = collectionView.lock()) grid->reloadData();
}

void SearchViewController::textDidChange(UISearchBar&, const std::string& text) {
    filterPresets(text);
}

void SearchViewController::filterPresets(const std::string& text) {
    // The matches come sorted by name, as `sortFilteredPresets` would leave them.
    filteredIndices = presetsMatching(presets, text);
    if (auto grid = collectionView.lock()) grid->reloadData();
}

// Also drops positions that presets no longer holds, so the result can be shorter than before.
void SearchViewController::sortFilteredPresets() {
    NameKeys keys;
    keys.reserve(filteredIndices.size());
    for (const std::size_t i : filteredIndices)
        if (i < presets.size()) keys.emplace_back(lowerCasedName(presets[i].name), i);
    filteredIndices = positionsByName(std::move(keys), false);
}

std::vector<InstrumentPreset> SearchViewController::filteredPresets() const {
    std::vector<InstrumentPreset> found;
    found.reserve(filteredIndices.size());
    for (int row = 0; row < static_cast<int>(filteredIndices.size()); ++row)
        if (const auto* preset = filteredPreset(row)) found.push_back(*preset);
    return found;
}

// Two checks are needed: the row must lie within the matches, and the position found there within
// presets. The pointer refers into presets and is valid only until that vector changes.
const InstrumentPreset* SearchViewController::filteredPreset(int index) const {
    if (index < 0 || index >= static_cast<int>(filteredIndices.size())) return nullptr;
    const std::size_t at = filteredIndices[static_cast<std::size_t>(index)];
    return at < presets.size() ? &presets[at] : nullptr;
}

void SearchViewController::searchBarCancelButtonClicked(UISearchBar&) {
    dismiss(true);
}

int SearchViewController::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(filteredIndices.size());
}

std::shared_ptr<UICollectionViewCell> SearchViewController::cellForItemAt(UICollectionView& grid, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PresetPickerCell>(grid.dequeueReusableCell("collectionViewCell", indexPath));
    // A grid cell must be returned in any case, so a failed dequeue or another cell type yields a
    // blank one.
    if (!cell) return UIView::create<UICollectionViewCell>(CGRect());
    if (auto label = cell->soundLabel())
        if (const auto* preset = filteredPreset(indexPath.row)) label->setText(preset->name);
    return cell;
}

void SearchViewController::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    selectPreset(indexPath.row);
}

// Search mode ends first, then the delegate gets the preset, then the pop-up closes. An index with
// no match skips the delegate call but still closes the pop-up.
void SearchViewController::selectPreset(int index) {
    resultSearchController->setActive(false);
    resultSearchController->dismiss(true);
    if (auto d = delegate.lock())
        if (const auto* preset = filteredPreset(index)) d->searchDidSelectPreset(*preset);
    dismiss(true);
}

CGSize SearchViewController::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) {
    return presetGridItemSize(view()->bounds().width());
}

CGFloat SearchViewController::minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) {
    return 10;
}

void SearchViewController::tapDone() {
    view()->endEditing(true);
}
