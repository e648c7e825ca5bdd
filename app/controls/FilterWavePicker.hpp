#pragma once

#include "platform/uikit/UIView.hpp"

#include <functional>

// A column of three filter icons (low-pass, high-pass, band-pass) drawn by
// `FilterPickerStyleKit`: a touch lights the icon under it, or switches it off when it
// was lit, and reports the option number (0 none, 1 to 3). Main thread.
class FilterWavePicker : public UIView {
public:
    using Callback = std::function<void(double)>;

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    double value() const noexcept { return value_; }
    void setValue(double value) noexcept { value_ = value; }

    // The option a touch at a height of the view gives, from the current one.
    double optionAt(CGFloat y) const;

    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder();
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    Callback callback_ = [](double) {};
    double value_ = 0;
};
