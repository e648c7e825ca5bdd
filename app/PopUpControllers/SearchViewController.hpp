#pragma once

#include "app/panels/PresetBrowserDelegates.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UISearchBar.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>
#include <vector>

// The pop-up that finds presets by a part of their name or description: a search bar and
// a grid of the matches in name order; a tap hands the preset to the delegate and closes
// the pop-up. Main thread.
class SearchViewController : public UIViewController,
                             public UISearchBarDelegate,
                             public UICollectionViewDataSource,
                             public UICollectionViewDelegate {
public:
    SearchViewController();

    std::weak_ptr<UIView> popUpView;
    std::weak_ptr<UICollectionView> collectionView;
    std::weak_ptr<UIView> searchContainer;
    std::weak_ptr<SearchControllerDelegate> delegate;
    std::vector<InstrumentPreset> presets;
    // The matches: positions in `presets`, in name order. The grid reads each preset at
    // display time rather than keeping a copy of every match.
    std::vector<std::size_t> filteredIndices;
    const std::shared_ptr<UISearchController> resultSearchController;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void textDidChange(UISearchBar& searchBar, const std::string& text) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    CGSize sizeForItemAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                         const IndexPath& indexPath) override;
    CGFloat minimumLineSpacingForSectionAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                           int section) override;

    // The matches, copied in name order.
    std::vector<InstrumentPreset> filteredPresets() const;
    // The match shown at `index`, or null past the matches (or for a position `presets`
    // no longer holds).
    const InstrumentPreset* filteredPreset(int index) const;

    // Keeps the presets whose lower-cased name or description holds the lower-cased
    // text (all of them for an empty text), sorted by name.
    void filterPresets(const std::string& text);
    void sortFilteredPresets();
    void selectPreset(int index);
    void tapDone();
};

// The positions in `presets` of the presets whose lower-cased name, or else description,
// holds the lower-cased `text` (all of them for an empty text), sorted by lower-cased name
// with equal names in their order. Any thread.
std::vector<std::size_t> presetsMatching(const std::vector<InstrumentPreset>& presets, const std::string& text);
