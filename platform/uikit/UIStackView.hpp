#pragma once

#include "platform/uikit/UIView.hpp"

#include <memory>
#include <vector>

// The axis of a stack, with the platform's raw values.
enum class UILayoutConstraintAxis : int { horizontal = 0, vertical = 1 };

// A view that lays out its arranged views in a row or a column, in one pass at each
// layout. Along the axis a view takes the length of its equal constraint, else (fill)
// its intrinsic length, the views without either sharing what is left; with
// fill-equally every view without a constraint of its own takes one common length:
// the longest constrained length when a view has one, else an equal share of the
// stack. Across the axis a view fills the stack or, aligned to the leading edge, the
// centre or the trailing edge, keeps its constrained, intrinsic or present length.
// Hidden views take no room. A stack that does not turn its autoresizing mask into
// constraints and has no constraint of its own on the axis takes the length of its
// content. Arranged views are subviews that follow their constraints. Main thread.
class UIStackView : public UIView {
public:
    // With the platform's raw values.
    enum class Distribution : int { fill = 0, fillEqually = 1 };
    enum class Alignment : int { fill = 0, leading = 1, top = 1, center = 3, trailing = 4, bottom = 4 };

    UILayoutConstraintAxis axis() const noexcept { return axis_; }
    void setAxis(UILayoutConstraintAxis axis);
    Distribution distribution() const noexcept { return distribution_; }
    void setDistribution(Distribution distribution);
    Alignment alignment() const noexcept { return alignment_; }
    void setAlignment(Alignment alignment);
    CGFloat spacing() const noexcept { return spacing_; }
    // Refused (logged, unchanged) when not finite.
    void setSpacing(CGFloat spacing);

    const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const noexcept { return arranged_; }
    // Appends `view` to the arranged views, making it a subview that follows its constraints.
    void addArrangedSubview(std::shared_ptr<UIView> view);
    void insertArrangedSubview(std::shared_ptr<UIView> view, std::size_t index);
    // Stops arranging `view`; it stays a subview.
    void removeArrangedSubview(const UIView& view);

    void layoutSubviews() override;
    void willRemoveSubview(UIView& view) override;

protected:
    // Takes "axis", "distribution", "alignment" and "spacing", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    Distribution distribution_ = Distribution::fill;
    Alignment alignment_ = Alignment::fill;
    CGFloat spacing_ = 0;
    std::vector<std::shared_ptr<UIView>> arranged_;
};
