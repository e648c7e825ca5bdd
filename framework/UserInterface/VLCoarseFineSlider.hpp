#pragma once

#include "framework/UserInterface/VLSlider.hpp"
#include "framework/UserInterface/VLStepper.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStackView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A composite control for one number between a minimum and a maximum: a title and a
// value label above a slider, and a row with a "Coarse" and a "Fine" stepper. Whichever
// sub-control the user moves, the others and the value label follow and the control
// reports the value once. Made with `UIView::create` or from an archive. Main thread.
class VLCoarseFineSlider : public UIView {
public:
    using Callback = std::function<void(double)>;
    using Action = std::function<void()>;

    const std::string& name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Fonts act only through `applyFonts()`.
    const std::optional<UIFont>& titleFont() const noexcept { return titleFont_; }
    void setTitleFont(std::optional<UIFont> font) { titleFont_ = std::move(font); }
    const std::optional<UIFont>& valueFont() const noexcept { return valueFont_; }
    void setValueFont(std::optional<UIFont> font) { valueFont_ = std::move(font); }
    const std::optional<UIFont>& buttonLabelFont() const noexcept { return buttonLabelFont_; }
    void setButtonLabelFont(std::optional<UIFont> font) { buttonLabelFont_ = std::move(font); }
    const std::optional<UIFont>& buttonFont() const noexcept { return buttonFont_; }
    void setButtonFont(std::optional<UIFont> font) { buttonFont_ = std::move(font); }
    const std::string& stringFormat() const noexcept { return stringFormat_; }
    void setStringFormat(std::string format) { stringFormat_ = std::move(format); }
    CGFloat buttonBorderWidth() const noexcept { return buttonBorderWidth_; }
    void setButtonBorderWidth(CGFloat width) noexcept { buttonBorderWidth_ = width; }

    double minimum() const noexcept { return minimum_; }
    double maximum() const noexcept { return maximum_; }
    // Each sets the slider's range and the steppers' limit without clamping a value. A
    // minimum above the maximum (or the reverse) is refused, logged, and the range stays.
    bool setMinimum(double minimum);
    bool setMaximum(double maximum);
    double coarseIncrement() const noexcept { return coarseIncrement_; }
    void setCoarseIncrement(double increment);
    double fineIncrement() const noexcept { return fineIncrement_; }
    void setFineIncrement(double increment);

    double currentValue() const noexcept { return currentValue_; }
    // Stores the value and queues on the main queue the value label's refresh to the
    // value printed with `stringFormat`; the sub-controls keep their values.
    void setCurrentValue(double value);

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const Action& touchBeganCallback() const noexcept { return touchBeganCallback_; }
    void setTouchBeganCallback(Action action) { touchBeganCallback_ = std::move(action); }
    const Action& touchEndedCallback() const noexcept { return touchEndedCallback_; }
    void setTouchEndedCallback(Action action) { touchEndedCallback_ = std::move(action); }

    const std::shared_ptr<VLStepper>& coarseStepper() const noexcept { return coarseStepper_; }
    const std::shared_ptr<VLStepper>& fineStepper() const noexcept { return fineStepper_; }
    const std::shared_ptr<VLSlider>& slider() const noexcept { return slider_; }
    const std::shared_ptr<UILabel>& nameLabel() const noexcept { return nameLabel_; }
    const std::shared_ptr<UILabel>& valueLabel() const noexcept { return valueLabel_; }
    const std::shared_ptr<UIStackView>& buttons() const noexcept { return buttons_; }

    // `setStable(value:)`, then the value and the slider's value; no callback.
    virtual void reset(double value);
    // Sets both steppers' values.
    virtual void setStable(double value);
    // Makes the steppers, the slider, the labels and the row and wires their callbacks.
    virtual void buildSubviews();
    virtual void applyFonts();
    // Labels in the top quarter, the slider in the next, the row in the lower half;
    // pushes the range and the value into the slider. Missing parts are left alone.
    virtual void arrangeSubviews(const CGRect& rect);

    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder() { setClipsToBounds(true); }
    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    // Both initialisers build the sub-controls through the dynamic `buildSubviews()`.
    // An archive's values are applied before the build, which then uses them.
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    // Takes "name", "stringFormat", "buttonBorderWidth", "minimum", "maximum",
    // "coarseIncrement", "fineIncrement", "currentValue", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

    // The user moved a sub-control to `value`: report it, take it, and set it into the
    // followers (any may be null).
    void follow(double value, VLStepper* stepper, VLStepper* otherStepper, VLSlider* slider);
    // Gives the steppers and the slider callbacks that `follow` each other's values,
    // then tell `stableValueSet`.
    void wireFollowers();
    // A stepper or the slider has set a new stable value; the base does nothing more.
    virtual void stableValueSet(double) {}
    // The control held weakly, for the closures it installs.
    std::weak_ptr<VLCoarseFineSlider> weakSelf();
    // Forwards a sub-control's touch reports to the control's, holding it weakly.
    Action forwardBegan();
    Action forwardEnded();
    // Steps of the build shared with subclasses: a row member forwards its touches and
    // shows no value; the slider forwards its touches; the labels take `labelShare` and
    // the row `rowShare` of the frame's height; the parts go into the view and `row`
    // into the stack, left to right.
    void prepareStepper(VLStepper& stepper);
    void makeLabelsAndRow(CGFloat labelShare, CGFloat rowShare);
    void addSubcontrols(std::initializer_list<std::shared_ptr<UIView>> row);

    std::shared_ptr<VLStepper> coarseStepper_;
    std::shared_ptr<VLStepper> fineStepper_;
    std::shared_ptr<VLSlider> slider_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> valueLabel_;
    std::shared_ptr<UIStackView> buttons_;

private:
    // The initial callback: logs "Course fine slider: " and the value.
    static void logValue(double value);
    bool rangeIsFormed(double minimum, double maximum) const;
    // Takes both ends when they form a range, into the slider and both steppers.
    bool applyRange(double minimum, double maximum);

    std::string name_ = "CoarseFineSlider";
    std::optional<UIFont> titleFont_ = UIFont::systemFont(UIFont::systemFontSize());
    std::optional<UIFont> valueFont_ = UIFont::systemFont(UIFont::systemFontSize());
    std::optional<UIFont> buttonLabelFont_ = UIFont::systemFont(UIFont::systemFontSize());
    std::optional<UIFont> buttonFont_ = UIFont::boldSystemFont(24);
    std::string stringFormat_ = "%.3f";
    CGFloat buttonBorderWidth_ = 3;
    CGFloat buttonPercent_ = 0.5;
    CGFloat labelPercent_ = 0.25;
    double minimum_ = -2;
    double maximum_ = 2;
    double coarseIncrement_ = 1;
    double fineIncrement_ = 0.1;
    double currentValue_ = 1;
    Callback callback_ = &VLCoarseFineSlider::logValue;
    Action touchBeganCallback_ = [] {};
    Action touchEndedCallback_ = [] {};
};
