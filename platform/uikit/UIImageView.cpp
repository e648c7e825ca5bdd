/*
 * Chooses which picture to show, where it goes in the bounds and when an animated one needs
 * another redraw. Setting an image or changing window decides again whether a repeating timer is
 * needed. The timer advances the frame index and marks the view; drawing later turns that index
 * into a frame, tints it for a template and places it by the content mode.
 */
#include "platform/uikit/UIImageView.hpp"

#include "platform/uikit/CGContext.hpp"

#include "platform/foundation/Timer.hpp"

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
    // Back to the first frame before the timer decision, as the old index belongs to the previous
    // image's frames.
    frame_ = 0;
    updateAnimation();
    setNeedsDisplay();
}

UIImageView::~UIImageView() {
    if (timer_) timer_->invalidate();
}

void UIImageView::didMoveToWindow() {
    updateAnimation();
}

void UIImageView::updateAnimation() {
    const bool animates = image_ && image_->images().size() > 1 && image_->duration() > 0 && window();
    if (!animates) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    if (timer_) return;
    // Each frame gets an equal share: 4 frames over 2 seconds tick every 0.5 seconds. The
    // animation test above rules out a division by zero.
    const double interval = image_->duration() / static_cast<double>(image_->images().size());
    // The timer's block holds the view weakly, so a running timer does not keep it alive.
    // `shared_from_this` needs the view to be owned by a shared pointer already.
    std::weak_ptr<UIImageView> weak = std::static_pointer_cast<UIImageView>(shared_from_this());
    timer_ = Timer::scheduledTimer(interval, true, [weak](Timer& timer) {
        auto view = weak.lock();
        if (!view || !view->image_ || view->image_->images().empty()) return timer.invalidate();
        view->frame_ = (view->frame_ + 1) % view->image_->images().size();
        view->setNeedsDisplay();
    });
}

std::shared_ptr<const UIImage> UIImageView::shownImage() const {
    if (!image_) return nullptr;
    const auto& frames = image_->images();
    std::shared_ptr<const UIImage> shown = frames.empty() ? image_ : frames[frame_ % frames.size()];
    // The mode of the outer image decides, not that of the frame. Tinting renders a new surface on
    // each call.
    if (image_->renderingMode() == UIImage::RenderingMode::alwaysTemplate)
        shown = shown->tinted(tintColor().value_or(UIColor::systemBlue()));
    return shown;
}

CGRect UIImageView::imageRect() const {
    if (!image_) return CGRect::null();
    const CGRect b = bounds();
    const CGSize size = image_->size();
    if (size.width <= 0 || size.height <= 0) return CGRect::null();
    CGFloat scale = 1;
    switch (contentMode()) {
    case UIViewContentMode::scaleAspectFit:
        // A 100 x 50 image in 200 x 200 bounds gets min(2, 4) = 2 and is drawn 200 x 100; aspect
        // fill takes 4 and draws 400 x 200.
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
    // Half the leftover space goes on each side. It is negative when the image is larger than the
    // bounds: 400 wide in 200 starts at -100.
    return CGRect(b.origin.x + (b.size.width - shown.width) / 2, b.origin.y + (b.size.height - shown.height) / 2,
                  shown.width, shown.height);
}

void UIImageView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const CGRect where = imageRect();
    if (!context || where.isNull() || where.isEmpty()) return;
    context->draw(shownImage(), where);
}

CGSize UIImageView::intrinsicContentSize() const {
    return image_ ? image_->size() : CGSize{-1, -1};
}
