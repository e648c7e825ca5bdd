/*
 * Builds the LFO panel and keeps its slot table, destination grid and title in step with one
 * number, selectedLFO. Choosing a slot, receiving a preset or appearing leads to
 * refreshSelectedDestination, which reads that slot's destination from the instrument, rebuilds
 * the list and reloads the grid. Choosing a destination goes the other way: the delegate is told
 * first, then the grid is reloaded from the instrument's values. Row and item selection is queued
 * on the main queue after a reload, through weak references, so a closed panel is not kept alive.
 */
#include "app/panels/LFOController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/Extensions/UIConstants.hpp"
#include "app/panels/NameGrid.hpp"
#include "app/panels/PanelViews.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UITableViewCell.hpp"

#include <algorithm>
#include <cctype>

namespace pv = panel_views;
using P = BaseParameter;

namespace {

// The sort key of a destination. The characters pass through unsigned char because std::tolower
// has undefined behaviour for negative values, which a plain char can hold for bytes outside
// ASCII.
std::string lowerName(BaseParameter parameter) {
    std::string name(displayName(parameter));
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

std::string LFOController::upperCased(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Sorts without regard to case; a plain comparison would put "Zeta" before "alpha". The sort is
// stable, so names that are equal in lower case keep their order from
// DvxInstrument::lfoDestinations.
std::vector<BaseParameter> LFOController::sortedDestinations() {
    std::vector<BaseParameter> list(DvxInstrument::lfoDestinations.begin(), DvxInstrument::lfoDestinations.end());
    std::ranges::stable_sort(list, [](P a, P b) { return lowerName(a) < lowerName(b); });
    return list;
}

void LFOController::loadView() {
    auto root = pv::panelRootView();
    setView(root);
    auto [container, header] = pv::addCoverFrame(*root, 40);
    containerView = container;
    headerView = header;
    auto title = UIView::create<UILabel>(CGRect(16, 10, 600, 20));
    title->setFont(pv::lcdFont(14));
    title->setTextColor(UIColor::whiteColor());
    header->addSubview(title);
    titleLFODestination = title;
    // The handlers below live in views that this controller owns, so they hold it weakly; a strong
    // reference would form a cycle. shared_from_this also requires that the controller is already
    // owned by a shared_ptr.
    std::weak_ptr<LFOController> weak = std::static_pointer_cast<LFOController>(shared_from_this());
    pv::addButton(*header, CGRect(890, 5, 110, 30), "DONE", [weak](UIButton&) {
        if (auto self = weak.lock()) self->donePressed();
    })->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin); // it keeps to the header's right edge
    auto table = UIView::create<UITableView>(CGRect(8, 48, 200, 160));
    container->addSubview(table);
    LFOsTableView = table;
    auto grid = UIView::create<NameGrid>(CGRect(216, 48, 784, 328));
    grid->cellKind = NameGrid::CellKind::preset;
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid->onSelect = [weak](std::size_t index) {
        if (auto self = weak.lock()) self->selectDestination(index);
    };
    container->addSubview(grid);
    LFODestinationCollectionView = grid;

    // In a panel area smaller than the design the slot table keeps above the frame's bottom
    // edge and the title beside the DONE button.
    pv::installCompactArrangement(*root, [weak](pv::Arrangement& arrangement, const UIView&) {
        auto self = weak.lock();
        if (!self) return;
        const CGSize frame = self->containerView.lock()->bounds().size;
        const CGSize bar = self->headerView.lock()->bounds().size;
        // The title gives up 146 points: 16 at its left, the 110 of the DONE button and 20 to
        // spare. A bar 600 wide leaves it 454. The table starts at 48 and stops 8 above the
        // bottom, so a frame 200 high gives 144. Both sizes stop at zero in a very small frame.
        arrangement.place(self->titleLFODestination.lock(), CGRect(16, 10, std::max<CGFloat>(0, bar.width - 146), 20));
        arrangement.place(self->LFOsTableView.lock(), CGRect(8, 48, 200, std::max<CGFloat>(0, frame.height - 56)));
    });
}

void LFOController::viewDidLoad() {
    UIViewController::viewDidLoad();
    headerView.lock()->layer().setCornerRadius(8);
    containerView.lock()->layer().setCornerRadius(16);
    LFODestinationCollectionView.lock()->layer().setCornerRadius(8);
    auto table = LFOsTableView.lock();
    table->layer().setCornerRadius(6);
    table->layer().setBorderWidth(0);
    table->layer().setBorderColor(UIColor(0.358, 0.383, 0.414));
    table->setBackgroundColor(UIColor::clear());
    table->registerClass<UITableViewCell>(cellReuseIdentifier);
    auto self = std::static_pointer_cast<LFOController>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    // The position in this list is the slot number that selectedLFO holds and the delegate
    // receives, so the order must match the chain in refreshSelectedDestination.
    LFONames = {"LFO 1 Destination 1", "LFO Destination 1", "LFO Destination 2"};
}

void LFOController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Reloading a table drops its selection, so the reload comes before selectLFORow.
    LFOsTableView.lock()->reloadData();
    if (selectedLFO >= 0 && static_cast<std::size_t>(selectedLFO) < LFONames.size())
        titleLFODestination.lock()->setText(upperCased(LFONames[static_cast<std::size_t>(selectedLFO)]));
    selectLFORow();
    refreshSelectedDestination();
    std::weak_ptr<LFOController> weak = std::static_pointer_cast<LFOController>(shared_from_this());
    // Registered at each appearance with this as the observer's key; viewWillDisappear removes it
    // by the same key, so appearances do not pile up observers.
    LocalNotificationCenter::shared().center()->addObserver(
        this, NotificationName::presetLoaded, [weak](const Notification& notification) {
            // Copied here, handled on the main queue.
            DispatchQueue::main()->async([weak, copy = notification] {
                if (auto self = weak.lock()) self->presetLoadedNotification(copy);
            });
        });
}

// The item size depends on the view's width, so the grid is reloaded once more when the view is on
// screen.
void LFOController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    reloadDestinationGrid();
}

void LFOController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    LocalNotificationCenter::shared().center()->removeObserver(this);
}

void LFOController::selectLFORow() {
    std::weak_ptr<LFOController> weak = std::static_pointer_cast<LFOController>(shared_from_this());
    // Runs on a later turn of the main queue and reads selectedLFO then, so the latest slot wins
    // if it changed in between. The row is checked against the table's own count because selecting
    // a missing row is an error.
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto table = self->LFOsTableView.lock();
        if (self->selectedLFO >= 0 && self->selectedLFO < table->numberOfRows(0))
            table->selectRow(IndexPath::forRow(self->selectedLFO), true, UITableView::ScrollPosition::middle);
    });
}

// Without a conductor there is no instrument to read, so the previous destination and list stay. A
// slot number outside 0 to 2 keeps the old selectedDestination but still rebuilds the list.
void LFOController::refreshSelectedDestination() {
    if (!conductor) return;
    const DvxInstrument& instrument = *conductor->instrument;
    if (selectedLFO == 0) selectedDestination = instrument.lfo1Dest1Param;
    else if (selectedLFO == 1) selectedDestination = instrument.lfo2Dest1Param;
    else if (selectedLFO == 2) selectedDestination = instrument.lfo2Dest2Param;
    rebuildAvailableDestinations();
    reloadDestinationGrid();
}

void LFOController::rebuildAvailableDestinations() {
    std::vector<BaseParameter> list = sortedDestinations();
    // An LFO is not offered its own rate and amount. Slot 0 drops those of LFO 1; slots 1 and 2
    // both belong to LFO 2 and drop its pair, so LFO 2 can still be pointed at LFO 1's rate.
    const auto [rate, amount] = selectedLFO == 0 ? std::pair{P::lfo1Rate, P::lfo1Amount} : std::pair{P::lfo2Rate, P::lfo2Amount};
    std::erase_if(list, [rate, amount](P p) { return p == rate || p == amount; });
    availableDestinations = std::move(list);
}

std::string LFOController::destinationLabel(BaseParameter destination) const {
    std::string label(displayName(destination));
    if (!conductor) return label;
    const DvxInstrument& instrument = *conductor->instrument;
    // The second destination adds no mark of its own while it is empty: with the first set to
    // cutoff and the second empty, just cutoff is marked.
    if (destination == instrument.lfo2Dest1Param || (destination != P::empty && destination == instrument.lfo2Dest2Param))
        label += " (LFO)";
    return label;
}

CGSize LFOController::itemSize() const {
    // The cast is needed because view() is not const. The divisor sets how many items fit across:
    // below the large pad width, a view 460 points wide gives items of 100.
    const CGFloat width = const_cast<LFOController*>(this)->view()->frame().width();
    return {width / (width >= UIConstants::largePadWidth ? 5.5 : 4.6), 42};
}

void LFOController::reloadDestinationGrid() {
    std::vector<std::string> labels;
    for (P destination : availableDestinations) labels.push_back(destinationLabel(destination));
    if (auto grid = LFODestinationCollectionView.lock()) grid->reload(labels, itemSize());
    std::weak_ptr<LFOController> weak = std::static_pointer_cast<LFOController>(shared_from_this());
    // The grid gets a moment to take in the new labels before an item is selected. Grid positions
    // equal positions in availableDestinations, and the match is by display name. The title is set
    // here too, so it follows a slot chosen in the table.
    DispatchQueue::main()->asyncAfter(0.1, [weak] {
        auto self = weak.lock();
        if (!self) return;
        const std::string_view wanted = displayName(self->selectedDestination);
        const auto it = std::ranges::find_if(self->availableDestinations, [&](P p) { return displayName(p) == wanted; });
        if (it != self->availableDestinations.end())
            self->LFODestinationCollectionView.lock()->selectItem(
                static_cast<std::size_t>(it - self->availableDestinations.begin()), true, true);
        if (self->selectedLFO >= 0 && static_cast<std::size_t>(self->selectedLFO) < self->LFONames.size())
            self->titleLFODestination.lock()->setText(upperCased(self->LFONames[static_cast<std::size_t>(self->selectedLFO)]));
    });
}

void LFOController::selectDestination(std::size_t index) {
    if (index >= availableDestinations.size()) return;
    selectedDestination = availableDestinations[index];
    // The delegate goes first because the labels rebuilt afterwards read LFO 2's destinations from
    // the instrument; in the opposite order the " (LFO)" mark would lag one choice behind.
    if (delegate) delegate->didSelectLFODestination(selectedDestination, selectedLFO);
    reloadDestinationGrid();
}

void LFOController::selectSlot(int row) {
    selectedLFO = row;
    selectLFORow();
    refreshSelectedDestination();
}

// Refreshes when the notification's uid is that of this panel's instrument, so a preset loaded
// into another instrument leaves the panel alone.
void LFOController::presetLoadedNotification(const Notification& notification) {
    const auto* object = notification.objectAs<std::string>();
    const bool bothAbsent = !object && !conductor;
    const bool equal = object && conductor && *object == conductor->instrument->uid;
    if (equal || bothAbsent) refreshSelectedDestination();
}

void LFOController::donePressed() {
    if (delegate) delegate->closeLFOController();
}

int LFOController::numberOfRowsInSection(UITableView&, int) { return static_cast<int>(LFONames.size()); }

std::shared_ptr<UITableViewCell> LFOController::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(cellReuseIdentifier);
    // With no registered class to dequeue from, a bare cell is returned rather than null.
    if (!cell) return UITableViewCell::create<UITableViewCell>(UITableViewCell::CellStyle::defaultStyle, "");
    auto label = cell->textLabel();
    label->setFont(pv::lcdFont(pv::isPhone() ? 12 : 13));
    label->setTextColor(UIColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < LFONames.size())
        label->setText(LFONames[static_cast<std::size_t>(indexPath.row)]);
    cell->contentView()->setBackgroundColor(UIColor::clear());
    // The selected background is the same colour at full opacity, so a chosen row looks like a
    // stronger version of the others.
    cell->setBackgroundColor(UIColor(0.266, 0.380, 0.509, 0.332));
    auto selected = UIView::create(cell->bounds());
    selected->setBackgroundColor(UIColor(0.266, 0.380, 0.509, 1));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

CGFloat LFOController::heightForRowAt(UITableView&, const IndexPath&) { return pv::isPhone() ? 36 : 48; }

void LFOController::didSelectRowAt(UITableView&, const IndexPath& indexPath) { selectSlot(indexPath.row); }
