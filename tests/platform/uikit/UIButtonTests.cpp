/*
 * Checks which image a button shows as its state changes, and that a subclass can rely on the
 * virtual selected setter. Images are compared by pointer, so each swatch has to be kept in a
 * variable to be recognised again.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImageView.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::shared_ptr<const UIImage> swatch(const UIColor& color) {
    return UIGraphicsImageRenderer(CGSize{4, 4}).image([&](CGContext& c) {
        c.setFillColor(color);
        c.fill(CGRect(0, 0, 4, 4));
    });
}

// A button whose selected setter is overridden, as the application's buttons do.
class ObservingButton : public UIButton {
public:
    std::vector<bool> assignments;
    void setSelected(bool selected) override {
        // The base setter runs first, so the value recorded next is the state the button really
        // took, not merely the argument.
        UIButton::setSelected(selected);
        assignments.push_back(isSelected());
    }
};

} // namespace

TEST(UIButton, ShowsTheImageOfItsStateFallingBackToNormal) {
    auto button = UIView::create<UIButton>(CGRect(0, 0, 40, 20));
    // The image view does not exist until an image is set, hence the null check here and the
    // assertion before it is used.
    EXPECT_EQ(button->imageView(), nullptr);
    const auto normal = swatch(UIColor::red()), selected = swatch(UIColor::blue());
    button->setImage(normal, UIControlStateNormal);
    ASSERT_NE(button->imageView(), nullptr);
    EXPECT_EQ(button->imageView()->image(), normal);
    button->setImage(selected, UIControlStateSelected);
    button->setSelected(true);
    EXPECT_EQ(button->imageView()->image(), selected);
    button->setHighlighted(true);  // no image of its own: the selected one still shows
    EXPECT_EQ(button->imageView()->image(), selected);
    button->setSelected(false);
    button->setHighlighted(false);
    EXPECT_EQ(button->imageView()->image(), normal);
    // The title stays in front of the image.
    EXPECT_EQ(button->subviews().back(), button->titleLabel());
}

TEST(UIButton, AnOverriddenSelectedSetterRunsOnEveryAssignment) {
    auto button = UIView::create<ObservingButton>(CGRect(0, 0, 40, 20));
    button->setSelected(true);
    // Assigning the value the button already has must still reach the override, so true is
    // recorded twice.
    button->setSelected(true);
    button->setSelected(false);
    EXPECT_EQ(button->assignments, (std::vector<bool>{true, true, false}));
}
