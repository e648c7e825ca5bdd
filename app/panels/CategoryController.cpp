/*
 * Drives a table of categories and a grid that shows the presets of the chosen one. Choosing a row
 * filters `allPresets` into `currentPresets`, which backs the grid, so a grid index is an index
 * into that list. The grid is then reloaded and, a moment later, the selected preset is
 * highlighted if the list holds it. Tapping an item stores it as the selection and hands it to the
 * delegate. Between appearing and disappearing the controller also listens for loaded presets and
 * asks the delegate to update the browser when one concerns it.
 */
#include "app/panels/CategoryController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIDevice.hpp"

// Dividing by 4.6 or 5.5 rather than a whole number leaves part of a further item's width for the
// gaps: below the pad threshold, a view 460 wide gets items 100 wide.
CGSize presetGridItemSize(CGFloat viewWidth) {
    return {viewWidth >= UIConstants::largePadWidth ? viewWidth / 5.5 : viewWidth / 4.6, 42};
}

// The order must match `categoryForRow` and `rowForCategory`, which turn a position in this list
// into a category number and back.
const std::vector<std::string>& CategoryController::rowNames() {
    static const std::vector<std::string> names{"Arp / Seq",    "Chip / Pluck", "Deep / Bass", "Keys / Bell",
                                                "Lead / Guitar", "Orch / Brass", "Perc / Drum", "Unidentified"};
    return names;
}

// Category 0 sits in the last row, so row 7 gives 0, while row 0 gives 1 and row 6 gives 7.
int CategoryController::categoryForRow(int row) {
    return row == 7 ? 0 : row + 1;
}

// The inverse of `categoryForRow`: category 0 gives row 7 and category 3 gives row 2. The result
// is not range-checked, so callers compare it with the table's row count.
int CategoryController::rowForCategory(int category) {
    return category == 0 ? 7 : category - 1;
}

// Covers a controller that is destroyed without having disappeared first; the centre knows the
// observer by this pointer.
CategoryController::~CategoryController() {
    LocalNotificationCenter::shared().center()->removeObserver(this);
}

void CategoryController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto v = headerView.lock()) v->layer().setCornerRadius(8);
    if (auto v = containerView.lock()) v->layer().setCornerRadius(16);
    if (auto v = collectionView.lock()) v->layer().setCornerRadius(8);
    // `shared_from_this` needs the controller to be owned by a `shared_ptr` already, so it must
    // not be created on the stack.
    auto self = std::static_pointer_cast<CategoryController>(shared_from_this());
    if (auto table = categoryTableView.lock()) {
        table->layer().setCornerRadius(6);
        table->layer().setBorderWidth(0);
        table->layer().setBorderColor(UIColor(0.358, 0.383, 0.414, 1));
        table->setBackgroundColor(UIColor(0, 0, 0, 0));
        table->setDataSource(self);
        table->setDelegate(self);
    }
    if (auto grid = collectionView.lock()) {
        grid->setDataSource(self);
        grid->setDelegate(self);
    }
    // The table takes its row count from this member, so it has no rows until the view has loaded.
    categoryNames = rowNames();
}

void CategoryController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto table = categoryTableView.lock()) table->reloadData();
    if (delegate) delegate->updateCategoryBrowser();
    std::weak_ptr<CategoryController> weak = std::static_pointer_cast<CategoryController>(shared_from_this());
    // The handler holds the controller weakly, so the registration does not keep it alive. Each
    // appearance registers once, and `viewWillDisappear` takes the registration away again.
    LocalNotificationCenter::shared().center()->addObserver(this, NotificationName::presetLoaded,
                                                            [weak](const Notification& n) {
                                                                if (auto c = weak.lock()) c->presetLoadedNotification(n);
                                                            });
}

void CategoryController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto grid = collectionView.lock()) grid->reloadData();
}

void CategoryController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    LocalNotificationCenter::shared().center()->removeObserver(this);
}

void CategoryController::donePressed() {
    if (delegate) delegate->closeCategoryBrowser();
}

void CategoryController::presetLoadedNotification(const Notification& notification) {
    const std::string* object = notification.objectAs<std::string>();
    const std::string* ours = conductor && conductor->instrument ? &conductor->instrument->uid : nullptr;
    // Two missing uids count as equal, one missing uid counts as different, and otherwise the
    // strings are compared.
    const bool same = (object == nullptr) == (ours == nullptr) && (!object || *object == *ours);
    if (!same) {
        if (delegate) delegate->updateCategoryBrowser();
        return;
    }
    const auto* preset = notification.userInfoValue<InstrumentPreset>("preset");
    if (!preset) return;
    platform::writeToConsole("preset " + preset->name + " category: " + std::to_string(preset->presetCategory) +
                             ", selected: " + std::to_string(selectedPresetCategory) + "\n");
    // A preset tapped in the grid is already stored as the selection, so its own load notification
    // needs no update.
    if (selectedPreset && selectedPreset->uid == preset->uid) return;
    if (delegate) delegate->updateCategoryBrowser();
}

void CategoryController::selectCategoryRow() {
    std::weak_ptr<CategoryController> weak = std::static_pointer_cast<CategoryController>(shared_from_this());
    const int row = rowForCategory(selectedPresetCategory);
    // The row is worked out now, but the table is looked up and its row count checked when the
    // block runs, as either may have changed by then. A category of 10 would give row 9 and select
    // nothing.
    DispatchQueue::main()->async([weak, row] {
        auto c = weak.lock();
        auto table = c ? c->categoryTableView.lock() : nullptr;
        if (table && row >= 0 && row < table->numberOfRows())
            table->selectRow(IndexPath::forRow(row), true, UITableView::ScrollPosition::middle);
    });
}

void CategoryController::reloadPresetGrid() {
    if (auto grid = collectionView.lock()) {
        grid->reloadData();
        grid->layoutIfNeeded();
    }
    std::weak_ptr<CategoryController> weak = std::static_pointer_cast<CategoryController>(shared_from_this());
    // The delayed step reads `currentPresets` and `selectedPreset` when it runs, so if the
    // category changes again within 0.1 seconds, both pending calls work on the newer list.
    DispatchQueue::main()->asyncAfter(0.1, [weak] {
        if (auto c = weak.lock()) c->selectPresetInGrid();
    });
}

// Matches by uid, as the list holds copies, and stops at the first match. With no match the grid
// is neither scrolled nor selected.
void CategoryController::selectPresetInGrid() {
    if (!selectedPreset) return;
    auto grid = collectionView.lock();
    for (std::size_t i = 0; i < currentPresets.size(); ++i) {
        if (currentPresets[i].uid != selectedPreset->uid) continue;
        // The grid may still report an older item count than the list, and a path past its end
        // must not be passed on.
        if (grid && static_cast<int>(i) < grid->numberOfItems()) {
            const auto path = IndexPath::forRow(static_cast<int>(i));
            grid->scrollToItem(path, UICollectionView::ScrollPosition::centeredVertically, true);
            grid->selectItem(path, true, UICollectionView::ScrollPosition::centeredVertically);
        }
        return;
    }
}

int CategoryController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(categoryNames.size());
}

std::shared_ptr<UITableViewCell> CategoryController::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(cellReuseIdentifier);
    // Without a reusable cell an empty one is returned, as the table needs a cell for the row.
    if (!cell) return UITableViewCell::create(UITableViewCell::CellStyle::defaultStyle, "");
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    const auto& label = cell->textLabel();
    label->setFont(UIFont::named("lcd-hd44780u-a02", phone ? 12 : 13).value_or(UIFont::systemFont(phone ? 12 : 13)));
    label->setTextColor(UIColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(categoryNames.size()))
        label->setText(categoryNames[static_cast<std::size_t>(indexPath.row)]);
    cell->contentView()->setBackgroundColor(UIColor(0, 0, 0, 0));
    cell->setBackgroundColor(UIColor(0.238, 0.294, 0.344, 1));
    auto selected = UIView::create(CGRect());
    selected->setBackgroundColor(UIColor(0.437, 0.539, 0.630, 1));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

CGFloat CategoryController::heightForRowAt(UITableView&, const IndexPath&) {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad ? 36 : 28;
}

void CategoryController::didSelectRowAt(UITableView&, const IndexPath& indexPath) {
    selectedPresetCategory = categoryForRow(indexPath.row);
    // The list is rebuilt in the order of `allPresets`. `selectedPreset` is left alone, so it is
    // highlighted again when the user returns to its category.
    currentPresets.clear();
    for (const auto& p : allPresets)
        if (p.presetCategory == selectedPresetCategory) currentPresets.push_back(p);
    reloadPresetGrid();
}

int CategoryController::numberOfItemsInSection(UICollectionView&, int) {
    return static_cast<int>(currentPresets.size());
}

std::shared_ptr<UICollectionViewCell> CategoryController::cellForItemAt(UICollectionView& grid, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PresetPickerCell>(grid.dequeueReusableCell("collectionViewCell", indexPath));
    if (!cell) return UIView::create<UICollectionViewCell>(CGRect());
    if (auto label = cell->soundLabel(); label && indexPath.row < static_cast<int>(currentPresets.size()))
        label->setText(currentPresets[static_cast<std::size_t>(indexPath.row)].name);
    return cell;
}

void CategoryController::didSelectItemAt(UICollectionView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(currentPresets.size())) return;
    // The selection is a copy, so it stays valid when `currentPresets` is cleared for another
    // category.
    selectedPreset = currentPresets[static_cast<std::size_t>(indexPath.row)];
    if (delegate) delegate->categoryDidSelectPreset(*selectedPreset);
}

CGSize CategoryController::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&, const IndexPath&) {
    return presetGridItemSize(view()->bounds().width());
}

CGFloat CategoryController::minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&, int) {
    return 10;
}
