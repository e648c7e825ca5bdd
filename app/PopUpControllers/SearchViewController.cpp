#include "app/PopUpControllers/SearchViewController.hpp"

#include "app/Extensions/AddDoneButton.hpp"
#include "app/controls/PickerCell.hpp"
#include "app/panels/CategoryController.hpp"
#include "app/presets/PresetSorting.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::vector<InstrumentPreset> presetsMatching(const std::vector<InstrumentPreset>& presets, const std::string& text) {
    if (text.empty()) return presets;
    const std::string needle = lowerCasedName(text);
    std::vector<InstrumentPreset> found;
    for (const auto& preset : presets)
        if (lowerCasedName(preset.name).find(needle) != std::string::npos ||
            lowerCasedName(preset.infoText).find(needle) != std::string::npos)
            found.push_back(preset);
    return found;
}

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
    for (auto& preset : presets) preset.name = trimmed(preset.name);
    filteredPresets = presets;
    if (auto grid = collectionView.lock()) grid->reloadData();
}

void SearchViewController::textDidChange(UISearchBar&, const std::string& text) {
    filterPresets(text);
}

void SearchViewController::filterPresets(const std::string& text) {
    filteredPresets = presetsMatching(presets, text);
    sortFilteredPresets();
    if (auto grid = collectionView.lock()) grid->reloadData();
}

void SearchViewController::sortFilteredPresets() {
    sortPresetsByName(filteredPresets);
}

void SearchViewController::searchBarCancelButtonClicked(UISearchBar&) {
    dismiss(true);
}

int SearchViewController::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(filteredPresets.size());
}

std::shared_ptr<UICollectionViewCell> SearchViewController::cellForItemAt(UICollectionView& grid, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PresetPickerCell>(grid.dequeueReusableCell("collectionViewCell", indexPath));
    if (!cell) return UIView::create<UICollectionViewCell>(CGRect());
    if (auto label = cell->soundLabel(); label && indexPath.row < static_cast<int>(filteredPresets.size()))
        label->setText(filteredPresets[static_cast<std::size_t>(indexPath.row)].name);
    return cell;
}

void SearchViewController::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    selectPreset(indexPath.row);
}

void SearchViewController::selectPreset(int index) {
    resultSearchController->setActive(false);
    resultSearchController->dismiss(true);
    if (auto d = delegate.lock(); d && index >= 0 && index < static_cast<int>(filteredPresets.size()))
        d->searchDidSelectPreset(filteredPresets[static_cast<std::size_t>(index)]);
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
