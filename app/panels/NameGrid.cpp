/*
 * Lays out name cells by hand in a scroll view and tracks the one marked selected. A reload drops
 * the old cells, places new ones by index from the width at that moment and sizes the content to
 * fit. A tap only reports its index through `onSelect`; the mark moves when `selectItem` is
 * called.
 */
#include "app/panels/NameGrid.hpp"

#include "app/controls/PickerCell.hpp"

#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"

#include <algorithm>

namespace {

constexpr CGFloat kLineSpacing = 10;

} // namespace

void NameGrid::reload(const std::vector<std::string>& names, CGSize cellSize) {
    for (const auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    selected_.reset();
    const CGFloat width = bounds().width();
    // At least one column, since the count is a divisor below. A width of 1000 with cells 300 wide
    // gives 3 columns, so index 4 lands in column 1 of row 1, at x 300.
    const auto columns =
        std::max<std::size_t>(1, cellSize.width > 0 ? static_cast<std::size_t>(width / cellSize.width) : 1);
    std::weak_ptr<NameGrid> weak = std::static_pointer_cast<NameGrid>(shared_from_this());
    for (std::size_t index = 0; index < names.size(); ++index) {
        const CGRect frame(static_cast<CGFloat>(index % columns) * cellSize.width,
                           static_cast<CGFloat>(index / columns) * (cellSize.height + kLineSpacing),
                           std::max<CGFloat>(1, cellSize.width - 6), cellSize.height);
        auto label = UIView::create<UILabel>(CGRect(4, 4, std::max<CGFloat>(1, frame.width() - 8), frame.height() - 8));
        label->setFont(UIFont::systemFont(13));
        label->setTextAlignment(NSTextAlignment::center);
        const NSCoder archive{{"frame", frame}};
        std::shared_ptr<PickerCell> cell;
        if (cellKind == CellKind::sound) cell = UIView::fromArchive<PCMPickerCell>(archive, label);
        else cell = UIView::fromArchive<PresetPickerCell>(archive, label);
        cell->contentView()->addSubview(label);
        label->setText(names[index]);
        cell->setSelected(false);
        auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
        // The cell holds this handler and the grid holds the cell, so a strong pointer here would
        // form a cycle.
        tap->addTarget([weak, index](UIGestureRecognizer&) {
            auto self = weak.lock();
            if (self && self->onSelect) self->onSelect(index);
        });
        cell->addGestureRecognizer(tap);
        addSubview(cell);
        cells_.push_back(cell);
    }
    // Rounds up: 7 names in 3 columns give (7 + 2) / 3 = 3 rows.
    const std::size_t rows = (names.size() + columns - 1) / columns;
    setContentSize({width, static_cast<CGFloat>(rows) * (cellSize.height + kLineSpacing)});
}

void NameGrid::selectItem(std::optional<std::size_t> index, bool scroll, bool animated) {
    if (selected_ && *selected_ < cells_.size()) cells_[*selected_]->setSelected(false);
    selected_.reset();
    if (!index || *index >= cells_.size()) return;
    selected_ = index;
    cells_[*index]->setSelected(true);
    if (!scroll) return;
    const CGRect frame = cells_[*index]->frame();
    // Centres the cell within the scrollable range: a midpoint of 240 in a grid 200 high asks for
    // 140, but content 260 high allows only 60.
    const CGFloat top = std::clamp<CGFloat>(frame.midY() - bounds().height() / 2, 0,
                                            std::max<CGFloat>(0, contentSize().height - bounds().height()));
    setContentOffset({contentOffset().x, top}, animated);
}
