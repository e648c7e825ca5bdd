/*
 * Splits the bounds into equal segments, with drawing and hit testing both working from the number
 * of titles, so no segment frames are stored. The selection is kNoSegment or a valid index, which
 * inserting, clearing and selecting each preserve. Changes ask for a redraw, and draw reads
 * titles, selection, tint and attributes afresh.
 */
#include "platform/uikit/UISegmentedControl.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UITouch.hpp"

#include <cmath>

std::shared_ptr<UISegmentedControl> UISegmentedControl::withItems(const std::vector<std::string>& items,
                                                                  const CGRect& frame) {
    auto control = UIView::create<UISegmentedControl>(frame);
    for (const auto& title : items) control->insertSegment(title, control->numberOfSegments());
    return control;
}

void UISegmentedControl::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    layer().setCornerRadius(4);
}

// An index past the end appends. With the second of two segments selected (1), inserting at 0 or 1
// moves the selection to 2, while inserting at 2 leaves it at 1.
void UISegmentedControl::insertSegment(std::string title, std::size_t index) {
    index = std::min(index, titles_.size());
    titles_.insert(titles_.begin() + static_cast<std::ptrdiff_t>(index), std::move(title));
    // The selection stays on the segment it marked.
    if (selected_ != kNoSegment && static_cast<std::size_t>(selected_) >= index) ++selected_;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    titles_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

std::optional<std::string> UISegmentedControl::titleForSegment(std::size_t index) const {
    if (index >= titles_.size()) return std::nullopt;
    return titles_[index];
}

void UISegmentedControl::setTitle(std::string title, std::size_t index) {
    if (index >= titles_.size()) return platform::uikitError("segmented control: no segment at that index");
    titles_[index] = std::move(title);
    setNeedsDisplay();
}

void UISegmentedControl::setSelectedSegmentIndex(int index) {
    if (index != kNoSegment && (index < 0 || static_cast<std::size_t>(index) >= titles_.size()))
        return platform::uikitError("segmented control: a selection outside the segments is refused");
    selected_ = index;
    setNeedsDisplay();
}

void UISegmentedControl::setSelectedSegmentTintColor(std::optional<UIColor> color) {
    selectedTint_ = std::move(color);
    setNeedsDisplay();
}

NSTextAttributes UISegmentedControl::titleTextAttributes(unsigned state) const {
    // The state must match a stored key exactly, so a combination of state bits without its own
    // entry uses the normal attributes.
    if (auto it = attributes_.find(state); it != attributes_.end()) return it->second;
    if (auto it = attributes_.find(UIControlStateNormal); it != attributes_.end()) return it->second;
    NSTextAttributes plain;
    plain.font = UIFont::systemFont(13);
    return plain;
}

void UISegmentedControl::setTitleTextAttributes(std::optional<NSTextAttributes> attributes, unsigned state) {
    // Passing no attributes removes the state's entry, which brings its fallback back into use.
    if (attributes) attributes_.insert_or_assign(state, *attributes);
    else attributes_.erase(state);
    setNeedsDisplay();
}

// Three segments in bounds 300 wide are 100 wide each, and index 2 starts 200 from the left edge.
// The index isn't checked, so callers keep it below the number of segments.
CGRect UISegmentedControl::segmentFrame(std::size_t index) const {
    const CGRect b = bounds();
    if (titles_.empty()) return {};
    const CGFloat width = b.width() / static_cast<CGFloat>(titles_.size());
    return {b.origin.x + width * static_cast<CGFloat>(index), b.origin.y, width, b.height()};
}

int UISegmentedControl::segmentAt(CGPoint point) const {
    const CGRect b = bounds();
    // An empty width is turned away before it is used as a divisor.
    if (titles_.empty() || !b.contains(point) || b.width() <= 0) return kNoSegment;
    // With three segments over 300 points, x 150 is half the width, and 0.5 times 3 is 1.5, so
    // segment 1 is hit.
    const auto index = static_cast<std::size_t>(std::floor((point.x - b.origin.x) / b.width() *
                                                            static_cast<CGFloat>(titles_.size())));
    // Guards the far edge, where rounding could give an index equal to the number of segments.
    return static_cast<int>(std::min(index, titles_.size() - 1));
}

bool UISegmentedControl::beginTracking(const UITouch& touch, const UIEvent* event) {
    UIControl::beginTracking(touch, event);
    const int segment = segmentAt(touch.location(this));
    if (segment != kNoSegment && segment != selected_) {
        // The new index is stored before the actions are sent, so a handler that asks for the
        // selected segment gets the new one.
        selected_ = segment;
        setNeedsDisplay();
        sendActions(UIControlEventValueChanged, event);
    }
    // Returning false ends tracking with the first touch, so sliding on to another segment doesn't
    // change the selection.
    return false;
}

void UISegmentedControl::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const CGRect frame = segmentFrame(i);
        const bool selected = static_cast<int>(i) == selected_;
        if (selected) {
            context->setFillColor(selectedTint_.value_or(UIColor::white(1)));
            context->fill(frame.insetBy(2, 2));
        }
        NSTextAttributes attributes = titleTextAttributes(selected ? UIControlStateSelected : UIControlStateNormal);
        // This is a local copy, so centring the title leaves the stored attributes as they were.
        attributes.alignment = NSTextAlignment::center;
        // The title is measured at the segment's width, then placed around the middle line: a
        // title 16 high in a segment from y 0 to 30 starts at y 7.
        const CGFloat height = NSStringDrawing::boundingRect(titles_[i], {frame.width(), 0}, attributes).height();
        NSStringDrawing::draw(titles_[i], CGRect(frame.minX(), frame.midY() - height / 2, frame.width(), height),
                              attributes);
    }
}
