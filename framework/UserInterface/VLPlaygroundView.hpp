#pragma once

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <string>

// A plain view for demonstration screens that stacks the elements added to it from top
// to bottom with a fixed spacing, each at least 30 points in, and grows its height to
// fit. Subclasses add their elements in `setup`. Main thread.
class VLPlaygroundView : public UIView {
public:
    // `init()`: the frame 0, 0, 500, 1000. `UIView::create` makes one of another frame.
    static std::shared_ptr<VLPlaygroundView> create();

    double elementHeight() const noexcept { return elementHeight_; }
    void setElementHeight(double height) noexcept { elementHeight_ = height; }
    int yPosition() const noexcept { return yPosition_; }
    void setYPosition(int y) noexcept { yPosition_ = y; }
    int spacing() const noexcept { return spacing_; }
    void setSpacing(int spacing) noexcept { spacing_ = spacing; }

    // Where a subclass adds its elements; runs at the end of the frame initialiser.
    virtual void setup() {}
    // A centred bold title of 24 points, the width less 60 and `elementHeight` high.
    std::shared_ptr<UILabel> addTitle(const std::string& text);
    // As the title, bold 20 points, default alignment.
    std::shared_ptr<UILabel> addLabel(const std::string& text);
    // Places `view` at `yPosition` (x at least 30), adds it, moves `yPosition` below it
    // by `spacing` and makes this view's height `yPosition`. No view is logged.
    void addSubview(std::shared_ptr<UIView> view);

protected:
    // The stylist's background colour, then `setup`.
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<UILabel> makeLabel(const std::string& text, const UIFont& font);

    double elementHeight_ = 30;
    int yPosition_ = 25;
    int spacing_ = 25;
};
