/*
 * Builds a screen by appending views to one vertical stack that is also the controller's root
 * view. Titles and labels are made here and pass through `addView`, which loads the stack on
 * demand, fixes the view's size with constraints and appends it.
 */
#include "framework/UserInterface/VLLiveViewController.hpp"

#include "framework/UserInterface/VLStylist.hpp"

#include <algorithm>

void VLLiveViewController::loadView() {
    auto stack = UIView::create<UIStackView>(CGRect(0, 0, 400, 100));
    stack->setAxis(UILayoutConstraintAxis::vertical);
    stack->setAlignment(UIStackView::Alignment::center);
    stack->setDistribution(UIStackView::Distribution::fillEqually);
    stack->setSpacing(10);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Kept with its own type before the move below, since `addView` needs the stack and not a
    // plain view.
    stackView_ = stack;
    setView(std::move(stack));
}

void VLLiveViewController::addTitle(const std::string& text) {
    auto label = UIView::create<UILabel>(CGRect(0, 0, 0, 0));
    label->setText(text);
    label->setTextAlignment(NSTextAlignment::center);
    label->setTextColor(VLStylist::sharedInstance().fontColor());
    label->setFont(UIFont::boldSystemFont(24));
    NSLayoutConstraint::activate({label->heightAnchor().constraint(80)});
    addView(label);
}

std::shared_ptr<UILabel> VLLiveViewController::addLabel(const std::string& text) {
    auto label = UIView::create<UILabel>(CGRect(0, 0, 400, 80));
    label->setText(text);
    label->setTextColor(VLStylist::sharedInstance().fontColor());
    label->setFont(UIFont::systemFont(18));
    NSLayoutConstraint::activate({label->heightAnchor().constraint(80)});
    addView(label);
    return label;
}

void VLLiveViewController::addView(const std::shared_ptr<UIView>& view) {
    // A null view is ignored, and the stack is not loaded for it.
    if (!view) return;
    // Runs `loadView` if needed; without it `stackView_` would still be null below.
    loadViewIfNeeded();
    // The height is read from the frame once, at this moment: a view 200 high keeps 200, one 20
    // high gets 60.
    NSLayoutConstraint::activate({view->widthAnchor().constraint(400),
                                  view->heightAnchor().constraint(std::max<CGFloat>(view->frame().size.height, 60))});
    stackView_->addArrangedSubview(view);
}
