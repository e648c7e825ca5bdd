#pragma once

#include "platform/uikit/UIBarButtonItem.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <vector>

// A bar of bar button items laid out from the leading edge: a flexible space takes an
// equal share of the room the other items leave, a titled item is a button as wide as
// its title whose tap runs the item's action. Main thread.
class UIToolbar : public UIView {
public:
    static constexpr CGFloat kItemPadding = 12;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const noexcept { return items_; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    // The button view of a titled item, or null.
    std::shared_ptr<UIView> viewForItem(const UIBarButtonItem& item) const;

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> items_;
    std::vector<std::shared_ptr<UIView>> views_;
};
