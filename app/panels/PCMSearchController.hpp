#pragma once

#include "app/presets/SFZDefinition.hpp"

#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>
#include <vector>

class NameGrid;
class UITextField;

// What the sound search pop-over hands to whoever presents it.
class PCMSearchControllerDelegate {
public:
    virtual ~PCMSearchControllerDelegate() = default;
    virtual void soundSearchDidSelect(const SFZDefinition& sound) = 0;
};

// A pop-over that searches the sounds handed to it by name and passes the chosen one to its
// delegate, then closes. The presenter sets `pcms` and `delegate` first. Main thread.
class PCMSearchController : public UIViewController {
public:
    // Outlets.
    std::weak_ptr<UIView> popUpView;
    std::weak_ptr<NameGrid> collectionView;
    std::weak_ptr<UIView> searchContainer;
    std::weak_ptr<UIView> searchBarContainer;

    std::weak_ptr<PCMSearchControllerDelegate> delegate;
    std::vector<SFZDefinition> pcms;
    std::vector<SFZDefinition> filteredPCMs;
    // The search field, made when the view loads.
    std::shared_ptr<UITextField> searchBar;

    void searchTextDidChange(const std::string& text);
    void searchBarCancelButtonClicked();
    // Chooses the grid's sound at `row` as a tap on its cell does.
    void chooseSound(std::size_t row);
    CGSize cellSize() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadGrid();
};
