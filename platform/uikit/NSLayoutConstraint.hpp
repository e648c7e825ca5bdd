#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <memory>
#include <vector>

class UIView;

// Which dimension of a view a constraint holds, with the platform's raw values.
enum class NSLayoutAttribute : int { width = 7, height = 8 };
// How the dimension relates to the constant, with the platform's raw values.
enum class NSLayoutRelation : int { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// A rule on one dimension of a view: equal to, at least or at most a constant. Active
// constraints are applied by the one-pass resolver of the view's superview (or by the
// stack view that arranges it) at its next layout pass: an equal constraint sets the
// size (the one of highest priority wins), the bounds then clamp it. The view holds
// its active constraints; a constraint holds its view weakly. Main thread.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    static constexpr float kRequired = 1000;

    NSLayoutConstraint(std::weak_ptr<UIView> view, NSLayoutAttribute attribute, NSLayoutRelation relation, CGFloat constant);

    std::shared_ptr<UIView> firstItem() const { return view_.lock(); }
    NSLayoutAttribute firstAttribute() const noexcept { return attribute_; }
    NSLayoutRelation relation() const noexcept { return relation_; }
    CGFloat constant() const noexcept { return constant_; }
    // Refused (logged, unchanged) when negative or not finite.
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
    float priority_ = kRequired;
    bool active_ = false;
};

// A view's width or height, to make constraints from (`widthAnchor`, `heightAnchor`).
class NSLayoutDimension {
public:
    NSLayoutDimension(std::weak_ptr<UIView> view, NSLayoutAttribute attribute) : view_(std::move(view)), attribute_(attribute) {}

    // New, inactive constraints; a negative or non-finite constant is logged and taken as 0.
    std::shared_ptr<NSLayoutConstraint> constraint(CGFloat equalToConstant) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat constant) const;

private:
    std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation relation, CGFloat constant) const;

    std::weak_ptr<UIView> view_;
    NSLayoutAttribute attribute_;
};
