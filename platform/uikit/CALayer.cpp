/*
 * Keeps a tree of layers, records what each one draws and paints the tree into a context, with the
 * opacity, position and transform of running animations put in place of the model values. Setters
 * check their value and go through `change`, which reports the layer's area before and after the
 * assignment so that the host repaints both. Marks for display and layout go up to the host of the
 * root layer, while `display` and `layoutIfNeeded` do the marked work. Children are owned by their
 * parent and point back to it with a raw pointer, so each change of the tree must keep the two in
 * step.
 */
#include "platform/uikit/CALayer.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <cmath>

// Sublayers may be held elsewhere and outlive this layer, so their raw back pointers are cleared.
// The animations are moved out first, so a completion that runs here finds the list already empty.
CALayer::~CALayer() {
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
    auto running = std::move(animations_);
    for (auto& r : running) r.animation->complete(false);
}

// Opacity is widened to double because the animation value holds numbers as double;
// `presentationOpacity` looks for that same kind.
std::optional<CAAnimationValue> CALayer::modelValue(const std::string& keyPath) const {
    if (keyPath == "opacity") return static_cast<double>(opacity_);
    if (keyPath == "position") return position_;
    if (keyPath == "transform") return transform_;
    return std::nullopt;
}

std::optional<CAAnimationValue> CALayer::presented(const std::string& keyPath) const {
    if (animations_.empty()) return std::nullopt;
    const auto now = LoopClock::now();
    // Searched from the last added, so a newer animation of the same property wins. One still in
    // its delay gives no value, and the search goes on to an older one before falling back to the
    // model.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it)
        if (it->animation->keyPath() == keyPath)
            if (auto value = it->animation->valueAt(now)) return value;
    return std::nullopt;
}

float CALayer::presentationOpacity() const {
    const auto value = presented("opacity");
    const double* number = value ? std::get_if<double>(&*value) : nullptr;
    // A spring may overshoot its end, so the shown opacity is clamped: 1.08 shows as 1. A value of
    // another kind than a number is ignored in favour of the model.
    return number ? static_cast<float>(std::clamp(*number, 0.0, 1.0)) : opacity_;
}

CGPoint CALayer::presentationPosition() const {
    const auto value = presented("position");
    const CGPoint* point = value ? std::get_if<CGPoint>(&*value) : nullptr;
    return point ? *point : position_;
}

CGAffineTransform CALayer::presentationTransform() const {
    const auto value = presented("transform");
    const CGAffineTransform* t = value ? std::get_if<CGAffineTransform>(&*value) : nullptr;
    return t && t->isFinite() ? *t : transform_;
}

// Builds the same chain as `transformToSuperlayer`, with the shown position and transform in place
// of the model's. The bounds and anchor point can't be animated, so they come from the model.
CGAffineTransform CALayer::presentationTransformToSuperlayer() const {
    if (animations_.empty()) return transformToSuperlayer();
    const CGFloat ox = bounds_.origin.x + anchorPoint_.x * bounds_.size.width;
    const CGFloat oy = bounds_.origin.y + anchorPoint_.y * bounds_.size.height;
    const CGPoint at = presentationPosition();
    return CGAffineTransform::translation(-ox, -oy)
        .concatenating(presentationTransform())
        .concatenating(CGAffineTransform::translation(at.x, at.y));
}

void CALayer::addAnimation(const std::shared_ptr<CABasicAnimation>& animation, std::optional<std::string> key) {
    platform::uikitRequireMainThread("CALayer::addAnimation");
    if (!animation) return;
    const auto model = modelValue(animation->keyPath());
    if (!model) {
        platform::uikitError("layer: no animation for the key path " + animation->keyPath());
        return;
    }
    // The replaced animation completes here, before the new one is in the list, so its completion
    // sees neither of the two.
    if (key) removeAnimation(*key);
    // The layer runs its own copy, so setting values on the caller's object later doesn't disturb
    // the run. An end left unset takes the model value: with opacity 1, a from value of 0 and no
    // to value, it fades from 0 to 1.
    auto copy = std::make_shared<CABasicAnimation>(*animation);
    copy->start(LoopClock::now(), animation->fromValue().value_or(*model), animation->toValue().value_or(*model));
    animations_.push_back({std::move(key), std::move(copy)});
    damagePresented();
    // `shared_from_this` needs a layer owned by a shared pointer and throws for one that isn't, so
    // layers with animations can't live on the stack.
    platform::trackLayerAnimations(shared_from_this());
}

std::vector<std::shared_ptr<const CABasicAnimation>> CALayer::animations() const {
    std::vector<std::shared_ptr<const CABasicAnimation>> list;
    for (const auto& r : animations_) list.push_back(r.animation);
    return list;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : animations_)
        if (r.key) keys.push_back(*r.key);
    return keys;
}

std::shared_ptr<const CABasicAnimation> CALayer::animationForKey(const std::string& key) const {
    for (const auto& r : animations_)
        if (r.key == key) return r.animation;
    return nullptr;
}

void CALayer::removeAnimation(const std::string& key) {
    std::vector<RunningAnimation> removed;
    std::erase_if(animations_, [&](RunningAnimation& r) {
        if (r.key != key) return false;
        removed.push_back(std::move(r));
        return true;
    });
    if (!removed.empty()) damagePresented();
    // Completions run after the list is settled and the area reported, from a separate vector, so
    // a callback may add or remove animations without upsetting this loop.
    for (auto& r : removed) r.animation->complete(false);
}

void CALayer::removeAllAnimations() {
    auto removed = std::move(animations_);
    animations_.clear();
    if (!removed.empty()) damagePresented();
    for (auto& r : removed) r.animation->complete(false);
}

bool CALayer::advanceAnimations(LoopClock::time_point now) {
    if (animations_.empty()) return false;
    std::vector<RunningAnimation> ended;
    std::erase_if(animations_, [&](RunningAnimation& r) {
        if (!r.animation->hasEnded(now)) return false;
        ended.push_back(std::move(r));
        return true;
    });
    // Reported after the ended animations are gone, so the area shown now already follows the
    // model where nothing else animates that property.
    damagePresented();
    for (auto& r : ended) r.animation->complete(true);
    // Read after the completions, so an animation that a completion adds keeps the answer true.
    return !animations_.empty();
}

// The root's own placement is left out, as in `transformToAncestor`. A blur radius of 3 grows the
// shadow by 3 * 3 + 1 = 10 on each side: bounds of 100 by 100 at the origin with the offset (0,
// -3) give (-10, -13, 120, 120), and the last inset adds 1 more all round.
CGRect CALayer::presentedArea() const {
    CGAffineTransform toRoot = presentationTransformToSuperlayer();
    if (superlayer_) toRoot = toRoot.concatenating(superlayer_->transformToAncestor(nullptr));
    else toRoot = CGAffineTransform();
    CGRect area = bounds_;
    if (shadowOpacity_ > 0) {
        const CGFloat grow = 3 * std::fabs(shadowRadius_) + 1;
        area = area.unionWith(bounds_.offsetBy(shadowOffset_.width, shadowOffset_.height).insetBy(-grow, -grow));
    }
    return toRoot.apply(area.insetBy(-1, -1));
}

void CALayer::damagePresented() {
    CALayerHost* h = host();
    if (!h) return;
    const CGRect now = presentedArea();
    // The area shown before must be reported too, or a moving layer would leave its old image
    // behind. It is forgotten once no animation is left, because plain model changes report their
    // old area through `willChange`.
    if (!lastPresentedArea_.isNull()) h->layerTreeDamaged(lastPresentedArea_);
    h->layerTreeDamaged(now);
    lastPresentedArea_ = animations_.empty() ? CGRect::null() : now;
    damage();
}

// Runs while the field still holds its old value, so the action can read that value from the layer
// and the damage covers the area about to be left.
void CALayer::willChange(const std::string& key) {
    if (auto action = actionForKey(key)) action->runActionForKey(key, *this);
    damage();
}

void CALayer::didChange() {
    damage();
}

std::shared_ptr<CAAction> CALayer::actionForKey(const std::string& key) {
    return delegate_ ? delegate_->actionForLayer(*this, key) : nullptr;
}

// Only the host of the topmost layer counts; one set on a layer that has a superlayer is not
// consulted.
CALayerHost* CALayer::host() const noexcept {
    const CALayer* layer = this;
    while (layer->superlayer_) layer = layer->superlayer_;
    return layer->host_;
}

void CALayer::damage() {
    CALayerHost* h = host();
    if (!h) return;
    // The area the layer paints: its bounds, its border and its shadow.
    CGRect area = bounds_;
    if (shadowOpacity_ > 0) {
        const CGFloat grow = 3 * std::fabs(shadowRadius_) + 1;
        area = area.unionWith(bounds_.offsetBy(shadowOffset_.width, shadowOffset_.height).insetBy(-grow, -grow));
    }
    h->layerTreeDamaged(transformToAncestor(nullptr).apply(area.insetBy(-1, -1)));
}

void CALayer::markNeedsUpdate() {
    if (CALayerHost* h = host()) h->layerTreeNeedsUpdate();
}

void CALayer::setBounds(const CGRect& bounds) {
    if (!bounds.isFinite() || bounds.size.width < 0 || bounds.size.height < 0) {
        platform::uikitError("layer: refused non-finite or negative bounds");
        return;
    }
    if (bounds == bounds_) return;
    // Compared before `change` overwrites the old bounds. Moving only the origin repaints the
    // layer but asks for neither layout nor a new recording.
    const bool resized = bounds.size != bounds_.size;
    change("bounds", bounds_, bounds);
    if (resized) {
        setNeedsLayout();
        if (needsDisplayOnBoundsChange_) setNeedsDisplay();
    }
}

void CALayer::setPosition(CGPoint position) {
    if (!position.isFinite()) {
        platform::uikitError("layer: refused a non-finite position");
        return;
    }
    if (position == position_) return;
    change("position", position_, position);
}

// The position stays, so the layer moves on screen. With bounds of 100 by 40, no transform and
// position (50, 20), going from the anchor (0.5, 0.5) to (0, 0) moves the frame's origin from (0,
// 0) to (50, 20).
void CALayer::setAnchorPoint(CGPoint anchorPoint) {
    if (!anchorPoint.isFinite() || anchorPoint == anchorPoint_) return;
    change("anchorPoint", anchorPoint_, anchorPoint);
}

void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    if (!transform.isFinite()) {
        platform::uikitError("layer: refused a non-finite transform");
        return;
    }
    if (transform == transform_) return;
    change("transform", transform_, transform);
}

CGRect CALayer::frame() const noexcept {
    return transformToSuperlayer().apply(bounds_);
}

bool CALayer::setFrame(const CGRect& newFrame) {
    const CGRect& frame = newFrame;
    if (!frame.isFinite() || frame.size.width < 0 || frame.size.height < 0) {
        platform::uikitError("layer: refused a frame that is inverted or not finite");
        return false;
    }
    if (!transform_.isIdentity()) {
        // Under a transform the frame only moves the layer, as the platform's does.
        const CGRect current = transformToSuperlayer().apply(bounds_);
        // Shifts the position by the distance between the two midpoints; the size of the new frame
        // has no effect on the bounds.
        setPosition({position_.x + frame.midX() - current.midX(), position_.y + frame.midY() - current.midY()});
        return true;
    }
    setBounds(CGRect(bounds_.origin, frame.size));
    // The position is where the anchor point falls in the frame: for (10, 20, 100, 40) and the
    // anchor (0.5, 0.5) it is (60, 40).
    setPosition({frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height});
    return true;
}

void CALayer::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    change("hidden", hidden_, hidden);
}

void CALayer::setOpacity(float opacity) {
    if (!std::isfinite(opacity)) return;
    // Clamped before the comparison, so setting 1.5 on a layer already at 1 counts as no change
    // and asks for no action.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == opacity_) return;
    change("opacity", opacity_, opacity);
}

// There is no test for an equal value here, so setting the same colour again still asks for an
// action and repaints.
void CALayer::setBackgroundColor(std::optional<UIColor> color) {
    change("backgroundColor", background_, std::move(color));
}

void CALayer::setCornerRadius(CGFloat radius) {
    if (!std::isfinite(radius)) return;
    change("cornerRadius", cornerRadius_, std::max(0.0, radius));
}

void CALayer::setMaskedCorners(unsigned corners) {
    change("maskedCorners", maskedCorners_, corners & UIRectCornerAllCorners);
}

void CALayer::setBorderWidth(CGFloat width) {
    if (!std::isfinite(width)) return;
    change("borderWidth", borderWidth_, std::max(0.0, width));
}

void CALayer::setBorderColor(std::optional<UIColor> color) {
    change("borderColor", borderColor_, std::move(color));
}

void CALayer::setMasksToBounds(bool masks) {
    change("masksToBounds", masksToBounds_, masks);
}

void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    change("mask", mask_, std::move(mask));
}

void CALayer::setShadowColor(std::optional<UIColor> color) {
    change("shadowColor", shadowColor_, std::move(color));
}

void CALayer::setShadowOpacity(float opacity) {
    if (!std::isfinite(opacity)) return;
    change("shadowOpacity", shadowOpacity_, std::clamp(opacity, 0.0f, 1.0f));
}

void CALayer::setShadowOffset(CGSize offset) {
    if (!offset.isFinite()) return;
    change("shadowOffset", shadowOffset_, offset);
}

void CALayer::setShadowRadius(CGFloat radius) {
    if (!std::isfinite(radius)) return;
    change("shadowRadius", shadowRadius_, std::max(0.0, radius));
}

void CALayer::addSublayer(std::shared_ptr<CALayer> layer) {
    insertSublayer(std::move(layer), sublayers_.size());
}

void CALayer::insertSublayer(std::shared_ptr<CALayer> layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    // An ancestor placed under its own descendant would close a loop, and the walks up to the root
    // would never end.
    for (const CALayer* a = this; a; a = a->superlayer_)
        if (a == layer.get()) {
            platform::uikitError("layer: refused to add an ancestor as a sublayer");
            return;
        }
    auto keep = layer;
    layer->removeFromSuperlayer();
    // Clamped after the removal because the layer may already be a child here. Adding the first of
    // three children again asks for index 3, but two remain, so it goes in at 2, the end.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->superlayer_ = this;
    layer->damage();
    // A layer marked while outside a hosted tree had no host to tell, and a second mark returns
    // early, so the request is passed on now.
    if (layer->needsDisplay_ || layer->needsLayout_) layer->markNeedsUpdate();
}

void CALayer::removeFromSuperlayer() {
    if (!superlayer_) return;
    // Must come before the detaching: the host and the root coordinates are both reached through
    // `superlayer_`.
    damage();
    auto& siblings = superlayer_->sublayers_;
    // The parent's list may hold the last reference, and the erase would then destroy this layer
    // before `superlayer_` is cleared.
    auto keep = shared_from_this();
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& l) { return l.get() == this; }),
                   siblings.end());
    superlayer_ = nullptr;
}

void CALayer::setNeedsDisplay() {
    setNeedsDisplayInRect(bounds_);
}

void CALayer::setNeedsDisplayInRect(const CGRect& rect) {
    platform::uikitRequireMainThread("CALayer::setNeedsDisplay");
    // A null rectangle passes: it adds no area but still marks the layer for display.
    if (!rect.isFinite() && !rect.isNull()) return;
    dirtyRect_ = dirtyRect_.unionWith(rect.intersection(bounds_));
    // The host was told when the mark was first set, so later calls only widen the dirty area.
    if (needsDisplay_) return;
    needsDisplay_ = true;
    markNeedsUpdate();
}

void CALayer::display() {
    CGRecordingCanvas canvas;
    {
        CGContext context(canvas);
        UIGraphicsContextScope current(context);
        drawInContext(context);
    }
    // The whole content is recorded anew, whatever the dirty area was. The mark is cleared after
    // the drawing, so one set during `drawInContext` is cleared along with it.
    needsDisplay_ = false;
    dirtyRect_ = CGRect::null();
    contents_ = canvas.takeDisplayList();
    damage();
}

void CALayer::displayIfNeeded() {
    if (needsDisplay_) display();
}

void CALayer::drawInContext(CGContext& context) {
    if (delegate_) delegate_->drawLayer(*this, context);
}

void CALayer::setNeedsLayout() {
    if (needsLayout_) return;
    needsLayout_ = true;
    markNeedsUpdate();
}

void CALayer::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the layout runs, so a `setNeedsLayout` made from inside it marks the
        // layer again and reaches the host.
        needsLayout_ = false;
        layoutSublayers();
    }
    // Taken after this layer's own layout, so children it added are visited too. The copy keeps
    // the loop and the children alive if a child's layout changes the list.
    const auto subs = sublayers_;
    for (const auto& sub : subs) sub->layoutIfNeeded();
}

void CALayer::layoutSublayers() {
    if (delegate_) delegate_->layoutSublayersOfLayer(*this);
}

CGAffineTransform CALayer::transformToSuperlayer() const noexcept {
    const CGFloat ox = bounds_.origin.x + anchorPoint_.x * bounds_.size.width;
    const CGFloat oy = bounds_.origin.y + anchorPoint_.y * bounds_.size.height;
    // The steps apply from left to right: the anchor point goes to the origin, the transform turns
    // or scales about it, then it lands on the position. With bounds of 100 by 40, a centred
    // anchor, no transform and position (60, 40), the corner (0, 0) goes to (-50, -20) and then
    // (10, 20).
    return CGAffineTransform::translation(-ox, -oy)
        .concatenating(transform_)
        .concatenating(CGAffineTransform::translation(position_.x, position_.y));
}

// An ancestor that isn't above this layer is never met, so the walk ends at the root as it does
// for null.
CGAffineTransform CALayer::transformToAncestor(const CALayer* ancestor) const noexcept {
    CGAffineTransform t;
    // The root's own placement is not part of root coordinates.
    for (const CALayer* l = this; l != ancestor && l->superlayer_; l = l->superlayer_)
        t = t.concatenating(l->transformToSuperlayer());
    return t;
}

// Goes through root coordinates, so both layers must be in one tree for the result to mean
// anything. When the target's transform can't be inverted, the root coordinates are returned.
CGPoint CALayer::convertPoint(CGPoint point, const CALayer* to) const {
    const CGPoint root = transformToAncestor(nullptr).apply(point);
    if (!to) return root;
    const auto inverse = to->transformToAncestor(nullptr).inverted();
    return inverse ? inverse->apply(root) : root;
}

CGRect CALayer::convertRect(const CGRect& rect, const CALayer* to) const {
    const CGRect root = transformToAncestor(nullptr).apply(rect);
    if (!to) return root;
    const auto inverse = to->transformToAncestor(nullptr).inverted();
    return inverse ? inverse->apply(root) : root;
}

CGPath CALayer::bodyPath() const {
    CGPath path;
    path.addRoundedRect(bounds_, maskedCorners_, CGSize{cornerRadius_, cornerRadius_});
    return path;
}

void CALayer::renderContents(CGContext& context) const {
    // A clear step erases the layer's own drawing only, as a backing store of its own
    // would, never what lies beneath the layer: such contents are drawn in a group.
    if (contents_.isEmpty()) return;
    // The layer's own drawing lies within its bounds, as a backing store of the bounds'
    // size holds it; its sublayers are clipped only when it masks to its bounds.
    context.saveGState();
    context.clip(bounds_);
    const bool clears = !contents_.itemsOfKind(CGDisplayItem::Kind::clear).empty();
    if (clears) context.canvas().beginTransparencyLayer(1);
    contents_.replay(context.canvas(), context.ctm());
    if (clears) context.canvas().endTransparencyLayer();
    context.restoreGState();
}

void CALayer::render(CGContext& context, const CGRect& visibleRect) const {
    const float opacity = presentationOpacity();
    if (hidden_ || opacity <= 0) return;
    // A layer scaled to nothing (an animation starting from scale 0) shows nothing.
    const CGAffineTransform placed = presentationTransformToSuperlayer();
    if (placed.a * placed.d - placed.b * placed.c == 0) return;
    // A layer that moves is redrawn next also where it is drawn now: the window may show it
    // at a place no damage named (its animation began before its tree was in a window).
    if (!animations_.empty() && host()) lastPresentedArea_ = lastPresentedArea_.unionWith(presentedArea());
    context.saveGState();
    context.concatenate(placed);
    // Sublayers may paint outside the bounds unless the layer masks to them, and a shadow reaches
    // outside as well, so only a layer without such overflow can be skipped by its bounds and
    // border.
    const bool cullable = masksToBounds_ || sublayers_.empty();
    if (cullable && !visibleRect.isNull() && shadowOpacity_ <= 0) {
        const CGRect onDevice = context.ctm().apply(bounds_.insetBy(-borderWidth_ - 1, -borderWidth_ - 1));
        if (!onDevice.intersects(visibleRect)) {
            context.restoreGState();
            return;
        }
    }
    // Fading each part by itself would let the background show through the content, so the whole
    // layer is drawn as one group and faded once. A mask needs the group too, to cut this layer
    // alone.
    const bool group = opacity < 1 || mask_;
    if (group) context.beginTransparencyLayer(opacity);
    const CGPath body = bodyPath();
    if (shadowOpacity_ > 0 && shadowColor_) {
        // The shadow goes straight to the canvas, in device space, so the path, offset and blur
        // are converted here. At a plain scale of 2 the offset (0, -3) becomes (0, -6).
        const CGSize offset = context.ctm().applyToSize(shadowOffset_);
        context.canvas().drawShadow(CGShadow{body.applying(context.ctm()),
                                             shadowColor_->withAlphaComponent(shadowColor_->clamped().alpha * shadowOpacity_),
                                             offset, shadowRadius_ * context.ctm().lengthScale()});
    }
    if (background_) {
        context.setFillColor(*background_);
        context.beginPath();
        context.addPath(body);
        context.fillPath();
    }
    // This inner state holds the clip to the body for the content and sublayers only; it is undone
    // before the border is stroked.
    context.saveGState();
    if (masksToBounds_) {
        context.beginPath();
        context.addPath(body);
        context.clip();
    }
    renderContents(context);
    for (const auto& sub : sublayers_) sub->render(context, visibleRect);
    context.restoreGState();
    if (borderWidth_ > 0 && borderColor_) {
        CGPath border;
        // A stroke is centred on its path, so the path is inset by half the width to keep the
        // border inside the bounds. Width 4 and corner radius 10 give an inset of 2 and a path
        // radius of 8, whose outer edge is back at 10.
        const CGFloat inset = borderWidth_ / 2;
        border.addRoundedRect(bounds_.insetBy(inset, inset), maskedCorners_,
                              CGSize{std::max(0.0, cornerRadius_ - inset), std::max(0.0, cornerRadius_ - inset)});
        context.saveGState();
        context.setStrokeColor(*borderColor_);
        context.setLineWidth(borderWidth_);
        context.beginPath();
        context.addPath(border);
        context.strokePath();
        context.restoreGState();
    }
    if (mask_) {
        context.canvas().beginMask();
        // Drawn last, so it cuts the shadow and border as well. The context still maps this
        // layer's coordinates, so the mask is placed in them like a sublayer, and the null
        // rectangle turns skipping off for it.
        mask_->render(context, CGRect::null());
        context.canvas().endMask();
    }
    if (group) context.endTransparencyLayer();
    context.restoreGState();
}
