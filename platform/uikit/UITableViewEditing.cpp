/*
 * Runs a table's editing mode from both sides: the controls that turn touches into calls on the
 * cell or table, and the cell and table methods that answer them. setEditing asks the data source
 * about each visible row and passes the result to the cell, whose layoutEditingControls adds or
 * removes the controls. A drag on the grip goes through beginReorder, direct changes to the cell's
 * frame, then endReorder, which renumbers the visible cells and tells the data source. Controls
 * find their cell and table through superview, so that nesting must stay direct.
 */
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITableViewCellEditingControls.hpp"

#include <algorithm>
#include <map>

namespace {

const UIColor kDeleteRed(0.94, 0.23, 0.19, 1);

// Null when the control is detached or its direct superview is not a cell, and the touch handlers
// then do nothing. The pointer does not keep the cell alive.
UITableViewCell* owningCell(const UIView& control) {
    return dynamic_cast<UITableViewCell*>(control.superview().get());
}

UITableView* owningTable(const UIView& control) {
    UITableViewCell* cell = owningCell(control);
    return cell ? dynamic_cast<UITableView*>(cell->superview().get()) : nullptr;
}

std::shared_ptr<const UIImage> gripImage() {
    // Drawn once, on the first call, and shared by later ones. The bars start at 1, 5.5 and 10, so
    // the last ends at 11.5, inside the 12-point height.
    static const auto image = [] {
        auto drawn = UIGraphicsImageRenderer(CGSize{18, 12}).image([](CGContext& c) {
            c.setFillColor(UIColor::white(0.55));
            for (int i = 0; i < 3; ++i) c.fill(CGRect(0, 1 + i * 4.5, 18, 1.5));
        });
        return drawn ? drawn->withRenderingMode(UIImage::RenderingMode::alwaysTemplate) : drawn;
    }();
    return image;
}

// Keeps the table's scroll from taking over a drag that began on a reorder grip.
class ReorderPanGate : public UIGestureRecognizerDelegate {
public:
    // The table holds this gate through panGate_, so a shared_ptr back to the table would form a
    // cycle that keeps both alive.
    explicit ReorderPanGate(UITableView* table) : table_(table) {}
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return !table_->isReordering(); }

private:
    UITableView* table_;
};

} // namespace

void UITableViewCellEditControl::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    const CGFloat d = std::min<CGFloat>(22, std::min(b.width(), b.height()) - 4);
    const CGRect circle(b.midX() - d / 2, b.midY() - d / 2, d, d);
    context->setFillColor(kDeleteRed);
    context->fillEllipse(circle);
    context->setFillColor(UIColor::whiteColor());
    context->fill(CGRect(circle.minX() + d * 0.25, b.midY() - 1, d * 0.5, 2));
}

void UITableViewCellEditControl::touchesEnded(const UITouchSet&, const UIEvent*) {
    if (UITableViewCell* cell = owningCell(*this)) cell->setShowsDeleteConfirmation(!cell->showsDeleteConfirmation());
}

void UITableViewCellDeleteButton::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setFillColor(kDeleteRed);
    context->fill(bounds());
    NSTextAttributes a{UIFont::systemFont(15), UIColor::whiteColor(), NSTextAlignment::center};
    const CGFloat h = a.font.lineHeight();
    context->drawText("Delete", CGRect(0, (bounds().height() - h) / 2, bounds().width(), h), a);
}

void UITableViewCellDeleteButton::touchesEnded(const UITouchSet&, const UIEvent*) {
    UITableViewCell* cell = owningCell(*this);
    UITableView* table = owningTable(*this);
    if (cell && table) table->commitDeleteFromCell(*cell);
}

void UITableViewCellReorderControl::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    auto grip = UIView::create<UIImageView>(CGRect(10, 0, 18, 12));
    grip->setImage(gripImage());
    grip->setContentMode(UIViewContentMode::center);
    addSubview(grip);
}

std::shared_ptr<UIImageView> UITableViewCellReorderControl::gripView() const {
    return subviews().empty() ? nullptr : std::dynamic_pointer_cast<UIImageView>(subviews().front());
}

void UITableViewCellReorderControl::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    UITableViewCell* cell = owningCell(*this);
    UITableView* table = owningTable(*this);
    if (!cell || !table || touches.empty()) return;
    // The offset keeps the grabbed point under the finger: a touch at y 100 on a cell whose top is
    // 88 stores 12, and a move to 150 puts the top at 138.
    grabOffset_ = touches.front()->location(table).y - cell->frame().minY();
    table->beginReorder(*cell);
    table->bringSubviewToFront(*cell);
}

void UITableViewCellReorderControl::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    UITableViewCell* cell = owningCell(*this);
    UITableView* table = owningTable(*this);
    if (!cell || !table || touches.empty() || !table->isReordering()) return;
    CGRect f = cell->frame();
    f.origin.y = touches.front()->location(table).y - grabOffset_;
    cell->setFrame(f);
}

void UITableViewCellReorderControl::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    UITableViewCell* cell = owningCell(*this);
    UITableView* table = owningTable(*this);
    if (cell && table && !touches.empty()) table->endReorder(*cell, touches.front()->location(table));
}

void UITableViewCellReorderControl::touchesCancelled(const UITouchSet&, const UIEvent*) {
    UITableViewCell* cell = owningCell(*this);
    UITableView* table = owningTable(*this);
    // A negative y makes endReorder keep the original row, so a cancelled drag only triggers the
    // layout pass.
    if (cell && table) table->endReorder(*cell, CGPoint{-1, -1});
}

void UITableViewCell::setEditingControls(bool editable, bool movable) {
    if (editable == editable_ && movable == movable_) return;
    editable_ = editable;
    movable_ = movable;
    if (!editable_) confirmingDelete_ = false;
    layoutEditingControls();
    setNeedsLayout();
}

void UITableViewCell::setShowsDeleteConfirmation(bool shows) {
    shows = shows && editable_;
    if (shows == confirmingDelete_) return;
    confirmingDelete_ = shows;
    layoutEditingControls();
    setNeedsLayout();
}

void UITableViewCell::layoutEditingControls() {
    const CGRect b = bounds();
    // Makes a control the first time it is shown. Hiding detaches it but keeps the object, so a
    // later show reuses it and updates its frame.
    auto place = [this](std::shared_ptr<UIView>& control, bool shown, const CGRect& frame, auto make) {
        if (!shown) {
            if (control) control->removeFromSuperview();
            return;
        }
        if (!control) control = make();
        control->setFrame(frame);
        if (control->superview().get() != this) addSubview(control);
    };
    place(deleteControl_, editable_, CGRect(0, 0, kEditingControlWidth, b.height()),
          [] { return std::shared_ptr<UIView>(UIView::create<UITableViewCellEditControl>(CGRect())); });
    // The trailing controls are placed from the right: at width 320 the grip starts at 282 and the
    // Delete button at 208; without a grip the button starts at 246.
    const CGFloat reorderX = b.width() - (movable_ ? kEditingControlWidth : 0);
    place(reorderControl_, movable_, CGRect(reorderX, 0, kEditingControlWidth, b.height()),
          [] { return std::shared_ptr<UIView>(UIView::create<UITableViewCellReorderControl>(CGRect())); });
    place(deleteButton_, confirmingDelete_, CGRect(reorderX - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()),
          [] { return std::shared_ptr<UIView>(UIView::create<UITableViewCellDeleteButton>(CGRect())); });
    if (auto grip = reorderControl_ ? std::dynamic_pointer_cast<UITableViewCellReorderControl>(reorderControl_)->gripView() : nullptr)
        grip->setFrame(CGRect(10, (b.height() - 12) / 2, 18, 12));
}

void UITableView::setEditing(bool editing, bool) {
    if (editing == editing_) return;
    editing_ = editing;
    for (const auto& [row, cell] : visible_) applyEditingControls(*cell, row);
    setNeedsLayout();
}

void UITableView::applyEditingControls(UITableViewCell& cell, int row) {
    auto source = dataSource();
    const IndexPath path = IndexPath::forRow(row);
    const bool editable = editing_ && source && source->canEditRowAt(*this, path);
    // As on the platform, a row that cannot be edited shows no controls at all.
    const bool movable = editable && source->canMoveRowAt(*this, path);
    cell.setEditingControls(editable, movable);
}

void UITableView::commitDeleteFromCell(const UITableViewCell& cell) {
    const auto path = indexPathFor(cell);
    auto source = dataSource();
    if (!path || !source) return;
    // The data source may drop the last outside reference to the table during the call, so this
    // one holds it until the method returns.
    const auto keep = shared_from_this();
    source->commitEditingStyle(*this, UITableViewCell::EditingStyle::deleteStyle, *path);
}

void UITableView::beginReorder(const UITableViewCell& cell) {
    if (!panGate_) {
        panGate_ = std::make_shared<ReorderPanGate>(this);
        panGestureRecognizer()->setDelegate(panGate_);
    }
    if (const auto path = indexPathFor(cell)) reordering_ = path->row;
}

void UITableView::endReorder(const UITableViewCell& cell, CGPoint location) {
    if (!reordering_) return;
    const int from = *reordering_;
    // Cleared before any callback or layout, so the drag counts as over and the gate lets the pan
    // begin again.
    reordering_.reset();
    const int count = numberOfRows();
    int to = from;
    if (location.isFinite() && location.y >= 0 && count > 0) {
        // Picks the last row whose top is at or above the point: with tops 0, 44 and 88, y 50
        // gives index 2, minus 1, so row 1. The clamp keeps a point below the last row on that
        // row.
        const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), location.y);
        to = std::clamp(static_cast<int>(it - rowTops_.begin()) - 1, 0, count - 1);
    }
    (void)cell;
    auto source = dataSource();
    if (to != from && source) {
        const auto keep = shared_from_this();
        // The table's own rows are renumbered first, so visible_ and selected_ already hold the
        // new numbers while moveRowAt runs.
        moveVisibleRow(from, to);
        source->moveRowAt(*this, IndexPath::forRow(from), IndexPath::forRow(to));
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableView::moveVisibleRow(int from, int to) {
    // Every row between the two shifts by one towards the gap the moved row leaves.
    std::map<int, std::shared_ptr<UITableViewCell>> moved;
    // Moving row 1 to 3 sends 2 to 1 and 3 to 2. A new map takes them, since renumbering in place
    // would hit keys not yet vacated.
    for (auto& [row, cell] : visible_) {
        int target = row;
        if (row == from) target = to;
        else if (from < to && row > from && row <= to) target = row - 1;
        else if (from > to && row >= to && row < from) target = row + 1;
        moved.emplace(target, std::move(cell));
    }
    visible_ = std::move(moved);
    // The selection follows its row: with row 0 moved to 2, a selected row 1 becomes 0.
    if (selected_) {
        const int s = *selected_;
        if (s == from) selected_ = to;
        else if (from < to && s > from && s <= to) selected_ = s - 1;
        else if (from > to && s >= to && s < from) selected_ = s + 1;
    }
}

void UITableView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !separatorColor_) return;
    context->setFillColor(*separatorColor_);
    const CGRect b = bounds();
    // Starts at 1, so no line is drawn above the first row; each line ends on a row's top, such as
    // 43.5 to 44. Tops outside the bounds are skipped.
    for (std::size_t i = 1; i < rowTops_.size(); ++i)
        if (rowTops_[i] >= b.minY() && rowTops_[i] <= b.maxY()) context->fill(CGRect(0, rowTops_[i] - 0.5, b.width(), 0.5));
}
