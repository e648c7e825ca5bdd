#include "app/panels/PCMSearchController.hpp"

#include "app/Extensions/UIConstants.hpp"
#include "app/panels/NameGrid.hpp"
#include "app/panels/PanelViews.hpp"
#include "app/panels/SoundLists.hpp"

#include "platform/uikit/UITextField.hpp"

namespace {

// The name without leading and trailing blanks and line breaks.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

void PCMSearchController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 700, 420));
    setView(root);
    auto body = panel_views::addBox(*root, root->bounds());
    body->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    popUpView = body;
    auto search = UIView::create(CGRect(12, 12, 676, 36));
    search->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    body->addSubview(search);
    searchContainer = search;
    searchBarContainer = search;
    auto grid = UIView::create<NameGrid>(CGRect(12, 58, 676, 350));
    grid->cellKind = NameGrid::CellKind::preset;
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<PCMSearchController> weak = std::static_pointer_cast<PCMSearchController>(shared_from_this());
    grid->onSelect = [weak](std::size_t row) {
        if (auto self = weak.lock()) self->chooseSound(row);
    };
    body->addSubview(grid);
    collectionView = grid;
}

void PCMSearchController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto body = popUpView.lock();
    body->layer().setBorderColor(UIColor::white(0.133333));
    body->layer().setBorderWidth(0);
    body->layer().setCornerRadius(0);
    auto holder = searchBarContainer.lock();
    searchBar = UIView::create<UITextField>(holder->bounds());
    searchBar->setBackgroundColor(UIColor::black());
    searchBar->setTextColor(UIColor::whiteColor());
    searchBar->setFont(UIFont::systemFont(16));
    searchBar->setPlaceholder("Search");
    searchBar->setPlaceholderColor(UIColor::white(0.733333));
    searchBar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::weak_ptr<PCMSearchController> weak = std::static_pointer_cast<PCMSearchController>(shared_from_this());
    searchBar->addTarget(UIControlEventEditingChanged, [weak](UIControl& field, const UIEvent*) {
        if (auto self = weak.lock()) self->searchTextDidChange(static_cast<UITextField&>(field).text());
    });
    holder->addSubview(searchBar);
}

void PCMSearchController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    for (auto& sound : pcms) sound.name = trimmed(sound.name);
    filteredPCMs = pcms;
    reloadGrid();
}

CGSize PCMSearchController::cellSize() const {
    const CGFloat width = const_cast<PCMSearchController*>(this)->view()->frame().width();
    return {width / (width >= UIConstants::largePadWidth ? 5.5 : 4.6), 42};
}

void PCMSearchController::reloadGrid() {
    std::vector<std::string> names;
    for (const auto& sound : filteredPCMs) names.push_back(sound.name);
    if (auto grid = collectionView.lock()) grid->reload(names, cellSize());
}

void PCMSearchController::searchTextDidChange(const std::string& text) {
    filteredPCMs = sound_lists::matching(pcms, text);
    reloadGrid();
}

void PCMSearchController::searchBarCancelButtonClicked() {
    searchBar->resignFirstResponder();
    dismiss(true);
}

void PCMSearchController::chooseSound(std::size_t row) {
    if (row >= filteredPCMs.size()) return;
    const SFZDefinition chosen = filteredPCMs[row];
    if (auto d = delegate.lock()) d->soundSearchDidSelect(chosen);
    dismiss(true);
}
