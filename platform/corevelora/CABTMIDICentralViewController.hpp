#pragma once

#include "platform/corevelora/BluetoothMIDICentral.hpp"
#include "platform/uikit/UITableViewController.hpp"

#include <memory>
#include <string>

// The Bluetooth MIDI pairing screen: a table of the LE peripherals offering the MIDI
// service, discovered while the screen is shown. Tapping a row connects the peripheral
// or, when connected, disconnects it. Without BlueZ or without an adapter one row says
// so. It never pairs on the user's behalf. Main thread.
class CABTMIDICentralViewController : public UITableViewController {
public:
    CABTMIDICentralViewController() : UITableViewController(UITableView::Style::plain) {}

    // Made when the view loads, on the system bus as it is at that moment.
    const std::shared_ptr<BluetoothMIDICentral>& central() const noexcept { return central_; }
    // The one row shown instead of peripherals, or empty while they are listed.
    std::string statusText() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;

private:
    std::shared_ptr<BluetoothMIDICentral> central_;
};
