/*
 * Shows a pop-over that filters a list of sounds by name and hands the picked one to a delegate.
 * `pcms` holds the full list and `filteredPCMs` the part on show; the grid's rows index the
 * second, which is always rebuilt from the first. loadView makes the containers that viewDidLoad
 * needs for the search bar, and viewWillAppear then fills the grid, so `pcms` has to be set before
 * the view appears. A tap goes through chooseSound, while Cancel closes without a choice.
 */
#include "app/panels/PCMSearchController.hpp"

#include "app/Extensions/UIConstants.hpp"
#include "app/panels/PanelViews.hpp"
#include "app/panels/SoundLists.hpp"

#include "platform/uikit/UITextField.hpp"

namespace {

// The name without leading and trailing blanks and line breaks.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    // A name of blanks only has no first character to keep; substr would throw on npos, so it
    // becomes empty here.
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
    auto grid = UIView::create<UICollectionView>(CGRect(12, 58, 676, 350));
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid->setBackgroundColor(UIColor(0, 0, 0, 0));
    grid->registerCell(panel_views::kNameCellIdentifier, panel_views::nameCells(true));
    // shared_from_this needs a shared_ptr to own the controller already, so the view cannot be
    // loaded from a constructor.
    const auto self = std::static_pointer_cast<PCMSearchController>(shared_from_this());
    grid->setDataSource(self);
    grid->setDelegate(self);
    body->addSubview(grid);
    collectionView = grid;
}

void PCMSearchController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto body = popUpView.lock();
    body->layer().setBorderColor(UIColor::white(0.133333));
    body->layer().setBorderWidth(0);
    body->layer().setCornerRadius(0);
    searchBar = UIView::create<UISearchBar>(searchBarContainer.lock()->bounds());
    panel_views::installSearchBar(*searchBar, std::static_pointer_cast<PCMSearchController>(shared_from_this()),
                                  *searchBarContainer.lock(), *searchContainer.lock());
}

void PCMSearchController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Trimmed in the full list itself, so every later filter result carries the trimmed names too.
    for (auto& sound : pcms) sound.name = trimmed(sound.name);
    filteredPCMs = pcms;
    reloadGrid();
    if (searchBar) searchBar->cancelButton()->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
}

CGSize PCMSearchController::cellSize() const {
    // view() is not const, hence the cast. A width of 460 below the large-pad limit gives cells
    // 100 wide, so four fit whole in a row.
    const CGFloat width = const_cast<PCMSearchController*>(this)->view()->frame().width();
    return {width / (width >= UIConstants::largePadWidth ? 5.5 : 4.6), 42};
}

void PCMSearchController::reloadGrid() {
    if (auto grid = collectionView.lock()) {
        grid->reloadData();
        grid->layoutIfNeeded();
    }
}

int PCMSearchController::numberOfItemsInSection(UICollectionView&, int) { return static_cast<int>(filteredPCMs.size()); }

std::shared_ptr<UICollectionViewCell> PCMSearchController::cellForItemAt(UICollectionView& grid, const IndexPath& indexPath) {
    return panel_views::soundCell(grid, indexPath, filteredPCMs);
}

void PCMSearchController::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    if (indexPath.row >= 0) chooseSound(static_cast<std::size_t>(indexPath.row));
}

CGSize PCMSearchController::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) {
    return cellSize();
}

CGFloat PCMSearchController::minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) {
    return 10;
}

void PCMSearchController::textDidChange(UISearchBar&, const std::string& text) {
    // Filters the full list and not the last result, so deleting a letter brings sounds back.
    filteredPCMs = sound_lists::matching(pcms, text);
    reloadGrid();
}

void PCMSearchController::searchBarCancelButtonClicked(UISearchBar&) {
    searchBar->endEditing(true);
    dismiss(true);
}

void PCMSearchController::chooseSound(std::size_t row) {
    if (row >= filteredPCMs.size()) return;
    // A copy, so the sound handed on stays valid if the list changes during the dismissal or the
    // delegate's call.
    const SFZDefinition chosen = filteredPCMs[row];
    resultSearchController->dismiss(true);
    if (auto d = delegate.lock()) d->soundSearchDidSelect(chosen);
    dismiss(true);
}
