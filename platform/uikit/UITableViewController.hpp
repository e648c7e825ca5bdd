#pragma once

#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>

// A controller whose view is a table, and which is that table's data source and
// delegate. The base has no rows; subclasses answer the data source. Main thread.
class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // `init(style:)`.
    explicit UITableViewController(UITableView::Style style = UITableView::Style::plain) : style_(style) {}

    // The view, loaded on first use.
    std::shared_ptr<UITableView> tableView();

    void loadView() override;

    int numberOfRowsInSection(UITableView&, int) override { return 0; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView&, const IndexPath&) override { return nullptr; }

private:
    UITableView::Style style_;
};
