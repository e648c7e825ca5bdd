/*
 * Shows one section of items in wrapping rows and keeps cells only for the items in view.
 * loadItems asks the data source and delegate once and turns the answers into frames_;
 * layoutSubviews then compares those frames with the visible area, sends cells that left it to a
 * reuse pool and requests cells for items that entered. reloadData clears loaded_, and the next
 * layout or item query computes the frames again. Selection is stored as an item number, apart
 * from the cells, so it outlives their reuse.
 */
#include "platform/uikit/UICollectionView.hpp"

#include <algorithm>
#include <cmath>

CGSize UICollectionViewDelegate::sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout& layout, const IndexPath&) {
    return layout.itemSize;
}

CGFloat UICollectionViewDelegate::minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout& layout,
                                                                 int) {
    return layout.minimumLineSpacing;
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    // The scroll view base needs the same delegate for its own callbacks. The reload follows
    // because sizes and line spacing come from the delegate.
    UIScrollView::setDelegate(delegate);
    reloadData();
}

void UICollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    if (factory) factories_[reuseIdentifier] = std::move(factory);
    else factories_.erase(reuseIdentifier);
}

// Hands out a waiting cell, the most recently retired first, and calls the factory only when none
// waits. An unknown identifier is logged and gives null. A reused cell is deselected, since it may
// have shown the selected item before.
std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                            const IndexPath&) {
    if (auto it = waiting_.find(reuseIdentifier); it != waiting_.end() && !it->second.empty()) {
        auto cell = std::move(it->second.back());
        it->second.pop_back();
        cell->setSelected(false);
        return cell;
    }
    const auto factory = factories_.find(reuseIdentifier);
    if (factory == factories_.end()) {
        platform::uikitError("collection view: no cell is registered under the identifier \"" + reuseIdentifier + "\"");
        return nullptr;
    }
    auto cell = factory->second();
    // Remembers which pool the cell belongs to; enqueue looks it up by address. A cell that was
    // not made here has no entry and is let go instead of pooled.
    if (cell) identifiers_[cell.get()] = reuseIdentifier;
    return cell;
}

void UICollectionView::reloadData() {
    // The item numbers are collected first because enqueue erases from visible_, which would upset
    // a loop running over it.
    std::vector<int> items;
    for (const auto& [item, cell] : visible_) items.push_back(item);
    for (int item : items) enqueue(item);
    loaded_ = false;
    setNeedsLayout();
}

void UICollectionView::enqueue(int item) {
    const auto it = visible_.find(item);
    if (it == visible_.end()) return;
    // Takes the pointer out before erasing the entry, so the cell is still alive when it leaves
    // its superview.
    auto cell = std::move(it->second);
    visible_.erase(it);
    cell->removeFromSuperview();
    const auto id = identifiers_.find(cell.get());
    if (id != identifiers_.end()) waiting_[id->second].push_back(std::move(cell));
}

// Places items from left to right and wraps when the next would cross the right inset. With width
// 320, insets of 10, items 100 wide and spacing 10, items start at x = 10 and 120; the third would
// end at 230 + 100 = 330, past 310, so it opens a new row.
void UICollectionView::loadItems() {
    // Set before the callbacks below, so a data source or delegate that asks for the number of
    // items does not start this load again.
    loaded_ = true;
    frames_.clear();
    auto source = dataSource();
    const int count = source ? std::max(0, source->numberOfItemsInSection(*this, 0)) : 0;
    auto d = delegate();
    const CGFloat width = bounds().width();
    const CGFloat spacing = d ? d->minimumLineSpacingForSectionAt(*this, layout_, 0) : layout_.minimumLineSpacing;
    CGFloat x = layout_.sectionInset.left, y = layout_.sectionInset.top, rowHeight = 0;
    for (int item = 0; item < count; ++item) {
        CGSize size = d ? d->sizeForItemAt(*this, layout_, IndexPath::forRow(item)) : layout_.itemSize;
        // A negative or non-finite size would spoil the position of every later item, so the
        // layout's own size stands in for it.
        if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0)
            size = layout_.itemSize;
        // The first test keeps the first item of a row from wrapping, so an item wider than the
        // view gets a row to itself without an empty row above it.
        if (x > layout_.sectionInset.left && x + size.width > width - layout_.sectionInset.right) {
            x = layout_.sectionInset.left;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        frames_.emplace_back(x, y, size.width, size.height);
        x += size.width + layout_.minimumInteritemSpacing;
        rowHeight = std::max(rowHeight, size.height);
    }
    // A selection past the new end is dropped. A touch in progress is forgotten too, because its
    // number may now mean another item.
    if (selected_ && *selected_ >= count) selected_.reset();
    touched_.reset();
    setContentSize({width, frames_.empty() ? 0 : y + rowHeight + layout_.sectionInset.bottom});
}

int UICollectionView::numberOfItems(int section) {
    if (section != 0) return 0;
    if (!loaded_) loadItems();
    return static_cast<int>(frames_.size());
}

CGRect UICollectionView::frameForItem(const IndexPath& indexPath) {
    // Asking for the count also loads the frames if needed, so the index below is valid. An item
    // that does not exist gives the null rectangle, which scrollToItem tests for.
    if (indexPath.row < 0 || indexPath.row >= numberOfItems(indexPath.section)) return CGRect::null();
    return frames_[static_cast<std::size_t>(indexPath.row)];
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (!loaded_) loadItems();
    const CGRect visible = bounds();
    std::vector<int> gone;
    // Indexing is in range because reloadData empties visible_ before the frames are computed
    // anew.
    for (const auto& [item, cell] : visible_)
        if (!frames_[static_cast<std::size_t>(item)].intersects(visible)) gone.push_back(item);
    // Cells are retired before new ones are requested, so the data source can reuse them in this
    // same pass.
    for (int item : gone) enqueue(item);
    auto source = dataSource();
    for (int item = 0; item < static_cast<int>(frames_.size()) && source; ++item) {
        const CGRect& f = frames_[static_cast<std::size_t>(item)];
        if (!f.intersects(visible)) continue;
        auto it = visible_.find(item);
        if (it == visible_.end()) {
            auto cell = source->cellForItemAt(*this, IndexPath::forRow(item));
            // An item without a cell stays blank and is asked for again at the next layout.
            if (!cell) continue;
            // Restores the highlight when the selected item scrolls back into view in a different
            // cell.
            cell->setSelected(selected_ == item);
            addSubview(cell);
            it = visible_.emplace(item, std::move(cell)).first;
        }
        it->second->setFrame(f);
    }
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItem(const IndexPath& indexPath) const {
    const auto it = visible_.find(indexPath.row);
    return indexPath.section != 0 || it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const {
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (const auto& [item, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::optional<IndexPath> UICollectionView::indexPathForItem(CGPoint point) {
    // Called only to make sure the frames are loaded.
    numberOfItems();
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].contains(point)) return IndexPath::forRow(static_cast<int>(i));
    return std::nullopt;
}

std::vector<IndexPath> UICollectionView::indexPathsForSelectedItems() const {
    if (!selected_) return {};
    return {IndexPath::forRow(*selected_)};
}

// Holds at most one selected item: the old one is cleared first, and no index path just clears it.
// An invalid path is logged and leaves the selection alone. The delegate is not told here; only a
// tap does that.
void UICollectionView::selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position) {
    if (indexPath && (indexPath->section != 0 || indexPath->row < 0 || indexPath->row >= numberOfItems())) {
        platform::uikitError("collection view: cannot select an item that does not exist");
        return;
    }
    if (selected_)
        if (auto cell = cellForItem(IndexPath::forRow(*selected_))) cell->setSelected(false);
    selected_.reset();
    if (!indexPath) return;
    selected_ = indexPath->row;
    if (auto cell = cellForItem(*indexPath)) cell->setSelected(true);
    if (position != ScrollPosition::none) scrollToItem(*indexPath, position, animated);
}

void UICollectionView::scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    const CGRect f = frameForItem(indexPath);
    if (f.isNull()) return platform::uikitError("collection view: cannot scroll to an item that does not exist");
    CGFloat y = contentOffset().y;
    switch (position) {
    case ScrollPosition::none: return scrollRectToVisible(f, animated);
    case ScrollPosition::top: y = f.minY(); break;
    // For an item from y = 500 to 600 in a view 400 high, top gives 500, centred 550 - 200 = 350
    // and bottom 600 - 400 = 200. The clamp below then keeps the offset within the scrollable
    // range.
    case ScrollPosition::centeredVertically: y = f.midY() - bounds().height() / 2; break;
    case ScrollPosition::bottom: y = f.maxY() - bounds().height(); break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void UICollectionView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // Only the first touch is followed; others are ignored until it ends or is cancelled.
    if (touches.empty() || touched_) return;
    if (const auto path = indexPathForItem(touches.front()->location(this))) touched_ = path->row;
}

void UICollectionView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (!touched_ || touches.empty()) return;
    const int item = *touched_;
    touched_.reset();
    const auto path = indexPathForItem(touches.front()->location(this));
    // A tap counts only if the finger lifts over the item it went down on.
    if (!path || path->row != item) return;
    // Keeps the view alive through the delegate call, which may release it.
    const auto keep = shared_from_this();
    selectItem(path, false, ScrollPosition::none);
    if (auto d = delegate()) d->didSelectItemAt(*this, *path);
}

void UICollectionView::touchesCancelled(const UITouchSet&, const UIEvent*) {
    touched_.reset();
}
