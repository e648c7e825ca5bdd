/*
 * Turns the height of a touch into an option, stores it, asks for a redraw and reports it; drawing
 * then lights the icon from the stored value.
 */
#include "app/controls/FilterWavePicker.hpp"

#include "app/controls/FilterPickerStyleKit.hpp"

void FilterWavePicker::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // Makes a change of size redraw the icons instead of stretching the old picture.
    setContentMode(UIViewContentMode::redraw);
}

bool FilterWavePicker::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setContentMode(UIViewContentMode::redraw);
    setUserInteractionEnabled(true);
    return true;
}

void FilterWavePicker::prepareForInterfaceBuilder() {
    setContentMode(UIViewContentMode::scaleAspectFit);
    setClipsToBounds(true);
}

// The bands leave gaps between 0.66 and 0.67 and from 0.99 of the height down, where a
// touch switches the picker off as the artwork's layout has always done.
double FilterWavePicker::optionAt(CGFloat y) const {
    // With a height of 100, a touch at 20 gives option 1, and a second one there gives 0. A height
    // of 0 matches no band and gives 0.
    const CGFloat h = bounds().size.height;
    if (y >= 0 && y < 0.33 * h) return value_ == 1 ? 0 : 1;
    if (y >= 0.33 * h && y < 0.66 * h) return value_ == 2 ? 0 : 2;
    if (y >= 0.67 * h && y < 0.99 * h && value_ != 3) return 3;
    return 0;
}

void FilterWavePicker::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) {
        // Each touch starts from the result of the one before, so two in the same band within one
        // event can cancel out.
        value_ = optionAt(touch->location(this).y);
        setNeedsDisplay();
        callback_(value_);
    }
}

void FilterWavePicker::draw(const CGRect&) {
    FilterPickerStyleKit::drawFilterIcons(CGRect(0, 0, bounds().size.width, bounds().size.height),
                                          ResizingBehavior::aspectFit, value_);
}
