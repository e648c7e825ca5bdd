#include "platform/uikit/UIImageView.hpp"

#include "platform/uikit/CGContext.hpp"

#include <algorithm>

void UIImageView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
}

bool UIImageView::initWithCoder(const NSCoder& coder) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    return UIView::initWithCoder(coder);
}

void UIImageView::setImage(std::shared_ptr<const UIImage> image) {
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

CGRect UIImageView::imageRect() const {
    if (!image_) return CGRect::null();
    const CGRect b = bounds();
    const CGSize size = image_->size();
    if (size.width <= 0 || size.height <= 0) return CGRect::null();
    CGFloat scale = 1;
    switch (contentMode()) {
    case UIViewContentMode::scaleAspectFit:
        scale = std::min(b.size.width / size.width, b.size.height / size.height);
        break;
    case UIViewContentMode::scaleAspectFill:
        scale = std::max(b.size.width / size.width, b.size.height / size.height);
        break;
    case UIViewContentMode::center: break;
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw: return b;
    }
    const CGSize shown{size.width * scale, size.height * scale};
    return CGRect(b.origin.x + (b.size.width - shown.width) / 2, b.origin.y + (b.size.height - shown.height) / 2,
                  shown.width, shown.height);
}

void UIImageView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGRect where = imageRect();
    if (!context || where.isNull() || where.isEmpty()) return;
    context->draw(image_, where);
}

CGSize UIImageView::intrinsicContentSize() const {
    return image_ ? image_->size() : CGSize{-1, -1};
}
