#pragma once

#include "app/Audio/BaseParameter.hpp"

#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <vector>

class NSLayoutConstraint;
class PresetUIButton;

// What the destination picker reports on Save.
class LFOPopOverDelegate {
public:
    virtual ~LFOPopOverDelegate() = default;
    virtual void didPickLFODestination(BaseParameter destination) = 0;
};

// A modal picker of one LFO destination: a table of destinations, Save and Cancel. The
// presenter sets `availableDestinations`, `selectedDestination` and `delegate` first; the
// choice takes effect only on Save. Main thread.
class LFOPickerPopOver : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* cellReuseIdentifier = "PopUpCell";

    // Outlets.
    std::weak_ptr<UIView> popupView;
    std::weak_ptr<PresetUIButton> saveButton;
    std::weak_ptr<PresetUIButton> cancelButton;
    std::shared_ptr<NSLayoutConstraint> topConstraint;
    std::weak_ptr<UITableView> lfoDestinationTable;

    std::weak_ptr<LFOPopOverDelegate> delegate;
    std::vector<BaseParameter> availableDestinations;
    BaseParameter selectedDestination = BaseParameter::empty;

    // Selects the row of `selectedDestination` on the main queue, when the table has it.
    void selectDestinationRow();

    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
