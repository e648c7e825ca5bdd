#pragma once

#include "app/presets/SFZDefinition.hpp"

#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UISearchBar.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>
#include <vector>

// What the sound search pop-over hands to whoever presents it.
class PCMSearchControllerDelegate {
public:
    virtual ~PCMSearchControllerDelegate() = default;
    virtual void soundSearchDidSelect(const SFZDefinition& sound) = 0;
};

// A pop-over that searches the sounds handed to it by name and passes the chosen one to its
// delegate, then closes. The presenter sets `pcms` and `delegate` first. It is its grid's data
// source and delegate and its search bar's delegate. Main thread.
class PCMSearchController : public UIViewController,
                            public UICollectionViewDataSource,
                            public UICollectionViewDelegate,
                            public UISearchBarDelegate {
public:
    // Outlets.
    std::weak_ptr<UIView> popUpView;
    std::weak_ptr<UICollectionView> collectionView;
    std::weak_ptr<UIView> searchContainer;
    std::weak_ptr<UIView> searchBarContainer;

    std::weak_ptr<PCMSearchControllerDelegate> delegate;
    std::vector<SFZDefinition> pcms;
    std::vector<SFZDefinition> filteredPCMs;
    // The search bar, made when the view loads.
    std::shared_ptr<UISearchBar> searchBar;
    // Dismissed when a sound is chosen.
    std::shared_ptr<UISearchController> resultSearchController = UIViewController::create<UISearchController>();

    void textDidChange(UISearchBar& searchBar, const std::string& text) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    int numberOfItemsInSection(UICollectionView& collectionView, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        const IndexPath& indexPath) override;
    void didSelectItemAt(UICollectionView& collectionView, const IndexPath& indexPath) override;
    CGSize sizeForItemAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                         const IndexPath& indexPath) override;
    CGFloat minimumLineSpacingForSectionAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                           int section) override;
    // Chooses the grid's sound at `row` as a tap on its cell does.
    void chooseSound(std::size_t row);
    CGSize cellSize() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadGrid();
};
