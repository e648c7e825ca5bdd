/*
 * Places the visible arranged views one after another along the axis. Setters and list changes
 * store their value and ask for layout; layoutSubviews then settles the lengths along the axis,
 * may resize the stack to fit them, and last works out the lengths across and sets the frames. The
 * arranged list is kept apart from the subviews: a view must be a subview to enter it, and leaves
 * it when removed from the stack.
 */
#include "platform/uikit/UIStackView.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
    axis_ = axis;
    setNeedsLayout();
}

void UIStackView::setDistribution(Distribution distribution) {
    distribution_ = distribution;
    setNeedsLayout();
}

void UIStackView::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    setNeedsLayout();
}

void UIStackView::setSpacing(CGFloat spacing) {
    if (!std::isfinite(spacing)) {
        platform::uikitError("stack view: refused a spacing that is not finite");
        return;
    }
    spacing_ = spacing;
    setNeedsLayout();
}

void UIStackView::addArrangedSubview(std::shared_ptr<UIView> view) {
    insertArrangedSubview(std::move(view), arranged_.size());
}

void UIStackView::insertArrangedSubview(std::shared_ptr<UIView> view, std::size_t index) {
    if (!view || view.get() == this) return;
    // Inserting a view already in the list moves it, and the index counts without it: moving A to
    // 2 in A, B, C gives B, C, A.
    std::erase(arranged_, view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (view->superview().get() != this) addSubview(view);
    // The superview is checked again because a view that addSubview didn't attach must not enter
    // the list.
    if (view->superview().get() != this) return;
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(std::min(index, arranged_.size())), std::move(view));
    setNeedsLayout();
}

// Ends the view's part in the layout but leaves it a subview with its last frame.
void UIStackView::removeArrangedSubview(const UIView& view) {
    std::erase_if(arranged_, [&](const auto& v) { return v.get() == &view; });
    setNeedsLayout();
}

void UIStackView::willRemoveSubview(UIView& view) {
    removeArrangedSubview(view);
}

bool UIStackView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    double number = 0;
    // Infinity and NaN go to the base before the cast to int, which is undefined for them.
    if (!platform::archivedNumber(value, number) || !std::isfinite(number)) return UIView::setArchivedValue(key, value);
    // The cast drops a fraction, so 1.5 reads as 1 for the three enum keys; spacing uses the full
    // number.
    const int raw = static_cast<int>(number);
    if (key == "axis" && (raw == 0 || raw == 1)) return setAxis(static_cast<UILayoutConstraintAxis>(raw)), true;
    if (key == "distribution" && (raw == 0 || raw == 1)) return setDistribution(static_cast<Distribution>(raw)), true;
    if (key == "alignment" && (raw == 0 || raw == 1 || raw == 3 || raw == 4))
        return setAlignment(static_cast<Alignment>(raw)), true;
    if (key == "spacing") return setSpacing(number), true;
    return UIView::setArchivedValue(key, value);
}

namespace {

// Names the dimensions along and across the axis, height and width for a vertical stack and the
// reverse for a horizontal one, so one layout routine serves both.
struct Lengths {
    NSLayoutAttribute along;
    NSLayoutAttribute across;
};

// Returns a reference so that layout can change one dimension of a frame's size in place.
CGFloat& lengthOf(CGSize& size, NSLayoutAttribute attribute) {
    return attribute == NSLayoutAttribute::width ? size.width : size.height;
}

CGFloat lengthOf(const CGSize& size, NSLayoutAttribute attribute) {
    return attribute == NSLayoutAttribute::width ? size.width : size.height;
}

// A view's own length: its constraint's, else its intrinsic one.
std::optional<CGFloat> ownLength(const UIView& view, NSLayoutAttribute attribute) {
    if (auto constrained = view.constrainedLength(attribute)) return constrained;
    const CGFloat intrinsic = lengthOf(view.intrinsicContentSize(), attribute);
    // A negative intrinsic length means the view has none in that dimension, which leaves it
    // flexible.
    if (intrinsic >= 0) return intrinsic;
    return std::nullopt;
}

} // namespace

void UIStackView::layoutSubviews() {
    std::vector<UIView*> views;
    for (const auto& v : arranged_)
        if (!v->isHidden()) views.push_back(v.get());
    const bool vertical = axis_ == UILayoutConstraintAxis::vertical;
    const Lengths l{vertical ? NSLayoutAttribute::height : NSLayoutAttribute::width,
                    vertical ? NSLayoutAttribute::width : NSLayoutAttribute::height};
    const std::size_t n = views.size();
    // Spacing lies between views, so three views 10 apart lose 20 to gaps and a single view loses
    // none.
    const CGFloat gaps = n > 1 ? spacing_ * static_cast<CGFloat>(n - 1) : 0;
    const CGFloat extent = lengthOf(bounds().size, l.along);

    // Lengths along the axis.
    std::vector<std::optional<CGFloat>> fixed(n);
    CGFloat fixedTotal = 0;
    std::size_t flexible = 0;
    std::optional<CGFloat> longestConstrained;
    for (std::size_t i = 0; i < n; ++i) {
        if (distribution_ == Distribution::fillEqually) {
            // Equal filling looks at constraints alone; intrinsic lengths play no part.
            fixed[i] = views[i]->constrainedLength(l.along);
            if (fixed[i]) longestConstrained = std::max(longestConstrained.value_or(0), *fixed[i]);
        } else {
            fixed[i] = ownLength(*views[i], l.along);
        }
        if (fixed[i]) fixedTotal += *fixed[i];
        else ++flexible;
    }
    std::vector<CGFloat> along(n);
    if (distribution_ == Distribution::fillEqually) {
        // The longest constrained length becomes the length of the unconstrained views: with
        // constraints of 40 and 60, a third view gets 60. Without constraints, three views 10
        // apart in 300 get 280 / 3, about 93.3 each. The divisor is at least 1 for an empty stack.
        const CGFloat common = longestConstrained ? *longestConstrained
                                                  : std::max(0.0, (extent - gaps) / static_cast<CGFloat>(std::max<std::size_t>(n, 1)));
        for (std::size_t i = 0; i < n; ++i) along[i] = fixed[i].value_or(common);
    } else {
        // Flexible views share what is left: an extent of 300 less gaps of 20 and fixed lengths of
        // 80 leaves 200, so two of them get 100 each. When the fixed views already overfill the
        // stack they get zero.
        const CGFloat rest = std::max(0.0, extent - gaps - fixedTotal);
        for (std::size_t i = 0; i < n; ++i)
            along[i] = fixed[i].value_or(rest / static_cast<CGFloat>(std::max<std::size_t>(flexible, 1)));
    }
    // Each length passes through the view's constraints before the total is summed, as the result
    // may differ from the computed share.
    for (std::size_t i = 0; i < n; ++i) along[i] = std::max(0.0, views[i]->constrainedLength(l.along, along[i]));

    // The stack's own length along the axis, when its content decides it.
    CGFloat total = gaps;
    for (CGFloat a : along) total += a;
    // The stack resizes itself only when it is placed by constraints and none sets its length
    // along the axis. If the total already equals the extent, the frame is left alone.
    if (!translatesAutoresizingMaskIntoConstraints() && !constrainedLength(l.along) && total != extent) {
        CGRect f = frame();
        lengthOf(f.size, l.along) = total;
        setFrame(f);
    }

    // Lengths and places across the axis, then the frames.
    const CGFloat crossExtent = lengthOf(bounds().size, l.across);
    // Subview frames are in bounds coordinates, so they start from the bounds origin, read after
    // any resize above.
    const CGPoint origin = bounds().origin;
    CGFloat at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        UIView& v = *views[i];
        // Fill gives an unconstrained view the whole cross extent. Otherwise the view's own length
        // is used, and a view with none keeps its current one.
        CGFloat across = crossExtent;
        if (alignment_ != Alignment::fill || v.constrainedLength(l.across))
            across = ownLength(v, l.across).value_or(lengthOf(v.frame().size, l.across));
        across = std::max(0.0, v.constrainedLength(l.across, across));
        CGFloat offset = 0;
        // In a cross extent of 100, a view 40 across is offset by 30 when centred and 60 when
        // trailing; other alignments keep 0.
        if (alignment_ == Alignment::center) offset = (crossExtent - across) / 2;
        else if (alignment_ == Alignment::trailing) offset = crossExtent - across;
        const CGRect f = vertical ? CGRect(origin.x + offset, origin.y + at, across, along[i])
                                  : CGRect(origin.x + at, origin.y + offset, along[i], across);
        v.setFrame(f);
        at += along[i] + spacing_;
    }
}
