/*
 * Builds a table in the controller's style and wires the controller in as its data source and
 * delegate.
 */
#include "platform/uikit/UITableViewController.hpp"

std::shared_ptr<UITableView> UITableViewController::tableView() {
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
    auto table = UIView::create<UITableView>(CGRect(CGPoint{}, kDefaultViewSize), style_);
    // The controller must already be owned by a shared_ptr here, or shared_from_this throws.
    const auto self = std::static_pointer_cast<UITableViewController>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    setView(table);
}
