#pragma once

#include "platform/uikit/UIView.hpp"

#include <memory>

// A full-screen scene's root that shows a layout drawn for one size whole at any size: the
// layout's view stands centred in the stage, scaled down as one piece where the stage is
// smaller than the layout, never scaled up. Main thread.
class DesignStage : public UIView {
public:
    // The view the scene's controls are placed in, in the layout's coordinates.
    const std::shared_ptr<UIView>& content() const noexcept { return content_; }
    CGSize designSize() const noexcept { return designSize_; }
    // An empty or non-finite size is refused (logged, unchanged).
    void setDesignSize(CGSize size);
    // The scale the layout is shown at: 1 where it fits, else the largest that shows it whole.
    CGFloat contentScale() const;

    void layoutSubviews() override;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<UIView> content_;
    CGSize designSize_{1024, 768};
};
