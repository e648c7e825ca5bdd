/*
 * Checks which rows of a table get cells, where they sit, how touches and code select them, and
 * what happens when a cell is missing. The fixture joins a registered cell class that counts its
 * instances with one object acting as both data source and delegate, then lays out once so that
 * the first rows exist when a test begins. Tests change the rows or the offset, reload or lay out
 * again, and read back the visible cells and recorded calls. Two more tests cover a cell on its
 * own and a controller that feeds its own table.
 */
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITableViewController.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Tells new cells from recycled ones: made counts constructions over all instances, while reused
// counts how often one cell was handed out again.
class CountingCell : public UITableViewCell {
public:
    static inline int made = 0;
    int reused = 0;
    CountingCell() { ++made; }
    void prepareForReuse() override {
        // The base class does its own reset first, so the override adds a count without taking
        // anything away.
        UITableViewCell::prepareForReuse();
        ++reused;
    }
};

// Rows named "row <n>", heights from a table of its own (empty: the table's row height).
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int count = 100;
    // Must match the registered name for rows to get cells; a test changes it to bring about the
    // failure.
    std::string identifier = "row";
    std::vector<CGFloat> heights;
    std::vector<std::string> calls;

    int numberOfRowsInSection(UITableView&, int) override { return count; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCell(identifier, path);
        // An unregistered identifier gives null, which is passed on so that the table itself has
        // to deal with the missing cell.
        if (cell) cell->textLabel()->setText("row " + std::to_string(path.row));
        return cell;
    }
    CGFloat heightForRowAt(UITableView& table, const IndexPath& path) override {
        // Once heights is not empty it needs an entry for every row, as the index is not checked.
        return heights.empty() ? UITableViewDelegate::heightForRowAt(table, path)
                               : heights[static_cast<std::size_t>(path.row)];
    }
    void didSelectRowAt(UITableView&, const IndexPath& path) override { calls.push_back("select " + std::to_string(path.row)); }
    void didDeselectRowAt(UITableView&, const IndexPath& path) override {
        calls.push_back("deselect " + std::to_string(path.row));
    }
};

// A 320 by 200 table filling a window.
struct Stage {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 320, 200));
    std::shared_ptr<UITableView> table = UIView::create<UITableView>(CGRect(0, 0, 320, 200));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    UITestInjector inject{window};
    Stage() {
        // The counter is shared by all tests in the process, so it is cleared before the layout
        // below makes this stage's first cells.
        CountingCell::made = 0;
        table->registerClass<CountingCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }
    std::vector<std::string> visibleTexts() const {
        std::vector<std::string> texts;
        for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
        return texts;
    }
};

} // namespace

TEST(UITableView, ShowsOnlyTheVisibleRowsAndReusesCellsThatScrollAway) {
    Stage s;
    // 100 rows of 44 points make 4400.
    EXPECT_EQ(s.table->contentSize(), (CGSize{320, 4400}));
    // 200 points hold four and a half rows of 44, so the fifth is partly shown and gets a cell
    // too.
    EXPECT_EQ(s.visibleTexts(), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(s.table->cellForRow(IndexPath::forRow(2))->frame(), CGRect(0, 88, 320, 44));
    EXPECT_EQ(CountingCell::made, 5);

    // 440 is ten rows down. None of rows 0 to 4 stays in view, so all five cells are free to be
    // used again, once each.
    s.table->setContentOffset({0, 440});
    s.window->layoutIfNeeded();
    EXPECT_EQ(s.visibleTexts(), (std::vector<std::string>{"row 10", "row 11", "row 12", "row 13", "row 14"}));
    EXPECT_EQ(CountingCell::made, 5) << "cells that left were handed out again";
    EXPECT_EQ(static_cast<CountingCell&>(*s.table->visibleCells()[0]).reused, 1);
    EXPECT_EQ(s.table->cellForRow(IndexPath::forRow(0)), nullptr);

    // Half a row scrolled: the partly shown rows at both ends are there.
    s.table->setContentOffset({0, 22});
    s.window->layoutIfNeeded();
    EXPECT_EQ(s.visibleTexts().front(), "row 0");
    EXPECT_EQ(s.visibleTexts().back(), "row 5");
}

TEST(UITableView, RowHeightsComeFromTheDelegateAndPlaceTheRows) {
    Stage s;
    s.rows->count = 4;
    s.rows->heights = {10, 20, 30, 40};
    // The table has to be told of the new count and heights before it measures again.
    s.table->reloadData();
    s.window->layoutIfNeeded();
    EXPECT_EQ(s.table->contentSize().height, 100);
    // Rows 0 and 1 take 10 and 20 points, so row 2 starts at 30.
    EXPECT_EQ(s.table->rectForRow(IndexPath::forRow(2)), CGRect(0, 30, 320, 30));
    // With four rows, index 4 is one past the end and gives the null rectangle, not an empty one
    // at the bottom.
    EXPECT_TRUE(s.table->rectForRow(IndexPath::forRow(4)).isNull());
    struct Case {
        CGFloat y;
        int row;
    };
    // A row owns its top edge but not its bottom one: 9.9 is row 0 and 10 is row 1. With a total
    // of 100, y 99 is row 3 and y 100 is no row at all.
    for (const Case c : {Case{0, 0}, Case{9.9, 0}, Case{10, 1}, Case{59, 2}, Case{99, 3}, Case{100, -1}, Case{-1, -1}}) {
        const auto path = s.table->indexPathForRow({5, c.y});
        EXPECT_EQ(path ? path->row : -1, c.row) << "at y " << c.y;
    }

    platform::CapturedLog log;
    s.rows->heights = {10, NAN, -5, 40};
    s.table->reloadData();
    EXPECT_EQ(s.table->contentSize().height, 10 + 44 + 44 + 40) << "a bad height takes the row height";
    // Two heights are bad, yet the reload writes a single entry.
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST(UITableView, ATapSelectsARowAndTellsTheDelegateButADragDoesNot) {
    Stage s;
    // Row 1 spans 44 to 88, so y 50 hits it; the tap at y 100 below hits row 2, which spans 88 to
    // 132.
    s.inject.tap({100, 50});
    EXPECT_EQ(s.table->indexPathForSelectedRow(), IndexPath::forRow(1));
    EXPECT_TRUE(s.table->cellForRow(IndexPath::forRow(1))->isSelected());
    s.inject.tap({100, 100});
    // The old row is reported as deselected before the new one is reported as selected.
    EXPECT_EQ(s.rows->calls, (std::vector<std::string>{"select 1", "deselect 1", "select 2"}));
    EXPECT_FALSE(s.table->cellForRow(IndexPath::forRow(1))->isSelected());

    // A touch that ends on another row, and a drag, select nothing.
    const int id = s.inject.touchDown({100, 10});
    EXPECT_TRUE(s.table->cellForRow(IndexPath::forRow(0))->isHighlighted());
    // The touch began on row 0 and ends at y 60, on row 1, so it only clears the highlight.
    s.inject.touchUp(id, {100, 60});
    EXPECT_FALSE(s.table->cellForRow(IndexPath::forRow(0))->isHighlighted());
    s.inject.drag({100, 150}, {100, 50}, 5);
    // The finger moved up from 150 to 50, which scrolls the content by the same 100 points.
    EXPECT_EQ(s.table->contentOffset().y, 100);
    EXPECT_EQ(s.rows->calls.size(), 3u);

    // Selecting in code tells no one, and a cell handed out for the row shows it.
    s.table->selectRow(IndexPath::forRow(40), false, UITableView::ScrollPosition::top);
    s.window->layoutIfNeeded();
    EXPECT_EQ(s.table->contentOffset().y, 40 * 44);
    EXPECT_TRUE(s.table->cellForRow(IndexPath::forRow(40))->isSelected());
    // Guards against the selected state being carried along to another row.
    EXPECT_FALSE(s.table->cellForRow(IndexPath::forRow(41))->isSelected());
    EXPECT_EQ(s.rows->calls.size(), 3u);

    // A reload to fewer rows drops a selection past the end.
    s.rows->count = 10;
    s.table->reloadData();
    EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);

    s.table->setAllowsSelection(false);
    // Brings row 0 back under the tap, so that only the switched-off selection can stop it.
    s.table->setContentOffset({0, 0});
    s.inject.tap({100, 10});
    EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);
}

TEST(UITableView, MissingCellsAreLoggedAndLeaveTheRowEmpty) {
    Stage s;
    // Started after the stage, so the entries counted come from the calls below.
    platform::CapturedLog log;
    EXPECT_EQ(s.table->dequeueReusableCell("nothing"), nullptr);
    EXPECT_EQ(s.table->dequeueReusableCell("nothing", IndexPath::forRow(0)), nullptr);
    // Both lookups return null, but only one of them writes to the log.
    EXPECT_EQ(log.entries().size(), 1u);

    // The data source asks for an identifier nothing is registered under: no row gets a cell.
    s.rows->identifier = "unregistered";
    s.table->reloadData();
    s.window->layoutIfNeeded();
    EXPECT_TRUE(s.table->visibleCells().empty());
    // A lower bound, and the entry from the lookup above is included in it.
    EXPECT_GE(log.entries().size(), 5u);
    // Row 500 is past the 100 rows, so the request leaves nothing selected.
    s.table->selectRow(IndexPath::forRow(500), false, UITableView::ScrollPosition::none);
    EXPECT_EQ(s.table->indexPathForSelectedRow(), std::nullopt);
}

TEST(UITableViewCell, TheAccessoryNarrowsTheContentAndSelectionShowsItsBackground) {
    auto cell = UITableViewCell::create(UITableViewCell::CellStyle::value1, "cell");
    EXPECT_EQ(cell->reuseIdentifier(), "cell");
    ASSERT_NE(cell->detailTextLabel(), nullptr);
    EXPECT_EQ(UITableViewCell::create(UITableViewCell::CellStyle::defaultStyle, "")->detailTextLabel(), nullptr);
    cell->setFrame(CGRect(0, 0, 300, 44));
    cell->setAccessoryType(UITableViewCell::AccessoryType::checkmark);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), CGRect(0, 0, 300 - UITableViewCell::kAccessoryWidth, 44));

    // Starts with an empty frame; the check further down shows that the cell sizes it to its own
    // bounds when it is shown.
    auto background = UIView::create(CGRect());
    cell->setSelectedBackgroundView(background);
    // Setting the background does not attach it; it joins the cell only when the cell is selected.
    EXPECT_EQ(background->superview(), nullptr);
    cell->setSelected(true, false);
    EXPECT_EQ(background->superview(), cell);
    EXPECT_EQ(cell->subviews().front(), background) << "behind the content";
    EXPECT_EQ(background->frame(), cell->bounds());
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::none);
    cell->setSelected(true, false);
    // The cell is still selected here, so it is the style alone that keeps the background away.
    EXPECT_EQ(background->superview(), nullptr);

    // The archive holds the accessory as a number, and 3.0 must come back as the checkmark.
    auto archived = UIView::fromArchive<UITableViewCell>(NSCoder{{"reuseIdentifier", std::string("MIDICell")}, {"accessoryType", 3.0}});
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->reuseIdentifier(), "MIDICell");
    EXPECT_EQ(archived->accessoryType(), UITableViewCell::AccessoryType::checkmark);
}

namespace {

// Creates its cells directly instead of dequeuing them, so no class has to be registered with the
// table.
class Inputs : public UITableViewController {
public:
    using UITableViewController::UITableViewController;
    int numberOfRowsInSection(UITableView&, int) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView&, const IndexPath& path) override {
        auto cell = UITableViewCell::create(UITableViewCell::CellStyle::defaultStyle, "input");
        cell->textLabel()->setText("input " + std::to_string(path.row));
        return cell;
    }
};

} // namespace

TEST(UITableViewController, ItsViewIsATableItFeeds) {
    auto controller = UIViewController::create<Inputs>(UITableView::Style::grouped);
    auto table = controller->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->style(), UITableView::Style::grouped);
    // The controller has several base classes whose addresses can differ, so it is cast to the
    // very interface that the table's pointer has.
    EXPECT_EQ(table->dataSource().get(), static_cast<UITableViewDataSource*>(controller.get()));
    EXPECT_EQ(table->delegate().get(), static_cast<UITableViewDelegate*>(controller.get()));
    table->layoutIfNeeded();
    ASSERT_EQ(table->visibleCells().size(), 3u);
    EXPECT_EQ(table->visibleCells()[2]->textLabel()->text(), "input 2");
}
