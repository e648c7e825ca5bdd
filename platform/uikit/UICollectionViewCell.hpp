#pragma once

#include "platform/uikit/UIView.hpp"

#include <memory>

// One item of a collection: a content view for the item's views and a selected
// background view shown behind it while the item is selected. Overrides of the selected
// setter call the base first, then restyle. Made from a frame or an archive. Main thread.
class UICollectionViewCell : public UIView {
public:
    // Holds the item's views; it spans the cell.
    const std::shared_ptr<UIView>& contentView() const noexcept { return contentView_; }
    // Shown behind the content view while selected; none by default.
    const std::shared_ptr<UIView>& selectedBackgroundView() const noexcept { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const noexcept { return selected_; }
    virtual void setSelected(bool selected);

    void layoutSubviews() override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    void makeContentView();
    void showSelection();

    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> selectedBackground_;
    bool selected_ = false;
};
