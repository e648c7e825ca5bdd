#pragma once

#include "platform/uikit/UIEdgeInsets.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>

class UIGestureRecognizer;
class UIScrollView;

// What a scroll view tells its optional delegate.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
};

// A view that shows a part of a larger content area: the content offset is the
// origin of its bounds, so subviews placed in content coordinates move as it
// scrolls. A drag (its pan recogniser takes the touch over from the subviews once
// it has moved a few points) and the wheel scroll it, within the content size and
// insets; a set content offset is taken as given. It clips to its bounds. Main thread.
class UIScrollView : public UIView {
public:
    // Distance a touch moves before a drag scrolls.
    static constexpr CGFloat kDragThreshold = 8;

    CGSize contentSize() const noexcept { return contentSize_; }
    // Refused (logged, unchanged) when negative or not finite.
    void setContentSize(CGSize size);
    CGPoint contentOffset() const noexcept { return bounds().origin; }
    // Refused (logged, unchanged) when not finite.
    void setContentOffset(CGPoint offset, bool animated = false);
    const UIEdgeInsets& contentInset() const noexcept { return contentInset_; }
    void setContentInset(const UIEdgeInsets& insets);

    bool isScrollEnabled() const noexcept { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isDragging() const noexcept { return dragging_; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UIGestureRecognizer>& panGestureRecognizer() const noexcept { return pan_; }

    // The offsets the user can scroll to: from minus the top-left insets to the content's
    // far edge plus the insets less the visible size (never below the near limit).
    CGPoint minimumContentOffset() const noexcept;
    CGPoint maximumContentOffset() const noexcept;
    // Scrolls by `delta` (a wheel step or a drag), kept within the limits; false when
    // scrolling is off or nothing moved.
    bool scrollBy(CGVector delta);
    // Scrolls as little as needed to show `rect` (content coordinates).
    void scrollRectToVisible(const CGRect& rect, bool animated);

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    friend class UIScrollViewPan;
    void makePan();
    void dragBegan();
    void dragMoved(CGVector delta);
    void dragEnded();
    CGPoint clamped(CGPoint offset) const noexcept;

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::shared_ptr<UIGestureRecognizer> pan_;
};
