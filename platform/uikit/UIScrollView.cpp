/*
 * Scrolls by moving the origin of the view's bounds. Drags and wheel steps go through scrollBy,
 * which clamps to limits made from content size, insets and visible size, and then through
 * setContentOffset, which asks for layout and tells the delegate. The pan recogniser, made during
 * initialisation, turns a touch's moves into dragBegan, dragMoved and dragEnded. A new content
 * size or inset doesn't move the current offset, even if that now lies outside the limits.
 */
#include "platform/uikit/UIScrollView.hpp"

#include "platform/uikit/UIGestureRecognizer.hpp"

#include <algorithm>
#include <cmath>

// Follows one touch over a scroll view; recognised once it has moved past the drag
// threshold, then scrolls by each move. Locations are read in the scroll view's
// superview, whose coordinates do not move as the view scrolls.
class UIScrollViewPan : public UIGestureRecognizer {
public:
    explicit UIScrollViewPan(const std::shared_ptr<UIView>& scrollView) : scrollView_(scrollView) {}

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override {
        UIGestureRecognizer::touchesBegan(touches, event);
        // With more than one touch down, the start and last points stay as they were.
        if (numberOfTouches() > 1) return;
        start_ = last_ = where(*touches.front());
    }

    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override {
        UIGestureRecognizer::touchesMoved(touches, event);
        auto scroll = scrollView();
        if (!scroll) return;
        const CGPoint now = where(*touches.front());
        if (state() == State::possible) {
            // The distance is a straight line: a move of 6 and 6 is about 8.5 and passes the
            // threshold of 8, while 5 and 6 is about 7.8 and waits. Waiting leaves last_ at the
            // start, so the first scroll covers the whole distance moved.
            if (std::hypot(now.x - start_.x, now.y - start_.y) < UIScrollView::kDragThreshold) return;
            setState(State::began);
            // The state is read back because a drag may begin only if the change took hold.
            if (state() != State::began) return;
            scroll->dragBegan();
        } else if (state() == State::began || state() == State::changed) {
            setState(State::changed);
        } else {
            return;
        }
        // Last minus now makes the content follow the finger: moving up from y 300 to 290 gives dy
        // 10, which raises the offset by 10. last_ advances even when a limit stops the scroll, so
        // turning back scrolls at once.
        scroll->dragMoved({last_.x - now.x, last_.y - now.y});
        last_ = now;
    }

    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override {
        UIGestureRecognizer::touchesEnded(touches, event);
        if (!hasRecognized()) return setState(State::failed);
        setState(State::ended);
        if (auto scroll = scrollView()) scroll->dragEnded();
    }

    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override {
        UIGestureRecognizer::touchesCancelled(touches, event);
        if (auto scroll = scrollView(); scroll && hasRecognized()) scroll->dragEnded();
        setState(State::cancelled);
    }

private:
    std::shared_ptr<UIScrollView> scrollView() const {
        return std::static_pointer_cast<UIScrollView>(scrollView_.lock());
    }
    CGPoint where(const UITouch& touch) const {
        const auto scroll = scrollView();
        const auto parent = scroll ? scroll->superview() : nullptr;
        return touch.location(parent ? parent.get() : nullptr);
    }

    // Weak because the scroll view owns this recogniser through pan_; a shared pointer back would
    // keep both alive.
    std::weak_ptr<UIView> scrollView_;
    CGPoint start_;
    CGPoint last_;
};

void UIScrollView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    makePan();
}

bool UIScrollView::initWithCoder(const NSCoder& coder) {
    // Runs ahead of the base's decoding, so the clipping set in makePan can't overwrite a value
    // that decoding sets.
    makePan();
    return UIView::initWithCoder(coder);
}

void UIScrollView::makePan() {
    setClipsToBounds(true);
    // shared_from_this needs a shared pointer to own the view already, so makePan can't be called
    // from a constructor.
    pan_ = UIGestureRecognizer::create<UIScrollViewPan>(shared_from_this());
    pan_->setEnabled(scrollEnabled_);
    addGestureRecognizer(pan_);
}

bool UIScrollView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    bool flag = false;
    if (key == "scrollEnabled" && platform::archivedNumber(value, flag)) return setScrollEnabled(flag), true;
    // The size arrives as a rectangle whose origin is ignored. A rectangle returns true even if
    // setContentSize refuses its size; another type of value returns false.
    if (key == "contentSize") {
        const CGRect* r = platform::archivedValue<CGRect>(value);
        if (r) setContentSize(r->size);
        return r != nullptr;
    }
    return UIView::setArchivedValue(key, value);
}

void UIScrollView::setContentSize(CGSize size) {
    if (!size.isFinite() || size.width < 0 || size.height < 0) {
        platform::uikitError("scroll view: refused a content size that is negative or not finite");
        return;
    }
    contentSize_ = size;
}

void UIScrollView::setContentOffset(CGPoint offset, bool) {
    if (!offset.isFinite()) {
        platform::uikitError("scroll view: refused a content offset that is not finite");
        return;
    }
    // An equal offset stops here, so the delegate isn't told of a scroll that moved nothing.
    if (offset == contentOffset()) return;
    setBounds(CGRect(offset, bounds().size));
    // Views that place their content by what is visible (tables) lay out again.
    setNeedsLayout();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets) {
    if (!std::isfinite(insets.top) || !std::isfinite(insets.left) || !std::isfinite(insets.bottom) ||
        !std::isfinite(insets.right)) {
        platform::uikitError("scroll view: refused content insets that are not finite");
        return;
    }
    contentInset_ = insets;
}

void UIScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    if (pan_) pan_->setEnabled(enabled);
}

CGPoint UIScrollView::minimumContentOffset() const noexcept {
    return {-contentInset_.left, -contentInset_.top};
}

// Content 1000 high with a bottom inset of 10 in bounds 400 high gives a far limit of 610. Content
// 300 high would give -90, so the near limit is used instead; std::clamp also needs the high limit
// not to be below the low one.
CGPoint UIScrollView::maximumContentOffset() const noexcept {
    const CGPoint low = minimumContentOffset();
    return {std::max(low.x, contentSize_.width + contentInset_.right - bounds().width()),
            std::max(low.y, contentSize_.height + contentInset_.bottom - bounds().height())};
}

CGPoint UIScrollView::clamped(CGPoint offset) const noexcept {
    const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
    return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

bool UIScrollView::scrollBy(CGVector delta) {
    if (!scrollEnabled_ || !delta.isFinite()) return false;
    const CGPoint from = contentOffset();
    CGPoint to = clamped({from.x + delta.dx, from.y + delta.dy});
    // An axis without movement keeps its offset even outside the limits; clamping alone would let
    // a vertical wheel step shift the view sideways.
    if (delta.dx == 0) to.x = from.x;
    if (delta.dy == 0) to.y = from.y;
    if (to == from) return false;
    setContentOffset(to);
    return true;
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    if (!rect.isFinite()) return;
    const CGRect visible = bounds();
    CGPoint to = visible.origin;
    // Finds the smallest move on one axis. With origin 100 and extent 200, a span from 250 to 350
    // moves the origin to 150, and one from 40 to 90 moves it to 40. A span longer than the extent
    // is shown from its low edge.
    auto axis = [](CGFloat& origin, CGFloat extent, CGFloat low, CGFloat high) {
        if (high - low > extent || low < origin) origin = low;
        else if (high > origin + extent) origin = high - extent;
    };
    axis(to.x, visible.width(), rect.minX(), rect.maxX());
    axis(to.y, visible.height(), rect.minY(), rect.maxY());
    setContentOffset(clamped(to), animated);
}

void UIScrollView::dragBegan() {
    // The flag changes before the delegate call here and in dragEnded, so isDragging already gives
    // the new answer inside the callback.
    dragging_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragMoved(CGVector delta) {
    scrollBy(delta);
}

void UIScrollView::dragEnded() {
    dragging_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
}
