#pragma once

#include "app/controls/PickerCell.hpp"
#include "app/panels/PresetBrowserDelegates.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Conductor;

// The preset category browser, a child of the presets screen: a table of the eight
// categories (1 to 7 first, "Unidentified" last) and a grid of the presets of the chosen
// one; a tapped preset goes to the delegate, Done closes the browser. Main thread.
class CategoryController : public UIViewController,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegate {
public:
    // The table's rows: category 1 to 7, then 0.
    static const std::vector<std::string>& rowNames();
    static int categoryForRow(int row);
    static int rowForCategory(int category);

    std::weak_ptr<UICollectionView> collectionView;
    std::weak_ptr<UIView> containerView;
    std::weak_ptr<UIView> headerView;
    std::weak_ptr<UITableView> categoryTableView;
    std::optional<InstrumentPreset> selectedPreset;
    // Held strongly, as the browser's owner asks it back.
    std::shared_ptr<CategoryControllerDelegate> delegate;
    std::vector<InstrumentPreset> allPresets;
    std::vector<InstrumentPreset> currentPresets;
    int selectedPresetCategory = 0;
    std::vector<std::string> categoryNames;
    std::shared_ptr<Conductor> conductor;
    const std::string cellReuseIdentifier = "CategoryCell";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void donePressed();
    void presetLoadedNotification(const Notification& notification);
    void selectCategoryRow();
    void reloadPresetGrid();
    void selectPresetInGrid();

    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    CGSize sizeForItemAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                         const IndexPath& indexPath) override;
    CGFloat minimumLineSpacingForSectionAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                           int section) override;

    ~CategoryController() override;
};

// The grid item size of the preset browsers: a fifth and a half of the width on the
// widest pads, else the width over 4.6; 42 high.
CGSize presetGridItemSize(CGFloat viewWidth);
