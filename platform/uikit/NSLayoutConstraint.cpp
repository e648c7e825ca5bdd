/*
 * Builds layout constraints from anchors and dimensions and passes their changes on to the views
 * they concern. The factories clean the numbers they are given and return an inactive constraint,
 * which reaches no view until `setActive` registers it with its first item. From then on a new
 * constant or priority only marks that view and its superview as needing layout; no frame is
 * computed here.
 */
#include "platform/uikit/NSLayoutConstraint.hpp"

#include "platform/uikit/UIView.hpp"

#include <cmath>

// Stores the constant unchecked, so `make` cleans it first. `anchored_` stays false, which is what
// later makes `setConstant` refuse negatives.
NSLayoutConstraint::NSLayoutConstraint(std::weak_ptr<UIView> view, NSLayoutAttribute attribute, NSLayoutRelation relation,
                                       CGFloat constant)
    : view_(std::move(view)), attribute_(attribute), relation_(relation), constant_(constant) {}

// An anchor tie is an equality whatever the attributes. `anchored_` records the kind separately
// because `second_` may expire, and an empty `secondItem()` alone could not tell the two kinds
// apart.
NSLayoutConstraint::NSLayoutConstraint(std::weak_ptr<UIView> view, NSLayoutAttribute attribute, std::weak_ptr<UIView> second,
                                       NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant)
    : view_(std::move(view)), attribute_(attribute), relation_(NSLayoutRelation::equal), constant_(constant),
      second_(std::move(second)), secondAttribute_(secondAttribute), multiplier_(multiplier), anchored_(true) {}

void NSLayoutConstraint::setConstant(CGFloat constant) {
    // A tie may go negative: trailing = other trailing + -16 insets the view by 16. A constant
    // rule is a length, so -16 is refused and the old value stays.
    if (!std::isfinite(constant) || (constant < 0 && !anchored_)) {
        platform::uikitError("layout constraint: refused a constant that is negative or not finite");
        return;
    }
    constant_ = constant;
    if (active_) viewNeedsLayout();
}

void NSLayoutConstraint::setPriority(float priority) {
    // This must come before the clamp, which would let NaN through because its comparisons are all
    // false.
    if (!std::isfinite(priority)) return;
    // 0 becomes 1 and 1200 becomes 1000.
    priority_ = std::clamp(priority, 1.0f, kRequired);
    if (active_) viewNeedsLayout();
}

void NSLayoutConstraint::setActive(bool active) {
    platform::uikitRequireMainThread("NSLayoutConstraint::setActive");
    // Repeating a state does nothing, so the view is not handed the same constraint twice.
    if (active == active_) return;
    auto view = firstItem();
    if (!view) return;
    active_ = active;
    // `shared_from_this` needs a `shared_ptr` that already owns the constraint; one built on the
    // stack would throw `std::bad_weak_ptr` here.
    if (active) view->addConstraint(shared_from_this());
    else view->removeConstraint(*this);
    viewNeedsLayout();
}

void NSLayoutConstraint::viewNeedsLayout() const {
    auto view = firstItem();
    if (!view) return;
    view->setNeedsLayout();
    // The superview's pass is the one that applies the constraint, so marking the view alone would
    // not be enough.
    if (auto parent = view->superview()) parent->setNeedsLayout();
}

void NSLayoutConstraint::activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(true);
}

void NSLayoutConstraint::deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(false);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::make(NSLayoutRelation relation, CGFloat constant) const {
    // Unlike `setConstant` there is no earlier value to keep, so -5 yields a usable constraint
    // with constant 0.
    if (!std::isfinite(constant) || constant < 0) {
        platform::uikitError("layout constraint: a constant that is negative or not finite is taken as 0");
        constant = 0;
    }
    return platform::makeUIObject<NSLayoutConstraint>(view_, attribute_, relation, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraint(CGFloat equalToConstant) const {
    return make(NSLayoutRelation::equal, equalToConstant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToConstant(CGFloat constant) const {
    return make(NSLayoutRelation::greaterThanOrEqual, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToConstant(CGFloat constant) const {
    return make(NSLayoutRelation::lessThanOrEqual, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::tie(const NSLayoutAnchor& other, CGFloat multiplier,
                                                        CGFloat constant) const {
    // Only non-finite numbers are replaced here; negative constants and zero or negative
    // multipliers pass through unchanged.
    if (!std::isfinite(constant)) {
        platform::uikitError("layout constraint: a constant that is not finite is taken as 0");
        constant = 0;
    }
    if (!std::isfinite(multiplier)) {
        platform::uikitError("layout constraint: a multiplier that is not finite is taken as 1");
        multiplier = 1;
    }
    return platform::makeUIObject<NSLayoutConstraint>(view_, attribute_, other.view_, other.attribute_, multiplier,
                                                      constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraint(const NSLayoutAnchor& equalTo, CGFloat constant) const {
    return tie(equalTo, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraint(const NSLayoutDimension& equalTo, CGFloat multiplier,
                                                                  CGFloat constant) const {
    return tie(equalTo, multiplier, constant);
}
