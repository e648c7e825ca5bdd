/*
 * Measures a tooltip's content, finds a place for it beside a reference view, and animates it in
 * and out. Each show goes through arrange, which uses the cached sizes to pick a side, stores that
 * side in the tip's own preferences and sets the arrow tip, the content view's frame and the tip's
 * frame. A tap leads to dismiss if the preferences allow it, and a device turn runs arrange again.
 * Callbacks that may outlive the tip hold it weakly; only the dismissal holds it strongly, until
 * its last step.
 */
#include "app/controls/EasyTipView.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"

#include <cmath>
#include <iostream>
#include <limits>

namespace {

void logError(const std::string& message) {
    VLLogTo(VLLogCategory::general(), OSLogType::error, message);
}

} // namespace

const char* easyTipArrowPositionName(EasyTipArrowPosition position) noexcept {
    switch (position) {
    case EasyTipArrowPosition::any: return "any";
    case EasyTipArrowPosition::top: return "top";
    case EasyTipArrowPosition::bottom: return "bottom";
    case EasyTipArrowPosition::right: return "right";
    case EasyTipArrowPosition::left: return "left";
    }
    // Reached only by a value outside the enumerators.
    return "any";
}

EasyTipView::Preferences& EasyTipView::globalPreferences() {
    static Preferences shared;
    return shared;
}

EasyTipView::EasyTipView(Content content, Preferences preferences, std::weak_ptr<EasyTipViewDelegate> delegate)
    : delegate_(std::move(delegate)), preferences_(std::move(preferences)), content_(std::move(content)) {}

EasyTipView::~EasyTipView() {
    // A token of 0 means that no observer was registered.
    if (orientationToken_) NotificationCenter::defaultCenter()->removeObserver(orientationToken_);
}

std::shared_ptr<EasyTipView> EasyTipView::make(Content content, Preferences preferences,
                                               std::weak_ptr<EasyTipViewDelegate> delegate) {
    auto tip = UIView::create<EasyTipView>(CGRect(), std::move(content), std::move(preferences), std::move(delegate));
    tip->UIView::setBackgroundColor(UIColor::clear());
    // Registered here and not in the constructor, because shared_from_this needs a shared pointer
    // that already owns the tip.
    tip->observeOrientation();
    return tip;
}

std::shared_ptr<EasyTipView> EasyTipView::withText(std::string text, Preferences preferences,
                                                   std::weak_ptr<EasyTipViewDelegate> delegate) {
    // The text is passed as a copy, since it is still needed for the accessibility label below.
    auto tip = make(text, std::move(preferences), std::move(delegate));
    tip->accessible_ = true;
    tip->accessibilityLabel_ = std::move(text);
    return tip;
}

std::shared_ptr<EasyTipView> EasyTipView::withContentView(std::shared_ptr<UIView> view, Preferences preferences,
                                                          std::weak_ptr<EasyTipViewDelegate> delegate) {
    return make(std::move(view), std::move(preferences), std::move(delegate));
}

std::shared_ptr<EasyTipView> EasyTipView::fromArchive(const NSCoder&) {
    logError("NSCoding not supported. Use init(text, preferences, delegate) instead!");
    return nullptr;
}

bool EasyTipView::initWithCoder(const NSCoder&) {
    logError("NSCoding not supported. Use init(text, preferences, delegate) instead!");
    return false;
}

std::shared_ptr<EasyTipView> EasyTipView::show(bool animated, const std::shared_ptr<UIView>& forView,
                                               const std::shared_ptr<UIView>& withinSuperview, std::string text,
                                               Preferences preferences, std::weak_ptr<EasyTipViewDelegate> delegate) {
    auto tip = withText(std::move(text), std::move(preferences), std::move(delegate));
    // The tip is returned even when this call refuses to show it for want of a view.
    tip->show(animated, forView, withinSuperview);
    return tip;
}

std::shared_ptr<EasyTipView> EasyTipView::show(bool animated, const std::shared_ptr<UIView>& forView,
                                               const std::shared_ptr<UIView>& withinSuperview,
                                               std::shared_ptr<UIView> contentView, Preferences preferences,
                                               std::weak_ptr<EasyTipViewDelegate> delegate) {
    auto tip = make(std::move(contentView), std::move(preferences), std::move(delegate));
    tip->show(animated, forView, withinSuperview);
    return tip;
}

void EasyTipView::observeOrientation() {
    // A strong capture would keep the tip alive through its own observer, and the destructor that
    // removes the observer would never run.
    std::weak_ptr<EasyTipView> weak = std::static_pointer_cast<EasyTipView>(shared_from_this());
    orientationToken_ = NotificationCenter::defaultCenter()->addObserver(kOrientationDidChange, [weak](const Notification&) {
        if (auto tip = weak.lock()) tip->handleRotation();
    });
}

// Gives the size of the content alone and keeps it, so a content view resized after the first call
// is still laid out at its old size. A null view counts as zero by zero.
CGSize EasyTipView::contentSize() {
    if (contentSize_) return *contentSize_;
    if (const auto* view = std::get_if<std::shared_ptr<UIView>>(&content_)) {
        contentSize_ = *view ? (*view)->frame().size : CGSize{};
        return *contentSize_;
    }
    NSTextAttributes attributes;
    attributes.font = preferences_.drawing.font;
    // The width is limited and the height is not, so long text wraps and grows downward.
    const CGRect measured = NSStringDrawing::boundingRect(
        std::get<std::string>(content_), {preferences_.positioning.maxWidth, std::numeric_limits<double>::max()},
        attributes);
    // Rounded up so that the text is not cut by a fraction of a point: 120.3 by 16.2 becomes 121
    // by 17.
    CGSize size{std::ceil(measured.size.width), std::ceil(measured.size.height)};
    // Text narrower than the arrow is widened to it, so that the bubble is at least as wide as the
    // arrow's base.
    if (size.width < preferences_.drawing.arrowWidth) size.width = preferences_.drawing.arrowWidth;
    contentSize_ = size;
    return size;
}

CGSize EasyTipView::tipViewSize() {
    if (tipViewSize_) return *tipViewSize_;
    const CGSize c = contentSize();
    const auto& ci = preferences_.positioning.contentInsets;
    const auto& bi = preferences_.positioning.bubbleInsets;
    // For content of 121 by 17, content insets of 10, bubble insets of 1 and an arrow height of 5,
    // the tip is 143 by 44.
    tipViewSize_ = CGSize{c.width + ci.left + ci.right + bi.left + bi.right,
                          c.height + ci.top + ci.bottom + bi.top + bi.bottom + preferences_.drawing.arrowHeight};
    return *tipViewSize_;
}

// The position names the tip's edge that carries the arrow, so top puts the tip below the
// reference view and left puts it to the right. Take a 143 by 44 tip and a reference view at (100,
// 50) of 40 by 20: top gives (48.5, 70), bottom (48.5, 6) and left (140, 38). Right gives x = -43,
// which is moved to 0, and the tip then covers the reference view; arrange tests for that overlap.
CGRect EasyTipView::computeFrame(ArrowPosition position, const CGRect& r, const CGRect& s) {
    const CGSize t = tipViewSize();
    CGPoint origin;
    switch (position) {
    case ArrowPosition::any:
    case ArrowPosition::top: origin = {r.minX() + r.size.width / 2 - t.width / 2, r.minY() + r.size.height}; break;
    case ArrowPosition::bottom: origin = {r.minX() + r.size.width / 2 - t.width / 2, r.minY() - t.height}; break;
    case ArrowPosition::right: origin = {r.minX() - t.width, r.minY() + r.size.height / 2 - t.height / 2}; break;
    case ArrowPosition::left: origin = {r.minX() + r.size.width, r.minY() + r.size.height / 2 - t.height / 2}; break;
    }
    // Kept inside the superview's size; its origin plays no part.
    if (origin.x < 0) origin.x = 0;
    else if (origin.x + t.width > s.size.width) origin.x = s.size.width - t.width;
    if (origin.y < 0) origin.y = 0;
    else if (origin.y + t.height > s.size.height) origin.y = s.size.height - t.height;
    return CGRect(origin.x, origin.y, t.width, t.height);
}

// Does nothing once the reference view is gone, so the last layout stays. The order matters: the
// side is settled first, then the arrow tip and content that depend on it.
void EasyTipView::arrange(UIView& superview) {
    auto presenting = presentingView();
    if (!presenting) return;
    ArrowPosition p = preferences_.drawing.arrowPosition;
    // Both rectangles must be in the superview's coordinates before they can be compared.
    const CGRect r = presenting->convert(presenting->bounds(), &superview);
    CGRect s = superview.frame();
    // In a scroll view the room is the whole scrollable content, not just the visible part.
    if (const auto* scroll = dynamic_cast<const UIScrollView*>(&superview)) s.size = scroll->contentSize();
    CGRect f = computeFrame(p, r, s);
    if (f.intersects(r)) {
        // The first other side that leaves the reference view uncovered wins. If none does, the
        // preferred side and its frame are kept, overlap included.
        for (ArrowPosition candidate : kAllPositions) {
            if (candidate == p) continue;
            const CGRect other = computeFrame(candidate, r, s);
            if (other.intersects(r)) continue;
            if (p != ArrowPosition::any)
                std::cout << "[EasyTipView - Info] The arrow position you chose <" << easyTipArrowPositionName(p)
                          << "> could not be applied. Instead, position <" << easyTipArrowPositionName(candidate)
                          << "> has been applied! Please specify position <" << "any"
                          << "> if you want EasyTipView to choose a position for you." << std::endl;
            // Stored because getBubbleFrame reads the side from the preferences. It also replaces
            // the caller's choice for good: the next arrange starts from this side.
            preferences_.drawing.arrowPosition = candidate;
            p = candidate;
            f = other;
            break;
        }
    }
    const CGSize t = tipViewSize();
    const auto& bi = preferences_.positioning.bubbleInsets;
    if (p == ArrowPosition::right || p == ArrowPosition::left) {
        // A tip shorter than the reference view has its arrow in the middle; otherwise the arrow
        // is level with the reference view's centre, measured from the tip's top.
        arrowTip_.y = f.size.height < r.size.height ? t.height / 2 : std::fabs(f.minY() - r.minY()) + r.size.height / 2;
        arrowTip_.x = p == ArrowPosition::left ? bi.left : t.width - bi.right;
    } else {
        // The same along the horizontal, and still right after the tip was pushed inward. For a
        // reference view at x = 10, 40 wide, a 143 wide tip moves from -41.5 to 0, and the arrow
        // lands at 10 + 20 = 30, the reference view's centre.
        arrowTip_.x = f.size.width < r.size.width ? t.width / 2 : std::fabs(f.minX() - r.minX()) + r.size.width / 2;
        arrowTip_.y = p == ArrowPosition::bottom ? t.height - bi.bottom : bi.top;
    }
    if (const auto* view = std::get_if<std::shared_ptr<UIView>>(&content_); view && *view) {
        // Valid only now that the final side is stored.
        const CGRect b = getBubbleFrame();
        const auto& ci = preferences_.positioning.contentInsets;
        const CGSize c = contentSize();
        (*view)->setTranslatesAutoresizingMaskIntoConstraints(false);
        (*view)->setFrame(CGRect(b.minX() + ci.left, b.minY() + ci.top, c.width, c.height));
    }
    setFrame(f);
}

// Takes the bubble insets off the tip's size and then the arrow's height off the edge with the
// arrow. With the 143 by 44 tip above and the arrow on top, the bubble is at (1, 6), 141 by 37,
// which leaves exactly 121 by 17 inside content insets of 10.
CGRect EasyTipView::getBubbleFrame() {
    const CGSize t = tipViewSize();
    const auto& bi = preferences_.positioning.bubbleInsets;
    const CGFloat aH = preferences_.drawing.arrowHeight;
    const CGFloat w = t.width - bi.left - bi.right;
    const CGFloat h = t.height - bi.top - bi.bottom;
    switch (preferences_.drawing.arrowPosition) {
    case ArrowPosition::any:
    case ArrowPosition::top: return CGRect(bi.left, bi.top + aH, w, h - aH);
    case ArrowPosition::bottom: return CGRect(bi.left, bi.top, w, h - aH);
    case ArrowPosition::right: return CGRect(bi.left, bi.top, w - aH, h);
    case ArrowPosition::left: return CGRect(bi.left + aH, bi.top, w - aH, h);
    }
    return CGRect(bi.left, bi.top + aH, w, h - aH);
}

void EasyTipView::show(bool animated, const std::shared_ptr<UIView>& forView, const std::shared_ptr<UIView>& superview) {
    if (!superview || !forView) {
        logError("EasyTipView: nothing shown, the tip needs a reference view and a superview to show in");
        return;
    }
    const auto& a = preferences_.animating;
    // Must come before arrange, which returns at once without a reference view.
    presentingView_ = forView;
    // The frame is set before the initial transform goes on, so the layout is not mixed up with
    // the animation's scaling or shifting.
    arrange(*superview);
    setTransform(a.showInitialTransform);
    setAlpha(a.showInitialAlpha);
    auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
    // The tip owns the recognizer and the recognizer owns this closure, so a strong capture would
    // be a cycle.
    std::weak_ptr<EasyTipView> weak = std::static_pointer_cast<EasyTipView>(shared_from_this());
    tap->addTarget([weak](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizer::State::ended) return;
        if (auto tip = weak.lock()) tip->handleTap();
    });
    addGestureRecognizer(tap);
    superview->addSubview(shared_from_this());
    const CGAffineTransform final = a.showFinalTransform;
    // Sets the end state for both paths: the spring animates toward it, and without animation it
    // is applied directly.
    auto finish = [weak, final] {
        if (auto tip = weak.lock()) {
            tip->setTransform(final);
            tip->setAlpha(1);
        }
    };
    if (animated) UIView::animateWithSpring(a.showDuration, 0, a.springDamping, a.springVelocity, finish);
    else finish();
}

void EasyTipView::dismiss(std::function<void()> completion) {
    const auto& a = preferences_.animating;
    // Held by both closures, so the tip outlives its removal from the superview even if nobody
    // else keeps it.
    auto self = std::static_pointer_cast<EasyTipView>(shared_from_this());
    const CGAffineTransform end = a.dismissTransform;
    const CGFloat alpha = a.dismissFinalAlpha;
    UIView::animateWithSpring(a.dismissDuration, 0, a.springDamping, a.springVelocity,
                              [self, end, alpha] {
                                  self->setTransform(end);
                                  self->setAlpha(alpha);
                              },
                              [self, completion = std::move(completion)](bool) {
                                  // The completion and the delegate run while the tip is still in
                                  // its superview, so both can still inspect it there. They run
                                  // whatever flag the animation reports.
                                  if (completion) completion();
                                  if (auto d = self->delegate()) d->tipViewWasDismissed(*self);
                                  self->removeFromSuperview();
                                  // Drops the dismissal's transform, so that a tip shown again is
                                  // arranged without it.
                                  self->setTransform(CGAffineTransform());
                              });
}

void EasyTipView::handleTap() {
    // The delegate may release the last other reference to the tip, and members are still read
    // after that call.
    auto self = shared_from_this();
    if (auto d = delegate()) d->tipViewWasTapped(*this);
    if (preferences_.animating.dismissOnTap) dismiss();
}

void EasyTipView::handleRotation() {
    auto parent = superview();
    // A tip that is not in a superview, or whose reference view is gone, has nothing to be placed
    // against.
    if (!parent || !presentingView()) return;
    std::weak_ptr<EasyTipView> weak = std::static_pointer_cast<EasyTipView>(shared_from_this());
    UIView::animate(0.3, 0, [weak] {
        // Looked up again inside the block, since the tip or its superview may have gone by the
        // time it runs.
        auto tip = weak.lock();
        auto within = tip ? tip->superview() : nullptr;
        if (!within) return;
        tip->arrange(*within);
        // The arrow may have moved or changed sides while the size stayed the same, so a redraw is
        // asked for explicitly.
        tip->setNeedsDisplay();
    });
}

void EasyTipView::setBackgroundColor(std::optional<UIColor> color) {
    // No colour, or clear, goes straight to the base and leaves the bubble's fill as it was.
    if (color && !(*color == UIColor::clear())) {
        preferences_.drawing.backgroundColor = *color;
        UIView::setBackgroundColor(UIColor::clear());
        setNeedsDisplay();
        return;
    }
    UIView::setBackgroundColor(std::move(color));
}

std::string EasyTipView::description() const {
    std::string what;
    if (const auto* text = std::get_if<std::string>(&content_)) {
        what = "text : '" + *text + "'";
    } else {
        const auto& view = std::get<std::shared_ptr<UIView>>(content_);
        const CGRect f = view ? view->frame() : CGRect();
        // std::to_string writes six decimals, so a width of 120 reads 120.000000. A null view is
        // described with a zero frame.
        what = "view : <UIView: frame = (" + std::to_string(f.minX()) + " " + std::to_string(f.minY()) + "; " +
               std::to_string(f.size.width) + " " + std::to_string(f.size.height) + ")>";
    }
    return "<< EasyTipView' with " + what + " >>";
}
