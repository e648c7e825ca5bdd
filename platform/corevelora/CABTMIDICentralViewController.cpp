/*
 * Shows the peripherals of a BluetoothMIDICentral as table rows, or a single status row when there
 * are none to show. The central is made when the view loads, followed and set to discover while
 * the screen is visible, and reloads the table through its change handler. statusText() decides
 * between the two kinds of content, and the row count, the cells and the taps all rely on it.
 */
#include "platform/corevelora/CABTMIDICentralViewController.hpp"

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITableViewCell.hpp"

void CABTMIDICentralViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    navigationItem().setTitle("Bluetooth MIDI");
    central_ = BluetoothMIDICentral::create();
    // A strong pointer would form a cycle, as the screen owns the central and the central owns
    // this handler.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    central_->setChangeHandler([weak] {
        if (auto self = std::static_pointer_cast<CABTMIDICentralViewController>(weak.lock())) self->tableView()->reloadData();
    });
}

void CABTMIDICentralViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    central_->follow(true);
    central_->startDiscovery();
    tableView()->reloadData();
}

// The order matters: StopDiscovery may still be queued, so process() gives the bus a turn to send
// it before follow(false) ends the polling.
void CABTMIDICentralViewController::viewWillDisappear(bool animated) {
    central_->stopDiscovery();
    central_->process();
    central_->follow(false);
    UITableViewController::viewWillDisappear(animated);
}

std::string CABTMIDICentralViewController::statusText() const {
    // Covers calls made before viewDidLoad has created the central.
    if (!central_) return "Checking Bluetooth…";
    switch (central_->availability()) {
    case BluetoothMIDICentral::Availability::checking: return "Checking Bluetooth…";
    case BluetoothMIDICentral::Availability::noService: return "Bluetooth is not available";
    case BluetoothMIDICentral::Availability::noAdapter: return "No Bluetooth adapter";
    case BluetoothMIDICentral::Availability::ready:
        return central_->peripherals().empty() ? "Searching for Bluetooth MIDI devices…" : "";
    }
    return "";
}

int CABTMIDICentralViewController::numberOfRowsInSection(UITableView&, int) {
    // Ready with three peripherals gives 3 rows; ready with none gives 1, the searching text.
    return statusText().empty() ? static_cast<int>(central_->peripherals().size()) : 1;
}

std::shared_ptr<UITableViewCell> CABTMIDICentralViewController::cellForRowAt(UITableView&, const IndexPath& indexPath) {
    auto cell = UITableViewCell::create(UITableViewCell::CellStyle::subtitle, "peripheral");
    const std::string status = statusText();
    if (!status.empty()) {
        cell->textLabel()->setText(status);
        cell->setSelectionStyle(UITableViewCell::SelectionStyle::none);
        return cell;
    }
    const auto& peripheral = central_->peripherals().at(static_cast<std::size_t>(indexPath.row));
    cell->textLabel()->setText(peripheral.name.empty() ? peripheral.address : peripheral.name);
    cell->detailTextLabel()->setText(peripheral.connected ? "Connected" : "Not Connected");
    return cell;
}

void CABTMIDICentralViewController::didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
    if (!statusText().empty()) return;
    const auto& peripherals = central_->peripherals();
    // Checked here because the indexing below does no range check of its own.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(peripherals.size())) return;
    const auto peripheral = peripherals[static_cast<std::size_t>(indexPath.row)];
    // The row's text changes later, when BlueZ signals the new state and the handler reloads the
    // table.
    if (peripheral.connected) central_->disconnect(peripheral.path);
    else central_->connect(peripheral.path);
}
