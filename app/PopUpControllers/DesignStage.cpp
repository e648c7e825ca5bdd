/*
 * Fits a layout of fixed size into a view of changing size by scaling one content view about the
 * stage's centre.
 */
#include "app/PopUpControllers/DesignStage.hpp"

#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <cmath>

void DesignStage::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    content_ = UIView::create(CGRect(CGPoint{}, designSize_));
    addSubview(content_);
}

void DesignStage::setDesignSize(CGSize size) {
    // Both sides must be above zero because `contentScale` divides by them.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 || size.height <= 0)
        return platform::uikitError("design stage: a layout size that is empty or not finite is refused");
    designSize_ = size;
    setNeedsLayout();
}

CGFloat DesignStage::contentScale() const {
    const CGRect b = bounds();
    if (b.isEmpty()) return 1;
    // The tighter side decides: a 1024 by 480 layout in a 512 by 480 stage gives min(1, 0.5, 1) =
    // 0.5.
    return std::min({1.0, b.width() / designSize_.width, b.height() / designSize_.height});
}

void DesignStage::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat scale = contentScale();
    content_->setTransform(CGAffineTransform::identity());
    content_->setBounds(CGRect(CGPoint{}, designSize_));
    content_->setCenter(CGPoint{b.midX(), b.midY()});
    content_->setTransform(CGAffineTransform::scale(scale, scale));
}
