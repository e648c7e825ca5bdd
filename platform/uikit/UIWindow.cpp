/*
 * Draws a window's layer tree into a Cairo image and routes touches, wheel and keys to views.
 * Layers report damage, which is collected until a pass on the main run loop lays out, draws and
 * shows the changed areas through the X11 host, if there is one. A touch is bound to a view and
 * its gesture recognisers when it begins, and `deliver` takes it through its phases, recognisers
 * first, until it ends. Windows also list themselves, so that a responder being destroyed can be
 * dropped as first responder.
 */
#include "platform/uikit/UIWindow.hpp"

#include "platform/uikit/FirstResponderRegistry.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CairoCanvas.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/X11WindowHost.hpp"

#include "platform/foundation/LoopClock.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Areas beyond this count merge into one.
constexpr std::size_t kMaxDamageRects = 16;

// Touch time stamps: seconds on the clock the run loops read, so a virtual clock in
// tests dates touches as it dates timers.
double now() {
    return std::chrono::duration<double>(LoopClock::now().time_since_epoch()).count();
}

} // namespace

// Without a host `present` does nothing; the drawn image can still be read through `snapshot`.
std::shared_ptr<UIWindow> UIWindow::headless(const CGRect& frame) {
    return UIView::create<UIWindow>(frame);
}

// Returns null when the host cannot be opened, and the new window is released.
std::shared_ptr<UIWindow> UIWindow::x11(const CGRect& frame, const X11WindowOptions& options) {
    auto window = UIView::create<UIWindow>(frame);
    auto host = X11WindowHost::open(*window, options);
    if (!host) return nullptr;
    window->host_ = std::move(host);
    return window;
}

void UIWindow::present(const std::vector<CGRect>& imageRects) {
    if (host_) host_->present(imageRects);
}

namespace {

// The windows alive now, whose first responders a destroyed responder may be.
std::vector<UIWindow*>& liveWindows() {
    static std::vector<UIWindow*> windows;
    return windows;
}

} // namespace

// `makeFirstResponder` calls back into the old responder, so this must run while its `UIResponder`
// part still exists, as in a derived class's destructor.
void forgetDestroyedResponder(const UIResponder& responder) {
    for (UIWindow* window : liveWindows())
        if (window->firstResponder() == &responder) window->makeFirstResponder(nullptr);
}

UIWindow::UIWindow() {
    layer().setHost(this);
    liveWindows().push_back(this);
}

UIWindow::~UIWindow() {
    std::erase(liveWindows(), this);
    // The host was opened on this window, so it goes first, while the layer and the surface still
    // exist. The layer is then detached so that it cannot report to a destroyed window.
    host_.reset();
    layer().setHost(nullptr);
    if (surface_) cairo_surface_destroy(surface_);
}

void UIWindow::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // Marks the whole window, so the first pass paints everything.
    layerTreeDamaged(bounds());
}

// Many changes before the next pass share one request; `displayIfNeeded` clears the flag. The weak
// reference lets the window be destroyed while a request is waiting.
void UIWindow::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<UIView> weak = weak_from_this();
    RunLoop::main().perform([weak] {
        if (auto self = weak.lock()) static_cast<UIWindow&>(*self).displayIfNeeded();
    });
}

// Damage outside the bounds is dropped without a pass, and an area already covered adds no entry.
// When a 17th area arrives, the list becomes a single rectangle around all 17, which may redraw
// more but keeps the list short.
void UIWindow::layerTreeDamaged(const CGRect& rect) {
    const CGRect r = rect.intersection(bounds()).integral();
    if (r.isNull() || r.isEmpty()) return;
    for (CGRect& d : damage_)
        if (d.contains(r)) return schedule();
    damage_.push_back(r);
    if (damage_.size() > kMaxDamageRects) {
        CGRect all = CGRect::null();
        for (const CGRect& d : damage_) all = all.unionWith(d);
        damage_.assign(1, all);
    }
    schedule();
}

// Asks for a pass without damage of its own; layout and layer drawing in that pass can still add
// some.
void UIWindow::layerTreeNeedsUpdate() {
    schedule();
}

// A hidden layer is skipped along with its sublayers, so their drawing waits until it is shown.
// The list is copied because drawing may change the tree.
void UIWindow::displayLayers(CALayer& layer) {
    if (layer.isHidden()) return;
    layer.displayIfNeeded();
    const auto subs = layer.sublayers();
    for (const auto& sub : subs) displayLayers(*sub);
}

// With no size set, the image has one pixel per unit of the bounds; setting a zero size returns to
// that.
CGSize UIWindow::pixelSize() const noexcept {
    if (pixelSize_.width > 0 && pixelSize_.height > 0) return pixelSize_;
    return bounds().size;
}

bool UIWindow::setPixelSize(CGSize size) {
    if (!size.isFinite() || size.width < 0 || size.height < 0) {
        platform::uikitError("window: refused an image size that is negative or not finite");
        return false;
    }
    if (size == pixelSize_) return true;
    pixelSize_ = size;
    // Only marks damage; `prepareSurface` replaces the image in the next pass.
    layerTreeDamaged(bounds());
    return true;
}

// Fits the bounds into the image at one scale and centres them. For bounds of 1024 by 768 in an
// image of 1920 by 1080, the scale is min(1.875, 1.40625) = 1.40625, the content is 1440 wide, and
// it is shifted right by (1920 - 1440) / 2 = 240.
CGAffineTransform UIWindow::designTransform() const noexcept {
    const CGSize image = pixelSize();
    const CGFloat w = bounds().width(), h = bounds().height();
    if (w <= 0 || h <= 0 || image == bounds().size) return CGAffineTransform::identity();
    const CGFloat scale = std::min(image.width / w, image.height / h);
    // Written as a negation so that a NaN scale is caught too.
    if (!(scale > 0)) return CGAffineTransform::identity();
    return CGAffineTransform::scale(scale, scale)
        .concatenating(CGAffineTransform::translation((image.width - w * scale) / 2, (image.height - h * scale) / 2));
}

// Undoes `designTransform`: with the numbers there, image point (960, 540) becomes (512, 384).
// Points in the side bars map outside the bounds.
CGPoint UIWindow::windowPoint(CGPoint imagePoint) const noexcept {
    const auto inverse = designTransform().inverted();
    return inverse ? inverse->apply(imagePoint) : imagePoint;
}

// Keeps the surface while its pixel size is unchanged. A size below one pixel is raised to 1, so
// there is a surface to draw on.
void UIWindow::prepareSurface() {
    const int w = std::max(1, static_cast<int>(std::ceil(pixelSize().width)));
    const int h = std::max(1, static_cast<int>(std::ceil(pixelSize().height)));
    if (surface_ && cairo_image_surface_get_width(surface_) == w && cairo_image_surface_get_height(surface_) == h) return;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // A new surface is blank, so earlier partial damage is replaced by the whole window.
    damage_.assign(1, bounds());
}

void UIWindow::displayIfNeeded() {
    platform::uikitRequireMainThread("UIWindow::displayIfNeeded");
    // Cleared first, so that changes made during this pass can request another. Layout, layer
    // drawing and `prepareSurface` can all add damage, so they must come before the list is read.
    scheduled_ = false;
    layoutIfNeeded();
    displayLayers(layer());
    prepareSurface();
    if (damage_.empty()) return;
    // Taken into a local, so damage reported while rendering goes into a fresh list for the next
    // pass.
    const std::vector<CGRect> rects = std::move(damage_);
    damage_.clear();
    const CGAffineTransform design = designTransform();
    std::vector<CGRect> imageRects;
    {
        platform::CairoCanvas canvas(surface_);
        CGContext context(canvas);
        for (const CGRect& r : rects) {
            const CGRect inImage = design.apply(r).integral();
            imageRects.push_back(inImage);
            // Saving and restoring keeps one area's transform and clip from carrying over to the
            // next.
            context.saveGState();
            context.concatenate(design);
            context.clip(r);
            // Old pixels are erased first, or translucent content would build up over its earlier
            // drawing.
            context.clear(r);
            // The root's own placement is not applied: the window's bounds are the image.
            context.concatenate(*layer().transformToSuperlayer().inverted());
            layer().render(context, inImage);
            context.restoreGState();
        }
    }
    // These are in window coordinates, while `imageRects` are in image pixels.
    lastRedrawn_ = rects;
    ++composites_;
    present(imageRects);
    // Drawing may have marked views again (a draw pass that asks for another one).
    if (!damage_.empty()) schedule();
}

std::shared_ptr<const UIImage> UIWindow::snapshot() {
    // Brings the image up to date and makes sure `surface_` exists. The pixels are then copied, so
    // later passes do not alter the snapshot.
    displayIfNeeded();
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface_),
                                                       cairo_image_surface_get_height(surface_));
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return UIImage::fromSurface(copy);
}

// Both sides are asked before anything changes, so a refusal leaves the old responder in place.
// Null just clears it.
bool UIWindow::makeFirstResponder(UIResponder* responder) {
    if (responder == firstResponder_) return true;
    if (firstResponder_ && !firstResponder_->canResignFirstResponder()) return false;
    if (responder && !responder->canBecomeFirstResponder()) return false;
    UIResponder* previous = firstResponder_;
    firstResponder_ = responder;
    if (previous) previous->didResignFirstResponder();
    // `didResignFirstResponder` may itself have chosen another responder; this one is then not
    // told that it became first.
    if (responder && firstResponder_ == responder) responder->didBecomeFirstResponder();
    return true;
}

UITouchSet UIWindow::activeTouches() const {
    UITouchSet all;
    // `at` throws for an unknown id, so `touchOrder_` and `touches_` must hold the same ids. The
    // order is that in which the touches began.
    for (int id : touchOrder_) all.push_back(touches_.at(id));
    return all;
}

// A touch is ignored if its id is in use, if it hits no view, or if its view takes one touch at a
// time and already has one. Later events for an ignored id find no touch and do nothing.
void UIWindow::touchBegan(int identifier, CGPoint location) {
    if (!location.isFinite() || touches_.count(identifier)) return;
    const double t = now();
    auto view = hitTest(location, nullptr);
    if (!view) return;
    if (!view->isMultipleTouchEnabled())
        for (const auto& [id, other] : touches_)
            if (other->view() == view) return;
    auto touch = std::make_shared<UITouch>();
    touch->begin(std::static_pointer_cast<UIWindow>(shared_from_this()), view, location, t, 1);
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers;
    // Recognisers are gathered once, from the touched view up through its superviews; one enabled
    // later does not join this touch.
    for (auto v = view; v; v = v->superview())
        for (const auto& r : v->gestureRecognizers()) {
            auto d = r->delegate();
            if (r->isEnabled() && (!d || d->gestureRecognizerShouldReceive(*r, *touch))) recognizers.push_back(r);
        }
    touch->setGestureRecognizers(std::move(recognizers));
    // Registered before delivery, because `deliver` builds the event from the active touches.
    touches_[identifier] = touch;
    touchOrder_.push_back(identifier);
    deliver(touch, UITouch::Phase::began);
}

std::shared_ptr<UITouch> UIWindow::touchNamed(int identifier) const {
    const auto it = touches_.find(identifier);
    return it == touches_.end() ? nullptr : it->second;
}

void UIWindow::touchMoved(int identifier, CGPoint location) {
    auto touch = touchNamed(identifier);
    if (!touch || !location.isFinite()) return;
    touch->moveTo(location, now());
    deliver(touch, UITouch::Phase::moved);
}

void UIWindow::touchEnded(int identifier, CGPoint location) {
    auto touch = touchNamed(identifier);
    if (!touch) return;
    // A bad location does not stop the end from being delivered; otherwise the touch would stay
    // registered and block its id.
    if (location.isFinite()) touch->moveTo(location, now());
    deliver(touch, UITouch::Phase::ended);
}

void UIWindow::touchCancelled(int identifier) {
    if (auto touch = touchNamed(identifier)) deliver(touch, UITouch::Phase::cancelled);
}

void UIWindow::cancelAllTouches() {
    // Copied because each cancellation erases its id from `touchOrder_`.
    const std::vector<int> order = touchOrder_;
    for (int id : order) touchCancelled(id);
}

void UIWindow::deliver(const std::shared_ptr<UITouch>& touch, UITouch::Phase phase) {
    // A handler may release the last outside reference to the window, which is still used below.
    const auto keep = shared_from_this();
    touch->setPhase(phase);
    // Built before the touch is removed, so an ending touch is still among the event's touches.
    const UIEvent event(activeTouches(), touch->timestamp());
    const UITouchSet set{touch};
    bool takenOver = std::find(takenOver_.begin(), takenOver_.end(), touch.get()) != takenOver_.end();
    for (const auto& weak : touch->gestureRecognizers()) {
        auto r = weak.lock();
        if (!r || !r->isEnabled() || r->state() == UIGestureRecognizer::State::failed) continue;
        switch (phase) {
        case UITouch::Phase::began: r->touchesBegan(set, &event); break;
        case UITouch::Phase::moved:
        case UITouch::Phase::stationary: r->touchesMoved(set, &event); break;
        case UITouch::Phase::ended: r->touchesEnded(set, &event); break;
        case UITouch::Phase::cancelled: r->touchesCancelled(set, &event); break;
        }
    }
    // Checked after the recognisers have run, so one that recognises on this very event already
    // counts.
    bool cancelView = false;
    for (const auto& weak : touch->gestureRecognizers())
        if (auto r = weak.lock(); r && r->hasRecognized() && r->cancelsTouchesInView()) cancelView = true;
    if (auto view = touch->view()) {
        // The view is cancelled once and then hears no more of this touch. If a drag is recognised
        // on a move, the view gets began, then cancelled, and the later end goes to recognisers
        // alone.
        if (!takenOver && cancelView && phase != UITouch::Phase::began) {
            takenOver_.push_back(touch.get());
            takenOver = true;
            view->touchesCancelled(set, &event);
        } else if (!takenOver && !(cancelView && phase == UITouch::Phase::began)) {
            switch (phase) {
            case UITouch::Phase::began: view->touchesBegan(set, &event); break;
            case UITouch::Phase::moved:
            case UITouch::Phase::stationary: view->touchesMoved(set, &event); break;
            case UITouch::Phase::ended: view->touchesEnded(set, &event); break;
            case UITouch::Phase::cancelled: view->touchesCancelled(set, &event); break;
            }
        }
    }
    if (phase != UITouch::Phase::ended && phase != UITouch::Phase::cancelled) return;
    for (auto it = touches_.begin(); it != touches_.end(); ++it)
        if (it->second == touch) {
            // The id is erased from the order first, since it is read from the map entry that the
            // next line destroys.
            touchOrder_.erase(std::find(touchOrder_.begin(), touchOrder_.end(), it->first));
            touches_.erase(it);
            break;
        }
    // These are raw pointers; one left behind could match a later touch allocated at the same
    // address.
    takenOver_.erase(std::remove(takenOver_.begin(), takenOver_.end(), touch.get()), takenOver_.end());
    // A recogniser whose touches are all gone starts over.
    for (const auto& weak : touch->gestureRecognizers()) {
        auto r = weak.lock();
        // A recogniser still holding another finger's touch is left to carry on.
        if (!r || r->numberOfTouches() > 0) continue;
        if (r->state() == UIGestureRecognizer::State::began || r->state() == UIGestureRecognizer::State::changed)
            r->setState(UIGestureRecognizer::State::cancelled);
        r->reset();
    }
}

// Offers the movement to scroll views from the innermost outwards; one whose `scrollBy` returns
// false passes it on to the next.
bool UIWindow::scrollWheel(CGPoint location, CGVector delta) {
    if (!location.isFinite() || !delta.isFinite()) return false;
    const auto keep = shared_from_this();
    for (auto view = hitTest(location, nullptr); view; view = view->superview())
        if (auto* scroll = dynamic_cast<UIScrollView*>(view.get()); scroll && scroll->scrollBy(delta)) return true;
    return false;
}

// Without a first responder the window itself gets the key. The window is kept alive because a key
// handler may release it.
void UIWindow::keyPressed(const UIKey& key, bool down) {
    UIResponder* target = firstResponder_ ? firstResponder_ : this;
    const UIPressSet presses{UIPress{down ? UIPress::Phase::began : UIPress::Phase::ended, key}};
    const auto keep = shared_from_this();
    if (down) target->pressesBegan(presses);
    else target->pressesEnded(presses);
}
