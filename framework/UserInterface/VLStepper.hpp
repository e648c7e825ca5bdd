#pragma once

#include "framework/UserInterface/VLButton.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStackView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The kit's increment-decrement control: a caption and a value label above a row of
// two kit buttons, "-" on the left and "+" on the right. Each press moves the value by
// one increment towards the pressed end, never past the limits, and reports it.
// Main thread.
class VLStepper : public UIView {
public:
    using Callback = std::function<void(double)>;
    using Action = std::function<void()>;

    // `init(text:value:minimum:maximum:increment:frame:showsValue:callback:)`: makes the
    // labels, the row and the buttons for the frame, then adds the caption label and,
    // when `showsValue`, the value label. A stepper made from a frame alone
    // (`UIView::create`) has neither labels, row nor buttons.
    static std::shared_ptr<VLStepper> create(const std::string& text, double value, double minimum, double maximum,
                                             double increment, const CGRect& frame, bool showsValue,
                                             Callback callback);

    // Stored only; the next layout pass re-reads the text.
    const std::string& text() const noexcept { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::optional<UIFont>& labelFont() const noexcept { return labelFont_; }
    void setLabelFont(std::optional<UIFont> font) { labelFont_ = std::move(font); }
    const std::optional<UIFont>& valueFont() const noexcept { return valueFont_; }
    void setValueFont(std::optional<UIFont> font) { valueFont_ = std::move(font); }
    const std::optional<UIFont>& buttonFont() const noexcept { return buttonFont_; }
    void setButtonFont(std::optional<UIFont> font) { buttonFont_ = std::move(font); }
    CGFloat buttonBorderWidth() const noexcept { return buttonBorderWidth_; }
    void setButtonBorderWidth(CGFloat width) noexcept { buttonBorderWidth_ = width; }
    bool showsValue() const noexcept { return showsValue_; }
    void setShowsValue(bool shows) noexcept { showsValue_ = shows; }
    double increment() const noexcept { return increment_; }
    void setIncrement(double increment) noexcept { increment_ = increment; }
    double minimum() const noexcept { return minimum_; }
    void setMinimum(double minimum) noexcept { minimum_ = minimum; }
    double maximum() const noexcept { return maximum_; }
    void setMaximum(double maximum) noexcept { maximum_ = maximum; }
    double originalValue() const noexcept { return originalValue_; }

    const std::shared_ptr<UILabel>& label() const noexcept { return label_; }
    const std::shared_ptr<UILabel>& valueLabel() const noexcept { return valueLabel_; }
    const std::shared_ptr<UIStackView>& buttons() const noexcept { return buttons_; }
    const std::shared_ptr<VLButton>& plusButton() const noexcept { return plusButton_; }
    const std::shared_ptr<VLButton>& minusButton() const noexcept { return minusButton_; }

    double currentValue() const noexcept { return currentValue_; }
    // Stores the value and queues on the main queue an update of the value label to
    // the value printed with "%.2f".
    void setCurrentValue(double value);

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const Action& touchBeganCallback() const noexcept { return touchBeganCallback_; }
    void setTouchBeganCallback(Action action) { touchBeganCallback_ = std::move(action); }
    const Action& touchEndedCallback() const noexcept { return touchEndedCallback_; }
    void setTouchEndedCallback(Action action) { touchEndedCallback_ = std::move(action); }

    // Caption label, value label and row (horizontal, equal widths, spacing 1) for the frame.
    virtual void makeSubviews(const CGRect& frame);
    virtual void captureOriginalValue() { originalValue_ = currentValue_; }
    // "+" then "-", each half the frame wide, each with a further stylist colour; the
    // row holds "-" first.
    virtual void makeButtons(const CGRect& frame);
    // Places caption, value label and row in `rect`; a stepper without caption label or
    // row (made from a frame alone) is left as it is.
    void arrangeSubviews(const CGRect& rect);

    // The buttons' actions: "+" and "-" step, then report the value and the touch;
    // a release reports the end of the touch. A held button does not repeat.
    virtual void plusPressed();
    virtual void minusPressed();
    virtual void released();

    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder() { setClipsToBounds(true); }
    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    // Makes a `T` and runs the designated initialiser on it.
    template <class T>
    static std::shared_ptr<T> make(const std::string& text, double value, double minimum, double maximum,
                                   double increment, const CGRect& frame, bool showsValue, Callback callback) {
        platform::uikitRequireMainThread("VLStepper::create");
        auto stepper = platform::makeUIObject<T>();
        static_cast<VLStepper&>(*stepper).initWithText(text, value, minimum, maximum, increment, frame, showsValue,
                                                       std::move(callback));
        return stepper;
    }
    // The designated initialiser; the nudger's overrides run inside it.
    void initWithText(const std::string& text, double value, double minimum, double maximum, double increment,
                      const CGRect& frame, bool showsValue, Callback callback);
    // Makes labels, row and buttons for the frame, but adds only the row to the view.
    bool initWithCoder(const NSCoder& coder) override;
    void awakeFromNib() override;
    // Takes "text", "buttonBorderWidth", "currentValue", "increment", "minimum", "maximum".
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

    // A button titled `title` with a further stylist colour, the stepper's button font
    // and border width, whose press and release run the actions with the stepper held
    // weakly (nothing once it is gone).
    std::shared_ptr<VLButton> makeButton(const std::string& title, const CGRect& frame,
                                         void (VLStepper::*press)(), void (VLStepper::*release)());
    // Puts "-" and then "+" in the row and the row in the view.
    void installButtons();
    void setButtons(std::shared_ptr<VLButton> plus, std::shared_ptr<VLButton> minus) {
        plusButton_ = std::move(plus);
        minusButton_ = std::move(minus);
    }
    void storeCurrentValue(double value) noexcept { currentValue_ = value; }
    void storeOriginalValue(double value) noexcept { originalValue_ = value; }

private:
    // The initial callback: logs "VLStepper callback: " and the value.
    static void logValue(double value);

    std::string text_ = "Stepper";
    std::optional<UIFont> labelFont_ = UIFont::systemFont(UIFont::labelFontSize());
    std::optional<UIFont> valueFont_ = UIFont::systemFont(UIFont::labelFontSize());
    std::optional<UIFont> buttonFont_ = UIFont::boldSystemFont(24);
    CGFloat buttonBorderWidth_ = 3;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UILabel> valueLabel_;
    std::shared_ptr<UIStackView> buttons_;
    bool showsValue_ = true;
    std::shared_ptr<VLButton> plusButton_;
    std::shared_ptr<VLButton> minusButton_;
    double currentValue_ = 0.5;
    double increment_ = 0.1;
    double minimum_ = 0;
    double maximum_ = 1;
    double originalValue_ = 0.5;
    Callback callback_ = &VLStepper::logValue;
    Action touchBeganCallback_ = [] {};
    Action touchEndedCallback_ = [] {};
};
