/*
 * Drives a table's editing mode by touch and checks what its data source is asked and told. A
 * recording data source allows deleting and moving row by row, and a fixture shows its five rows
 * in a headless window. The tests switch editing on, lay out, touch the centre of a cell's
 * control, and then read the recorded calls and the cells' places. Layout has to come before each
 * touch, since the touch point is taken from the control's frame.
 */
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITableViewCellEditingControls.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Rows named by their text; rows 0 and 1 cannot be edited, every row but 2 can move.
class Rows : public UITableViewDataSource {
public:
    std::vector<std::string> names{"fixed", "pinned", "a", "b", "c"};
    std::vector<std::string> calls;

    int numberOfRowsInSection(UITableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCell("Row", path);
        cell->textLabel()->setText(names[static_cast<std::size_t>(path.row)]);
        return cell;
    }
    // Together with canMoveRowAt this gives each case: row 0 and row 1 may move but not be edited,
    // row 2 may be edited but not moved, and rows 3 and 4 may do both.
    bool canEditRowAt(UITableView&, const IndexPath& path) override { return path.row >= 2; }
    bool canMoveRowAt(UITableView&, const IndexPath& path) override { return path.row != 2; }
    void commitEditingStyle(UITableView&, UITableViewCell::EditingStyle style, const IndexPath& path) override {
        calls.push_back("commit " + std::to_string(static_cast<int>(style)) + " " + std::to_string(path.row));
    }
    // Only records the move and leaves names as they are. A table that asked for its cells again
    // after a drop would therefore show the old order.
    void moveRowAt(UITableView&, const IndexPath& from, const IndexPath& to) override {
        calls.push_back("move " + std::to_string(from.row) + " " + std::to_string(to.row));
    }
};

struct Table {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 320, 400));
    std::shared_ptr<UITableView> table = UIView::create<UITableView>(CGRect(0, 0, 320, 400));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    // Built from window, so it must stay declared below it.
    UITestInjector input{window};

    Table() {
        window->addSubview(table);
        // The class has to be registered before the layout below, which makes the data source
        // dequeue cells under "Row".
        table->registerClass<UITableViewCell>("Row");
        table->setDataSource(rows);
        table->layoutIfNeeded();
    }
    std::shared_ptr<UITableViewCell> cell(int row) { return table->cellForRow(IndexPath::forRow(row)); }
    // Touches are injected in window coordinates, hence the frame in the window and not the one in
    // the cell.
    CGPoint centre(const std::shared_ptr<UIView>& view) {
        const CGRect f = view->frameInWindow();
        return {f.midX(), f.midY()};
    }
};

} // namespace

TEST(UITableViewEditing, EditingModeShowsTheControlsTheDataSourceAllowsAndTakesThemAway) {
    Table t;
    EXPECT_FALSE(t.cell(3)->isEditing());
    t.table->setEditing(true);
    struct Expect {
        int row;
        bool deletes;
        bool moves;
    } rows[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}};
    for (const Expect& e : rows) {
        auto cell = t.cell(e.row);
        // A control that exists but is not a subview of the cell counts as not shown.
        EXPECT_EQ(cell->deleteControl() && cell->deleteControl()->superview() == cell, e.deletes) << e.row;
        EXPECT_EQ(cell->reorderControl() && cell->reorderControl()->superview() == cell, e.moves) << e.row;
    }
    // The grip is a public class with the image view first, drawn as a template.
    auto grip = std::dynamic_pointer_cast<UITableViewCellReorderControl>(t.cell(3)->reorderControl());
    ASSERT_TRUE(grip && grip->gripView());
    EXPECT_EQ(grip->gripView()->image()->renderingMode(), UIImage::RenderingMode::alwaysTemplate);
    t.cell(3)->layoutIfNeeded();
    // Row 3 has both controls, so the content gives up one control width for each.
    EXPECT_EQ(t.cell(3)->contentView()->frame().width(), 320 - 2 * UITableViewCell::kEditingControlWidth);
    t.table->setEditing(false);
    t.cell(3)->layoutIfNeeded();
    EXPECT_FALSE(t.cell(3)->isEditing());
    EXPECT_EQ(t.cell(3)->contentView()->frame().width(), 320);
}

TEST(UITableViewEditing, TheDeleteControlShowsTheDeleteButtonWhoseTapCommits) {
    Table t;
    t.table->setEditing(true);
    t.table->layoutIfNeeded();
    t.input.tap(t.centre(t.cell(3)->deleteControl()));
    ASSERT_TRUE(t.cell(3)->showsDeleteConfirmation());
    // The first tap only reveals the button; nothing is committed until that button is tapped.
    EXPECT_TRUE(t.rows->calls.empty());
    // Places the new button, whose centre is needed for the next tap.
    t.cell(3)->layoutIfNeeded();
    t.input.tap(t.centre(t.cell(3)->deleteConfirmationButton()));
    EXPECT_EQ(t.rows->calls, (std::vector<std::string>{"commit 1 3"}));
}

TEST(UITableViewEditing, DraggingTheGripMovesTheRowWhereItIsDroppedWithoutAskingAgain) {
    Table t;
    t.table->setEditing(true);
    t.table->layoutIfNeeded();
    auto moved = t.cell(4);
    const CGPoint grip = t.centre(moved->reorderControl());
    // The drop is at y 54, which lies in row 1, as that row spans 44 to 88.
    t.input.drag(grip, {grip.x, 44 * 1 + 10}, 6);
    EXPECT_EQ(t.rows->calls, (std::vector<std::string>{"move 4 1"}));
    // The very same cell object must now stand at row 1, so it was moved and not made anew.
    EXPECT_EQ(t.cell(1), moved);
    EXPECT_EQ(t.cell(1)->frame().minY(), 44);
    EXPECT_EQ(t.table->contentOffset().y, 0);  // the drag did not scroll
    // The row that was at 1 has been pushed down by one.
    EXPECT_EQ(t.cell(2)->textLabel()->text(), "pinned");
}
