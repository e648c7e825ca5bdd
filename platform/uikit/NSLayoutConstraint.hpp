#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <memory>
#include <vector>

class UIView;

// Which edge, centre or dimension of a view a constraint holds, with the platform's raw values.
enum class NSLayoutAttribute : int {
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
};
// How the dimension relates to the constant, with the platform's raw values.
enum class NSLayoutRelation : int { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// A rule on one dimension of a view: equal to, at least or at most a constant. Active
// constraints are applied by the one-pass resolver of the view's superview (or by the
// stack view that arranges it) at its next layout pass: an equal constraint sets the
// size (the one of highest priority wins), the bounds then clamp it. The view holds
// its active constraints; a constraint holds its view weakly. Main thread.
//
// An anchor constraint ties an attribute of the view to one of a second view (its
// superview or a sibling): first = second × multiplier + constant, the constant of any
// sign. The superview's layout pass resolves them in one pass: the width and height
// first (from anchors, else the constant rules, else the view's intrinsic size, else
// its current size), then each axis from its edges and centre (both edges give the
// length too). The second view is held weakly; a constraint whose second view is gone
// is ignored.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    static constexpr float kRequired = 1000;

    NSLayoutConstraint(std::weak_ptr<UIView> view, NSLayoutAttribute attribute, NSLayoutRelation relation, CGFloat constant);
    NSLayoutConstraint(std::weak_ptr<UIView> view, NSLayoutAttribute attribute, std::weak_ptr<UIView> second,
                       NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant);

    std::shared_ptr<UIView> firstItem() const { return view_.lock(); }
    NSLayoutAttribute firstAttribute() const noexcept { return attribute_; }
    NSLayoutRelation relation() const noexcept { return relation_; }
    CGFloat constant() const noexcept { return constant_; }
    // True for a constraint between two views' anchors.
    bool isAnchored() const noexcept { return anchored_; }
    std::shared_ptr<UIView> secondItem() const { return second_.lock(); }
    NSLayoutAttribute secondAttribute() const noexcept { return secondAttribute_; }
    CGFloat multiplier() const noexcept { return multiplier_; }
    // Refused (logged, unchanged) when not finite, or negative on a constant rule.
    void setConstant(CGFloat constant);
    float priority() const noexcept { return priority_; }
    void setPriority(float priority);

    bool isActive() const noexcept { return active_; }
    void setActive(bool active);
    static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

private:
    void viewNeedsLayout() const;

    std::weak_ptr<UIView> view_;
    NSLayoutAttribute attribute_;
    NSLayoutRelation relation_;
    CGFloat constant_;
    std::weak_ptr<UIView> second_;
    NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::width;
    CGFloat multiplier_ = 1;
    bool anchored_ = false;
    float priority_ = kRequired;
    bool active_ = false;
};

// An edge or centre of a view, to tie to another view's (`topAnchor`, `centerXAnchor`, ...).
class NSLayoutAnchor {
public:
    NSLayoutAnchor(std::weak_ptr<UIView> view, NSLayoutAttribute attribute) : view_(std::move(view)), attribute_(attribute) {}

    // A new, inactive constraint: this = other + constant. A non-finite constant is logged
    // and taken as 0.
    std::shared_ptr<NSLayoutConstraint> constraint(const NSLayoutAnchor& equalTo, CGFloat constant = 0) const;

protected:
    std::shared_ptr<NSLayoutConstraint> tie(const NSLayoutAnchor& other, CGFloat multiplier, CGFloat constant) const;

    std::weak_ptr<UIView> view_;
    NSLayoutAttribute attribute_;
};

// A view's width or height, to make constraints from (`widthAnchor`, `heightAnchor`).
class NSLayoutDimension : public NSLayoutAnchor {
public:
    NSLayoutDimension(std::weak_ptr<UIView> view, NSLayoutAttribute attribute) : NSLayoutAnchor(std::move(view), attribute) {}

    // A new, inactive constraint: this = other × multiplier + constant. A non-finite
    // multiplier or constant is logged and taken as 1 or 0.
    std::shared_ptr<NSLayoutConstraint> constraint(const NSLayoutDimension& equalTo, CGFloat multiplier,
                                                   CGFloat constant = 0) const;

    // New, inactive constraints; a negative or non-finite constant is logged and taken as 0.
    std::shared_ptr<NSLayoutConstraint> constraint(CGFloat equalToConstant) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat constant) const;

private:
    std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation relation, CGFloat constant) const;
};
