#pragma once

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UINavigationItem.hpp"

#include <memory>

// The bar at the top of a navigation controller's view: the shown item's title in the
// middle and its right bar button item as a button at the trailing edge. Main thread.
class UINavigationBar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;

    // Shows `item` (null: nothing); the bar reads it again on `itemDidChange`.
    void setItem(UINavigationItem* item);
    void itemDidChange();

    const std::shared_ptr<UILabel>& titleLabel() const noexcept { return title_; }
    // The button of the right bar button item; hidden while there is none.
    const std::shared_ptr<UIButton>& rightButton() const noexcept { return right_; }

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    UINavigationItem* item_ = nullptr;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIButton> right_;
};
