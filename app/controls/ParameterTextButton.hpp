#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

#include <memory>

class InstrumentParameter;

// A text button bound to one instrument parameter, whose owner sets `value` and then
// retitles it through `buttonUpdateCallback`; touches are the platform button's, so the
// actions connected to it fire as usual. Made from an interface file. Main thread.
class ParameterTextButton : public UIButton {
public:
    const std::shared_ptr<InstrumentParameter>& parameter() const noexcept { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) { parameter_ = std::move(parameter); }
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    const controlvalue::Callback& buttonUpdateCallback() const noexcept { return buttonUpdateCallback_; }
    void setButtonUpdateCallback(controlvalue::Callback callback) { buttonUpdateCallback_ = std::move(callback); }
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Never retitles the button: only the
    // owner's update callback does, so that the owner picks the text for the value.
    void setValue(double value);

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    controlvalue::Callback callback_ = controlvalue::none();
    controlvalue::Callback buttonUpdateCallback_ = controlvalue::none();
    double value_ = 0;
};
