/*
 * Builds the picker's popup and holds a pending choice until it is confirmed. The presenter's
 * selectedDestination is shown as the selected row, a tap on another row replaces it in memory,
 * and Save hands the current value to the delegate before dismissing. Cancel dismisses without a
 * report. Table rows are positions in availableDestinations, so that list must not change without
 * a reload.
 */
#include "app/panels/LFOPickerPopOver.hpp"

#include "app/controls/PresetUIButton.hpp"
#include "app/panels/PanelViews.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UITableViewCell.hpp"

void LFOPickerPopOver::loadView() {
    auto root = UIView::create(CGRect(0, 0, 420, 480));
    setView(root);
    auto body = UIView::create(CGRect(10, 10, 400, 460));
    body->setBackgroundColor(UIColor::white(0.2));
    root->addSubview(body);
    popupView = body;
    auto table = UIView::create<UITableView>(CGRect(16, 16, 368, 370));
    body->addSubview(table);
    lfoDestinationTable = table;
    // The tuples carry pointers to the outlets so that one loop can build and store both buttons.
    // Each is 168 wide in a body of 400: Cancel spans 16 to 184 and Save 216 to 384, which leaves
    // 16 at both edges.
    for (auto [outlet, x, title] : {std::tuple{&saveButton, 216.0, "Save"}, std::tuple{&cancelButton, 16.0, "Cancel"}}) {
        auto button = UIView::fromArchive<PresetUIButton>(NSCoder{{"frame", CGRect(x, 400, 168, 44)}});
        button->setTitle(std::string(title), UIControlStateNormal);
        button->setTitleColor(UIColor::white(0.067), UIControlStateNormal);
        body->addSubview(button);
        *outlet = button;
    }
    topConstraint = std::make_shared<NSLayoutConstraint>(body, NSLayoutAttribute::top, NSLayoutRelation::equal, 10);
}

void LFOPickerPopOver::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto table = lfoDestinationTable.lock();
    table->registerClass<UITableViewCell>(cellReuseIdentifier);
    auto body = popupView.lock();
    body->layer().setBorderColor(UIColor::black());
    body->layer().setBorderWidth(4);
    body->layer().setCornerRadius(20);
    table->layer().setCornerRadius(6);
    table->layer().setBorderWidth(0);
    table->layer().setBorderColor(UIColor(0.322, 0.341, 0.294));
    auto self = std::static_pointer_cast<LFOPickerPopOver>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    // The buttons belong to this controller's view, so their callbacks hold it weakly to avoid a
    // cycle.
    std::weak_ptr<LFOPickerPopOver> weak = self;
    cancelButton.lock()->setCallback([weak](double) {
        if (auto s = weak.lock()) s->dismiss(true);
    });
    saveButton.lock()->setCallback([weak](double) {
        auto s = weak.lock();
        if (!s) return;
        // The delegate is held weakly: if the presenter is gone, Save just closes the popup. If no
        // row was tapped, the value the presenter set is reported back.
        if (auto d = s->delegate.lock()) d->didPickLFODestination(s->selectedDestination);
        s->dismiss(true);
    });
    table->reloadData();
}

void LFOPickerPopOver::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Reloaded again here so that a list set after the view was loaded is shown; the selection
    // follows because a reload clears it.
    lfoDestinationTable.lock()->reloadData();
    selectDestinationRow();
}

void LFOPickerPopOver::selectDestinationRow() {
    const std::string_view wanted = displayName(selectedDestination);
    // Matches by display name, so of two destinations with the same name the first row is
    // selected. A destination missing from the list leaves the table without a selection.
    const auto it = std::ranges::find_if(availableDestinations, [&](BaseParameter p) { return displayName(p) == wanted; });
    if (it == availableDestinations.end()) return;
    const int row = static_cast<int>(it - availableDestinations.begin());
    std::weak_ptr<LFOPickerPopOver> weak = std::static_pointer_cast<LFOPickerPopOver>(shared_from_this());
    DispatchQueue::main()->async([weak, row] {
        auto self = weak.lock();
        if (!self) return;
        auto table = self->lfoDestinationTable.lock();
        // The row was worked out before the block was queued, so it is checked again in case the
        // table has become shorter.
        if (row < table->numberOfRows(0)) table->selectRow(IndexPath::forRow(row), true, UITableView::ScrollPosition::middle);
    });
}

int LFOPickerPopOver::numberOfRowsInSection(UITableView&, int) { return static_cast<int>(availableDestinations.size()); }

std::shared_ptr<UITableViewCell> LFOPickerPopOver::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    const bool inside = indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < availableDestinations.size();
    // A row outside the list gets an empty name instead of reading past the end of the vector.
    const std::string name = inside ? std::string(displayName(availableDestinations[static_cast<std::size_t>(indexPath.row)])) : "";
    auto cell = tableView.dequeueReusableCell(cellReuseIdentifier);
    if (!cell) {
        cell = UITableViewCell::create<UITableViewCell>(UITableViewCell::CellStyle::defaultStyle, "");
        cell->textLabel()->setText(name);
        return cell;
    }
    // Dequeued cells are reused, so the text and colours are set anew for each row.
    cell->textLabel()->setFont(UIFont::systemFont(16));
    cell->textLabel()->setTextColor(UIColor::white(0.067));
    cell->textLabel()->setText(name);
    cell->contentView()->setBackgroundColor(UIColor::clear());
    cell->setBackgroundColor(UIColor::white(0.867));
    auto selected = UIView::create(cell->bounds());
    selected->setBackgroundColor(UIColor(0.746, 0.765, 0.745));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

CGFloat LFOPickerPopOver::heightForRowAt(UITableView&, const IndexPath&) { return panel_views::isPhone() ? 36 : 48; }

void LFOPickerPopOver::didSelectRowAt(UITableView&, const IndexPath& indexPath) {
    // Changes just the pending choice; the delegate hears nothing until Save.
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < availableDestinations.size())
        selectedDestination = availableDestinations[static_cast<std::size_t>(indexPath.row)];
}
