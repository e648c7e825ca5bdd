#pragma once

#include "app/panels/PCMControllerDelegate.hpp"
#include "app/presets/SFZDefinition.hpp"

#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UISearchBar.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class UIButton;
class UISegmentedControl;

// The sound browser: the sounds of the database as a grid of name cells, split into two
// packs by the first letter (a to m, n to z), a search over all names, a dice that picks a
// sound it has not given since its last reset, and Done. A chosen sound goes to the layer at
// once through the delegate's engine owner. Sounds are the same when their ids are. The
// browser is its grid's data source and delegate and its search bar's delegate. Main thread.
class PCMController : public UIViewController,
                      public UICollectionViewDataSource,
                      public UICollectionViewDelegate,
                      public UISearchBarDelegate {
public:
    // Outlets.
    std::weak_ptr<UICollectionView> collectionView;
    std::weak_ptr<UIView> containerView;
    std::weak_ptr<UIView> headerView;
    std::weak_ptr<UISegmentedControl> segmentSoundPackPicker;
    std::weak_ptr<UIView> searchContainer;
    std::weak_ptr<UIView> searchBarContainer;
    std::weak_ptr<UIButton> diceButton;

    std::optional<SFZDefinition> selectedSFZ;
    // 1: layer 1; any other value: layer 2.
    int layer = 1;
    std::shared_ptr<PCMControllerDelegate> delegate;
    std::vector<SFZDefinition> allSFZs;
    std::vector<SFZDefinition> currentSFZs;
    int soundPackIndex = 0;
    // The search bar, made with the browser.
    std::shared_ptr<UISearchBar> searchBar = UIView::create<UISearchBar>(CGRect(0, 0, 360, 36));
    std::vector<SFZDefinition> randomPCMHistory;
    // Draws an index below its argument; the system's random source unless a test sets one.
    std::function<std::size_t(std::size_t)> randomIndex;

    // The pack of a name: 0 for a to m, 1 for above m up to z, none for anything else.
    static std::optional<int> packOf(const std::string& name);
    void applySoundPack(bool followingSelection);
    void reloadSounds();
    void scrollToSelectedSound();
    // The dice's draw; it always ends (none only when there are no sounds).
    std::optional<SFZDefinition> pickRandomSound();
    void endSearch();
    void setUpSearchBar();
    // Chooses the grid's sound at `row` as a tap on its cell does.
    void chooseSound(std::size_t row);
    // The grid's cell size for the browser's width.
    CGSize cellSize() const;

    // The grid: one cell per sound of `currentSFZs`; a tap chooses the sound.
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    CGSize sizeForItemAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                         const IndexPath& indexPath) override;
    CGFloat minimumLineSpacingForSectionAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                           int section) override;
    // The search bar: each change of its text filters; Cancel dismisses and ends the search.
    void textDidChange(UISearchBar& searchBar, const std::string& text) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;

    // Actions.
    void donePressed();
    void randomTapped();
    void soundPackSegmentDidChange();
    void searchPressed();
    void doneSearchingTapped();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void reloadGrid();
    void loadIntoLayer(const SFZDefinition& sound);
    std::mt19937 random_{std::random_device{}()};
};
