/*
 * Shows a long list with cells for just the rows in sight. `loadRows` asks for the row count and
 * heights and turns them into the running offsets in `rowTops_`, which layout, hit testing and
 * scrolling all read. Each layout pass moves cells that left the visible range from `visible_` to
 * `waiting_` and asks the data source for the rows that came in. Setters that affect rows clear
 * `loaded_`, and the next layout or row query loads again. Touches go through `touchedRow_` to
 * `userSelect`, the one path here that tells the delegate about a selection.
 */
#include "platform/uikit/UITableView.hpp"

#include <algorithm>
#include <cmath>

CGFloat UITableViewDelegate::heightForRowAt(UITableView& tableView, const IndexPath&) {
    return tableView.rowHeight();
}

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    delegate_ = delegate;
    // The base class keeps its own reference for the scrolling callbacks, so both must be set
    // together. The rows are reloaded because their heights come from the delegate.
    UIScrollView::setDelegate(delegate);
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height) {
    if (!std::isfinite(height) || height < 0) {
        platform::uikitError("table view: refused a row height that is negative or not finite");
        return;
    }
    rowHeight_ = height;
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setAllowsSelection(bool allows) {
    allowsSelection_ = allows;
    // `selectRow` with no row clears the selection even though selecting is now off.
    if (!allows) selectRow(std::nullopt, false, ScrollPosition::none);
}

void UITableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    // An empty factory removes the registration, but cells already waiting under the identifier
    // can still be dequeued.
    if (factory) factories_[reuseIdentifier] = std::move(factory);
    else factories_.erase(reuseIdentifier);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    // Waiting cells come before the factory, the last one queued first; only these get
    // `prepareForReuse`, as a new cell has nothing to reset.
    if (auto it = waiting_.find(reuseIdentifier); it != waiting_.end() && !it->second.empty()) {
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    const auto factory = factories_.find(reuseIdentifier);
    return factory == factories_.end() ? nullptr : factory->second(reuseIdentifier);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                  const IndexPath&) {
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) platform::uikitError("table view: no cell is registered under the identifier \"" + reuseIdentifier + "\"");
    return cell;
}

void UITableView::reloadData() {
    platform::uikitRequireMainThread("UITableView::reloadData");
    // The row numbers are copied first because `enqueue` erases from `visible_`, which would
    // invalidate the iterator of a loop over it.
    std::vector<int> rows;
    for (const auto& [row, cell] : visible_) rows.push_back(row);
    for (int row : rows) enqueue(row);
    loadRows();
    setNeedsLayout();
}

void UITableView::loadRows() {
    // Set before the delegate is asked for heights: a `numberOfRows` call from inside
    // `heightForRowAt` then returns the rows measured so far instead of starting another load.
    loaded_ = true;
    // Holds one entry more than there are rows: three rows of 44 give 0, 44, 88, 132, so row `i`
    // spans entries `i` to `i + 1` and the last entry is the content height. No rows leave the
    // single 0.
    rowTops_.assign(1, 0);
    auto source = dataSource();
    const int count = source ? std::max(0, source->numberOfRowsInSection(*this, 0)) : 0;
    auto d = delegate();
    bool refused = false;
    for (int row = 0; row < count; ++row) {
        CGFloat h = d ? d->heightForRowAt(*this, IndexPath::forRow(row)) : rowHeight_;
        // A negative or NaN height would break the ascending order that the binary searches in
        // `rowTops_` rely on. The flag makes it one log message per load, however many rows are
        // affected.
        if (!std::isfinite(h) || h < 0) {
            refused = true;
            h = rowHeight_;
        }
        rowTops_.push_back(rowTops_.back() + h);
    }
    if (refused) platform::uikitError("table view: a row height that is negative or not finite takes the table's row height");
    // The selection follows the row number, not its content: with row 4 selected, a reload to four
    // rows drops it, while row 3 would stay selected.
    if (selected_ && *selected_ >= count) selected_.reset();
    if (highlighted_ && *highlighted_ >= count) highlighted_.reset();
    // A touch in progress is forgotten, since its row number may now stand for another row; its
    // end then selects nothing.
    touchedRow_.reset();
    setContentSize({bounds().width(), rowTops_.back()});
}

int UITableView::numberOfRows(int section) {
    if (section != 0) return 0;
    if (!loaded_) loadRows();
    return static_cast<int>(rowTops_.size()) - 1;
}

bool UITableView::validRow(const IndexPath& indexPath) const noexcept {
    // Needs both the row's top and its end in `rowTops_`. Before the first load no row is valid,
    // which is why callers run `numberOfRows` first.
    return indexPath.section == 0 && indexPath.row >= 0 && indexPath.row + 1 < static_cast<int>(rowTops_.size());
}

void UITableView::enqueue(int row) {
    const auto it = visible_.find(row);
    if (it == visible_.end()) return;
    // Taking the reference out of the map keeps the cell alive through the erase and the removal
    // from its superview.
    auto cell = std::move(it->second);
    visible_.erase(it);
    cell->removeFromSuperview();
    waiting_[cell->reuseIdentifier()].push_back(std::move(cell));
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (!loaded_) {
        std::vector<int> rows;
        for (const auto& [row, cell] : visible_) rows.push_back(row);
        for (int row : rows) enqueue(row);
        loadRows();
    }
    const CGFloat width = bounds().width();
    if (contentSize().width != width) setContentSize({width, rowTops_.back()});
    // The bounds origin is the scroll offset, so these are content coordinates, as in `rowTops_`.
    const CGFloat top = bounds().minY(), bottom = bounds().maxY();
    // The rows that overlap the visible part of the content.
    const int count = static_cast<int>(rowTops_.size()) - 1;
    // The last row whose top is at or above `top`. With rows of 44 and `top` 50, the first greater
    // entry is 88 at index 2, so `first` is 1; with `bottom` 150, `last` stops at 4 and rows 1 to
    // 3 show. A negative `top`, when pulled past the start, would give -1 and is raised to 0.
    const int first = std::max(0, static_cast<int>(std::upper_bound(rowTops_.begin(), rowTops_.end(), top) - rowTops_.begin()) - 1);
    int last = first;
    while (last < count && rowTops_[static_cast<std::size_t>(last)] < bottom) ++last;
    std::vector<int> gone;
    for (const auto& [row, cell] : visible_)
        if (row < first || row >= last) gone.push_back(row);
    for (int row : gone) enqueue(row);
    auto source = dataSource();
    for (int row = first; row < last && source; ++row) {
        const CGRect rect(0, rowTops_[static_cast<std::size_t>(row)], width,
                          rowTops_[static_cast<std::size_t>(row) + 1] - rowTops_[static_cast<std::size_t>(row)]);
        auto it = visible_.find(row);
        // A row that already has a cell keeps it and the data source is not asked; only its frame
        // is set again below.
        if (it == visible_.end()) {
            auto cell = source->cellForRowAt(*this, IndexPath::forRow(row));
            if (!cell) {
                platform::uikitError("table view: the data source gave no cell for row " + std::to_string(row));
                continue;
            }
            // A cell the data source hands out twice is moved to the newer row.
            for (auto other = visible_.begin(); other != visible_.end(); ++other)
                if (other->second == cell) {
                    // The loop must stop here, because the erase invalidates its iterator.
                    visible_.erase(other);
                    break;
                }
            // A reused cell may carry the state of its former row, so both flags are set either
            // way. An empty optional equals no row.
            cell->setSelected(selected_ == row, false);
            cell->setHighlighted(highlighted_ == row, false);
            applyEditingControls(*cell, row);
            // Index 0 puts cells behind the table's other subviews.
            insertSubview(cell, 0);
            it = visible_.emplace(row, std::move(cell)).first;
        }
        it->second->setFrame(rect);
    }
}

std::shared_ptr<UITableViewCell> UITableView::cellForRow(const IndexPath& indexPath) const {
    if (indexPath.section != 0) return nullptr;
    const auto it = visible_.find(indexPath.row);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const {
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [row, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::optional<IndexPath> UITableView::indexPathFor(const UITableViewCell& cell) const {
    for (const auto& [row, visible] : visible_)
        if (visible.get() == &cell) return IndexPath::forRow(row);
    return std::nullopt;
}

std::optional<IndexPath> UITableView::indexPathForRow(CGPoint point) {
    const int count = numberOfRows();
    if (!point.isFinite() || point.x < 0 || point.x >= bounds().width() || point.y < 0 || count == 0 ||
        point.y >= rowTops_.back())
        return std::nullopt;
    // Each row owns its top but not its end: with rows of 44, y 44 is row 1. Rows of zero height
    // are never hit, as the search passes over equal entries: with tops 0, 44, 44, 88, y 44 gives
    // row 2.
    const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y);
    return IndexPath::forRow(static_cast<int>(it - rowTops_.begin()) - 1);
}

CGRect UITableView::rectForRow(const IndexPath& indexPath) {
    // Called for its side effect of loading the rows, so that `validRow` and `rowTops_` are
    // current.
    numberOfRows();
    if (!validRow(indexPath)) return CGRect::null();
    const auto row = static_cast<std::size_t>(indexPath.row);
    return CGRect(0, rowTops_[row], bounds().width(), rowTops_[row + 1] - rowTops_[row]);
}

void UITableView::scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    const CGRect rect = rectForRow(indexPath);
    if (rect.isNull()) {
        platform::uikitError("table view: cannot scroll to a row that does not exist");
        return;
    }
    const CGFloat visible = bounds().height();
    CGFloat y = contentOffset().y;
    switch (position) {
    // Here `none` means the least scrolling that shows the row, whereas `selectRow` takes it as no
    // scrolling at all.
    case ScrollPosition::none: return scrollRectToVisible(rect, animated);
    case ScrollPosition::top: y = rect.minY(); break;
    case ScrollPosition::middle: y = rect.midY() - visible / 2; break;
    case ScrollPosition::bottom: y = rect.maxY() - visible; break;
    }
    // For row 10 of height 44 in a view 300 high, top gives 440, middle 312 and bottom 184. Row 0
    // in the middle would give -128, so the result is held within the scrollable range.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (!selected_) return std::nullopt;
    return IndexPath::forRow(*selected_);
}

void UITableView::selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position) {
    numberOfRows();
    if (indexPath && !validRow(*indexPath)) {
        platform::uikitError("table view: cannot select a row that does not exist");
        return;
    }
    // The old selection is cleared even when selecting is off; only a row that does not exist
    // leaves it unchanged. A selected row out of sight has no cell to update and gets its state
    // when layout brings it in.
    if (selected_)
        if (auto cell = cellForRow(IndexPath::forRow(*selected_))) cell->setSelected(false, animated);
    selected_.reset();
    if (!indexPath || !allowsSelection_) return;
    selected_ = indexPath->row;
    if (auto cell = cellForRow(*indexPath)) cell->setSelected(true, animated);
    if (position != ScrollPosition::none) scrollToRow(*indexPath, position, animated);
}

void UITableView::deselectRow(const IndexPath& indexPath, bool animated) {
    // With nothing selected the comparison is unequal too, so this also returns then.
    if (indexPath.section != 0 || selected_ != indexPath.row) return;
    selectRow(std::nullopt, animated, ScrollPosition::none);
}

void UITableView::setHighlightedRow(std::optional<int> row) {
    if (highlighted_)
        if (auto cell = cellForRow(IndexPath::forRow(*highlighted_))) cell->setHighlighted(false, false);
    highlighted_ = row;
    if (row)
        if (auto cell = cellForRow(IndexPath::forRow(*row))) cell->setHighlighted(true, false);
}

void UITableView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // While one touch holds a row, further touches are ignored.
    if (!allowsSelection_ || touches.empty() || touchedRow_) return;
    const auto path = indexPathForRow(touches.front()->location(this));
    if (!path) return;
    touchedRow_ = path->row;
    setHighlightedRow(path->row);
}

void UITableView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (!touchedRow_ || touches.empty()) return;
    const int row = *touchedRow_;
    // Cleared before the delegate can be called, so that a new touch can start whatever the
    // callback does.
    touchedRow_.reset();
    setHighlightedRow(std::nullopt);
    const auto path = indexPathForRow(touches.front()->location(this));
    if (path && path->row == row) userSelect(row);
}

void UITableView::touchesCancelled(const UITouchSet&, const UIEvent*) {
    touchedRow_.reset();
    setHighlightedRow(std::nullopt);
}

void UITableView::userSelect(int row) {
    // The delegate may drop the last reference to the table; this one keeps it alive until both
    // callbacks are done.
    const auto keep = shared_from_this();
    // Read before `selectRow` overwrites it. Both callbacks come after the change, so the delegate
    // already sees the new selection. Tapping the selected row again reports a selection but no
    // deselection.
    const std::optional<int> previous = selected_;
    selectRow(IndexPath::forRow(row), false, ScrollPosition::none);
    auto d = delegate();
    if (previous && *previous != row && d) d->didDeselectRowAt(*this, IndexPath::forRow(*previous));
    if (d) d->didSelectRowAt(*this, IndexPath::forRow(row));
}
