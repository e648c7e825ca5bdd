#pragma once

#include "app/Audio/BaseParameter.hpp"

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>
#include <vector>

class Conductor;
class NameGrid;
class UILabel;

// What the LFO panel tells the panel that shows it.
class LFOControllerDelegate {
public:
    virtual ~LFOControllerDelegate() = default;
    // A destination was chosen for a slot (0 LFO 1, 1 and 2 LFO 2's first and second).
    virtual void didSelectLFODestination(BaseParameter destination, int lfoIndex) = 0;
    // Done was pressed.
    virtual void closeLFOController() = 0;
};

// The LFO panel: a table of the three LFO slots and a grid of the destinations sorted by
// name, LFO 2's current destinations marked " (LFO)". Choosing a destination hands it to the
// delegate, which stores it in the slot's parameter. Main thread.
class LFOController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* cellReuseIdentifier = "CategoryCell";

    // Outlets.
    std::weak_ptr<NameGrid> LFODestinationCollectionView;
    std::weak_ptr<UIView> containerView;
    std::weak_ptr<UIView> headerView;
    std::weak_ptr<UITableView> LFOsTableView;
    std::weak_ptr<UILabel> titleLFODestination;

    std::shared_ptr<LFOControllerDelegate> delegate;
    std::shared_ptr<Conductor> conductor;
    int selectedLFO = 0;
    std::vector<std::string> LFONames;
    std::vector<BaseParameter> availableDestinations;
    BaseParameter selectedDestination = BaseParameter::empty;

    // The grid's text of a destination: its display name, " (LFO)" added for LFO 2's destinations.
    std::string destinationLabel(BaseParameter destination) const;
    void refreshSelectedDestination();
    void rebuildAvailableDestinations();
    void reloadDestinationGrid();
    void selectLFORow();
    // Chooses the grid's item at `index` as a tap does.
    void selectDestination(std::size_t index);
    // Chooses the slot row at `row` as a tap does.
    void selectSlot(int row);
    void presetLoadedNotification(const Notification& notification);
    void donePressed();

    // The grid's item size for the panel's width.
    CGSize itemSize() const;

    // The slot table.
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
