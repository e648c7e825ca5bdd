/*
 * Implements the view tree on top of a parallel tree of layers: geometry is stored in the layer,
 * which calls back through its delegate to draw and lay out. A superview owns its subviews while
 * the link back is weak, and adding, moving or removing a view changes both trees together. A size
 * change runs down through the autoresizing masks at once, whereas subviews that follow
 * constraints are placed in their superview's layout pass, before `layoutSubviews`. Coordinate
 * conversion, hit testing, window lookup and the responder chain all depend on those links.
 */
#include "platform/uikit/UIView.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/FirstResponderRegistry.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <algorithm>

UIView::UIView() : layer_(CALayer::create()) {
    layer_->setDelegate(this);
}

// The layer holds a plain pointer to this view and is shared through `layerPointer`, so it can
// outlive the view; clearing the delegate keeps it from calling a destroyed object. Subviews held
// elsewhere survive as roots of their own.
UIView::~UIView() {
    forgetDestroyedResponder(*this);
    layer_->setDelegate(nullptr);
    for (auto& sub : subviews_) sub->superview_.reset();
}

void UIView::initWithFrame(const CGRect& frame) {
    // A refused frame is not an error here: the result is dropped and the view goes on with the
    // frame it had.
    setFrame(frame);
    layer_->setNeedsDisplay();
}

bool UIView::initWithCoder(const NSCoder& coder) {
    layer_->setNeedsDisplay();
    return coder.applyEach("view", [this](const std::string& key, const NSCoderValue& value) {
        return setArchivedValue(key, value);
    });
}

bool UIView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    using platform::archivedNumber;
    using platform::archivedValue;
    if (key == "frame") {
        const CGRect* r = archivedValue<CGRect>(value);
        // A frame that `setFrame` refuses counts as a failed value, just like one of the wrong
        // type.
        return r && setFrame(*r);
    }
    if (key == "backgroundColor") {
        const UIColor* c = archivedValue<UIColor>(value);
        if (c) setBackgroundColor(*c);
        return c != nullptr;
    }
    bool flag = false;
    double number = 0;
    // The comma runs the setter and then yields true. A known key with a value of the wrong kind
    // fails its test, matches no later key and ends at the final false.
    if (key == "hidden" && archivedNumber(value, flag)) return setHidden(flag), true;
    if (key == "clipsToBounds" && archivedNumber(value, flag)) return setClipsToBounds(flag), true;
    if (key == "opaque" && archivedNumber(value, flag)) return setOpaque(flag), true;
    if (key == "userInteractionEnabled" && archivedNumber(value, flag)) return setUserInteractionEnabled(flag), true;
    if (key == "multipleTouchEnabled" && archivedNumber(value, flag)) return setMultipleTouchEnabled(flag), true;
    if (key == "alpha" && archivedNumber(value, number)) return setAlpha(number), true;
    // The cast drops any fraction, so 3.7 becomes tag 3.
    if (key == "tag" && archivedNumber(value, number)) return setTag(static_cast<int>(number)), true;
    return false;
}

bool UIView::setFrame(const CGRect& frame) {
    // The old size has to be read before the layer changes, because the subviews' shares are
    // worked out from the difference.
    const CGSize old = bounds().size;
    if (!layer_->setFrame(frame)) return false;
    resizeSubviews(old);
    return true;
}

bool UIView::setBounds(const CGRect& bounds) {
    if (!bounds.isFinite() || bounds.size.width < 0 || bounds.size.height < 0) {
        platform::uikitError("view: refused bounds that are inverted or not finite");
        return false;
    }
    const CGSize old = this->bounds().size;
    layer_->setBounds(bounds);
    // Moving only the bounds' origin leaves the size equal, so `resizeSubviews` returns without
    // touching a subview.
    resizeSubviews(old);
    return true;
}

void UIView::resizeSubviews(CGSize oldSize) {
    const CGSize now = bounds().size;
    if (now == oldSize || !autoresizesSubviews_) return;
    for (const auto& sub : subviews_) sub->autoresize(oldSize, now);
}

// Each axis is handled alone, and the new frame goes through `setFrame`, so a changed size carries
// on down to this view's own subviews.
void UIView::autoresize(CGSize oldSuper, CGSize newSuper) {
    const unsigned m = autoresizingMask_;
    if (m == UIViewAutoresizingNone) return;
    CGRect f = frame();
    // Spreads the change of the superview's extent over the flexible parts of one axis.
    auto axis = [](CGFloat& origin, CGFloat& size, CGFloat oldExtent, CGFloat delta, bool flexLow, bool flexSize,
                   bool flexHigh) {
        // The extent splits into low margin, size and high margin. With 10, 60 and 30 in an extent
        // of 100, both margins flexible and a growth of 40, the flexible total is 40: the low
        // margin gains 40 * 10 / 40 = 10, and the high one is left with the other 30.
        const CGFloat low = origin, high = oldExtent - origin - size;
        CGFloat total = (flexLow ? low : 0) + (flexSize ? size : 0) + (flexHigh ? high : 0);
        const int parts = int(flexLow) + int(flexSize) + int(flexHigh);
        if (parts == 0) return;
        auto share = [&](bool flex, CGFloat part) {
            if (!flex) return 0.0;
            // With no flexible length to be proportional to, the change is split evenly, which
            // also avoids dividing by zero: a zero width that alone is flexible takes the whole
            // change.
            return total > 0 ? delta * part / total : delta / parts;
        };
        const CGFloat dLow = share(flexLow, low), dSize = share(flexSize, size);
        origin += dLow;
        size = std::max(0.0, size + dSize);
    };
    axis(f.origin.x, f.size.width, oldSuper.width, newSuper.width - oldSuper.width,
         m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
         m & UIViewAutoresizingFlexibleRightMargin);
    axis(f.origin.y, f.size.height, oldSuper.height, newSuper.height - oldSuper.height,
         m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
         m & UIViewAutoresizingFlexibleBottomMargin);
    setFrame(f);
}

// The nearest colour set on the way up wins, and a root without one gives system blue. Nothing is
// cached, so a change on an ancestor shows at the next call.
std::optional<UIColor> UIView::tintColor() const {
    if (tintColor_) return tintColor_;
    if (auto s = superview()) return s->tintColor();
    return UIColor::systemBlue();
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    insertSubview(std::move(view), subviews_.size());
}

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
    platform::uikitRequireMainThread("UIView::insertSubview");
    // A view placed inside its own subtree would close a loop, and the walks up through
    // `superview` would not end.
    if (!view || view.get() == this || isDescendant(*view)) {
        if (view) platform::uikitError("view: refused to add a view into itself or its own subview");
        return;
    }
    // A move within the same superview only reorders: the hooks are skipped and the first
    // responder is kept.
    const bool sameSuperview = view->superview().get() == this;
    if (sameSuperview) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    } else {
        view->willMoveToSuperview(this);
        view->removeFromSuperview();
    }
    // The index counts positions after the view was taken out. Moving A to 3 in [A, B, C] leaves
    // two entries, so it is clamped to 2 and gives [B, C, A].
    index = std::min(index, subviews_.size());
    // The layer goes before the layer of the subview it now precedes, or last.
    if (index < subviews_.size()) {
        // The position is looked up by layer because the layer may hold sublayers that belong to
        // no subview, so the two lists' indexes can differ.
        const auto& sublayers = layer_->sublayers();
        const auto at = std::find(sublayers.begin(), sublayers.end(), subviews_[index]->layer_);
        layer_->insertSublayer(view->layer_, static_cast<std::size_t>(at - sublayers.begin()));
    } else {
        layer_->addSublayer(view->layer_);
    }
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // The link must be set before the hooks run, since `superview` and `window` read it.
    view->superview_ = weak_from_this();
    if (!view->translatesMask_ && !view->constraints_.empty()) setNeedsLayout();
    if (!sameSuperview) {
        view->didMoveToSuperview();
        didAddSubview(*view);
        if (window()) view->notifyMovedToWindow();
    }
}

// Undoes both tree links, with the hooks around the change: `willRemoveSubview` and
// `willMoveToSuperview` still see the old superview, while `didMoveToSuperview` and the window
// notice come after the link is gone. Without a superview it does nothing.
void UIView::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    // The superview's list may hold the last reference, so this one keeps the view alive until the
    // hooks have run.
    auto keep = shared_from_this();
    parent->willRemoveSubview(*this);
    // Recorded now because `window` climbs the superview links and finds nothing once they are
    // cut.
    const bool hadWindow = window() != nullptr;
    if (auto w = window()) {
        // The first responder, or the view of a controller that is, leaving with this view resigns.
        UIResponder* first = w->firstResponder();
        const UIView* firstView = dynamic_cast<UIView*>(first);
        if (auto* controller = dynamic_cast<UIViewController*>(first); controller && controller->isViewLoaded())
            firstView = controller->view().get();
        // `isDescendant` needs the links intact, so the responder resigns before the view is
        // detached.
        if (firstView && (firstView == this || firstView->isDescendant(*this))) w->makeFirstResponder(nullptr);
    }
    willMoveToSuperview(nullptr);
    layer_->removeFromSuperlayer();
    auto& siblings = parent->subviews_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
    superview_.reset();
    didMoveToSuperview();
    if (hadWindow) notifyMovedToWindow();
}

void UIView::notifyMovedToWindow() {
    didMoveToWindow();
    // Works on a copy, since a `didMoveToWindow` override may add or remove subviews while the
    // loop runs. A view is told before its subviews.
    const auto subs = subviews_;
    for (const auto& sub : subs) sub->notifyMovedToWindow();
}

void UIView::bringSubviewToFront(const UIView& view) {
    // `insertSubview` edits the list being walked, so the loop must return straight after it. The
    // pointer is passed by value, which keeps the view alive while it is out of the list.
    for (const auto& sub : subviews_)
        if (sub.get() == &view) return insertSubview(sub, subviews_.size());
}

void UIView::sendSubviewToBack(const UIView& view) {
    for (const auto& sub : subviews_)
        if (sub.get() == &view) return insertSubview(sub, 0);
}

// A view counts as its own descendant, because the walk starts at the view itself. It must be
// owned by a shared pointer.
bool UIView::isDescendant(const UIView& of) const noexcept {
    for (auto v = const_cast<UIView*>(this)->shared_from_this(); v; v = v->superview())
        if (v.get() == &of) return true;
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
    // Tags start at 0, so a search for 0 stops at this view unless it was given another tag.
    if (tag_ == tag) return shared_from_this();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const {
    std::shared_ptr<UIView> v = const_cast<UIView*>(this)->shared_from_this();
    while (auto s = v->superview()) v = s;
    // Only the root can be the window, and this check is what makes the static cast below valid.
    if (!v->asWindow()) return nullptr;
    return std::static_pointer_cast<UIWindow>(v);
}

void UIView::setNeedsDisplay() {
    layer_->setNeedsDisplay();
}

void UIView::setNeedsDisplayInRect(const CGRect& rect) {
    layer_->setNeedsDisplayInRect(rect);
}

void UIView::draw(const CGRect&) {}

void UIView::drawLayer(CALayer& layer, CGContext&) {
    // Areas marked before the bounds shrank are cut to the bounds the view now has.
    const CGRect dirty = layer.dirtyRect().intersection(bounds());
    // If the marked area no longer overlaps the bounds, the whole bounds are drawn instead of an
    // empty rectangle.
    draw(dirty.isNull() ? bounds() : dirty);
}

void UIView::layoutSublayersOfLayer(CALayer&) {
    if (controller_) controller_->viewWillLayoutSubviews();
    // Constraints come first, so a `layoutSubviews` override sees the constrained frames and has
    // the last word on them. The controller's calls enclose both steps.
    applySubviewConstraints();
    layoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
}

void UIView::setContentMode(UIViewContentMode mode) {
    contentMode_ = mode;
    layer_->setNeedsDisplayOnBoundsChange(mode == UIViewContentMode::redraw);
    setNeedsDisplay();
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool value) {
    if (value == translatesMask_) return;
    translatesMask_ = value;
    // The superview applies this view's constraints, so it is the one that needs layout. Without a
    // superview, `insertSubview` makes the request later.
    if (auto parent = superview()) parent->setNeedsLayout();
}

void UIView::addConstraint(std::shared_ptr<NSLayoutConstraint> constraint) {
    // Adding the same constraint twice keeps one entry, and null is ignored.
    if (constraint && std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
        constraints_.push_back(std::move(constraint));
}

void UIView::removeConstraint(const NSLayoutConstraint& constraint) {
    std::erase_if(constraints_, [&](const auto& c) { return c.get() == &constraint; });
}

namespace {

// The equal constraint of highest priority on `attribute`, or null.
const NSLayoutConstraint* strongestEqual(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints,
                                         NSLayoutAttribute attribute) {
    // Anchored constraints are left out because their value depends on another view. The strict
    // comparison lets the earliest added win when priorities are equal.
    const NSLayoutConstraint* best = nullptr;
    for (const auto& c : constraints)
        if (!c->isAnchored() && c->firstAttribute() == attribute && c->relation() == NSLayoutRelation::equal &&
            (!best || c->priority() > best->priority()))
            best = c.get();
    return best;
}

} // namespace

std::optional<CGFloat> UIView::constrainedLength(NSLayoutAttribute attribute) const {
    const NSLayoutConstraint* best = strongestEqual(constraints_, attribute);
    if (!best) return std::nullopt;
    return best->constant();
}

CGFloat UIView::constrainedLength(NSLayoutAttribute attribute, CGFloat length) const {
    // Bounds weaker than the chosen equal constraint are ignored. With an equal of 100 at priority
    // 750, a minimum of 120 at 1000 gives 120, but the same minimum at 500 leaves 100. Without an
    // equal constraint the floor stays 0 and the bounds act on the proposed length.
    float floor = 0;
    if (const NSLayoutConstraint* best = strongestEqual(constraints_, attribute)) {
        length = best->constant();
        floor = best->priority();
    }
    // Bounds apply in the order they were added, so if a minimum of 120 is followed by a maximum
    // of 100, the result is 100.
    for (const auto& c : constraints_) {
        if (c->isAnchored() || c->firstAttribute() != attribute || c->priority() < floor) continue;
        if (c->relation() == NSLayoutRelation::greaterThanOrEqual) length = std::max(length, c->constant());
        if (c->relation() == NSLayoutRelation::lessThanOrEqual) length = std::min(length, c->constant());
    }
    return length;
}

namespace {

// The value of `attribute` of a rectangle.
CGFloat attributeOf(const CGRect& r, NSLayoutAttribute attribute) {
    // Leading and trailing are taken as left and right whatever the writing direction.
    switch (attribute) {
    case NSLayoutAttribute::left:
    case NSLayoutAttribute::leading: return r.minX();
    case NSLayoutAttribute::right:
    case NSLayoutAttribute::trailing: return r.maxX();
    case NSLayoutAttribute::top: return r.minY();
    case NSLayoutAttribute::bottom: return r.maxY();
    case NSLayoutAttribute::width: return r.size.width;
    case NSLayoutAttribute::height: return r.size.height;
    case NSLayoutAttribute::centerX: return r.midX();
    case NSLayoutAttribute::centerY: return r.midY();
    }
    return 0;
}

// Places one axis from what its constraints fix: leading edge, trailing edge, centre.
void placeAxis(CGFloat& origin, CGFloat& length, const std::optional<CGFloat>& low, const std::optional<CGFloat>& high,
               const std::optional<CGFloat>& centre) {
    // Two edges fix the length as well, so 20 and 100 give a length of 80, and crossed edges give
    // 0. One edge keeps the length: a high edge of 100 with length 30 puts the origin at 70. The
    // centre counts only when neither edge is set, and with nothing set the origin stays.
    if (low && high) {
        origin = *low;
        length = std::max(0.0, *high - *low);
    } else if (low) {
        origin = *low;
    } else if (high) {
        origin = *high - length;
    } else if (centre) {
        origin = *centre - length / 2;
    }
}

} // namespace

// The size is settled in steps, each overriding the one before: current frame, intrinsic size, the
// subview's own size constraints, then anchored dimensions.
CGRect UIView::anchoredFrame(const UIView& sub) const {
    CGRect f = sub.frame();
    const CGSize intrinsic = sub.intrinsicContentSize();
    if (intrinsic.width >= 0) f.size.width = intrinsic.width;
    if (intrinsic.height >= 0) f.size.height = intrinsic.height;
    f.size = sub.constrainedSize(f.size);
    std::optional<CGFloat> left, right, top, bottom, centreX, centreY;
    for (const auto& c : sub.constraints_) {
        if (!c->isAnchored()) continue;
        auto second = c->secondItem();
        if (!second) continue;
        // The other view's rectangle is brought into this view's coordinates, the space in which
        // the subview's frame is expressed.
        const CGRect other = second.get() == this ? bounds() : second->convert(second->bounds(), this);
        // Half of a 200 wide view plus 10 gives 200 * 0.5 + 10 = 110. A later constraint on the
        // same attribute replaces the earlier value.
        const CGFloat value = attributeOf(other, c->secondAttribute()) * c->multiplier() + c->constant();
        switch (c->firstAttribute()) {
        case NSLayoutAttribute::width: f.size.width = std::max(0.0, value); break;
        case NSLayoutAttribute::height: f.size.height = std::max(0.0, value); break;
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::leading: left = value; break;
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::trailing: right = value; break;
        case NSLayoutAttribute::top: top = value; break;
        case NSLayoutAttribute::bottom: bottom = value; break;
        case NSLayoutAttribute::centerX: centreX = value; break;
        case NSLayoutAttribute::centerY: centreY = value; break;
        }
    }
    // Placement waits until the loop is over, because a trailing edge or centre needs the final
    // length, whatever order the constraints came in.
    placeAxis(f.origin.x, f.size.width, left, right, centreX);
    placeAxis(f.origin.y, f.size.height, top, bottom, centreY);
    return f;
}

void UIView::applySubviewConstraints() {
    // Subviews are handled in list order, so one anchored to an earlier sibling uses the frame
    // that sibling was just given in this pass.
    for (const auto& sub : subviews_) {
        if (sub->translatesMask_ || sub->constraints_.empty()) continue;
        const bool anchored = std::any_of(sub->constraints_.begin(), sub->constraints_.end(),
                                          [](const auto& c) { return c->isAnchored(); });
        if (anchored) {
            const CGRect f = anchoredFrame(*sub);
            if (f != sub->frame()) sub->setFrame(f);
            continue;
        }
        const CGRect f = sub->frame();
        const CGSize size = sub->constrainedSize(f.size);
        if (size != f.size) sub->setFrame(CGRect(f.origin, size));
    }
}

// The base answers with the present size, so `sizeToFit` changes nothing unless a subclass
// overrides this.
CGSize UIView::sizeThatFits(CGSize) const {
    return bounds().size;
}

void UIView::sizeToFit() {
    const CGSize s = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = s;
    setFrame(f);
}

CGPoint UIView::convert(CGPoint point, const UIView* to) const {
    return layer_->convertPoint(point, to ? to->layer_.get() : nullptr);
}

// The unnamed flag has no effect and only tells this overload, which converts from another view,
// apart from the one that converts to it. A null `from` means window coordinates.
CGPoint UIView::convert(CGPoint point, const UIView* from, bool) const {
    if (from) return from->convert(point, this);
    return convertFromWindow(point);
}

CGRect UIView::convert(const CGRect& rect, const UIView* to) const {
    return layer_->convertRect(rect, to ? to->layer_.get() : nullptr);
}

CGPoint UIView::convertFromWindow(CGPoint point) const {
    const auto inverse = layer_->transformToAncestor(nullptr).inverted();
    // A transform without an inverse, such as a scale of zero, returns the point unchanged.
    return inverse ? inverse->apply(point) : point;
}

bool UIView::pointInside(CGPoint point, const UIEvent*) const {
    return bounds().contains(point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, const UIEvent* event) {
    // The test on this view comes first, so a subview reaching outside these bounds gets no
    // touches there unless `pointInside` is overridden.
    if (isHidden() || !userInteraction_ || alpha() < 0.01 || !pointInside(point, event)) return nullptr;
    // Later subviews lie in front, hence the reverse walk. The point is mapped into each subview's
    // space, and one whose transform has no inverse is skipped.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        const auto toSub = sub->layer_->transformToSuperlayer().inverted();
        if (!toSub) continue;
        if (auto hit = sub->hitTest(toSub->apply(point), event)) return hit;
    }
    return shared_from_this();
}

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
    if (!recognizer) return;
    // A recogniser belongs to one view at a time. Removal must precede `setView(this)`, because it
    // sets the recogniser's view to null.
    if (UIView* old = recognizer->view()) old->removeGestureRecognizer(*recognizer);
    recognizer->setView(this);
    recognizers_.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer& recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == &recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->setView(nullptr);
    // The view is cleared before this erase, which may release the last reference to the
    // recogniser.
    recognizers_.erase(it);
}

UIResponder* UIView::nextResponder() const {
    if (controller_) return static_cast<UIResponder*>(controller_);
    // The pointer returned does not keep the superview alive.
    return superview().get();
}

UIWindow* UIView::responderWindow() const {
    return window().get();
}
