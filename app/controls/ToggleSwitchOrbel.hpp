#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

#include <functional>
#include <memory>

class InstrumentParameter;

// A push button bound to an on/off instrument parameter: its on state is its selected
// state, whose look the interface file sets. Each touch flips `value` between 0 and 1
// and reports it twice: as a number, then as a truth. Made from an interface file.
// Main thread.
class ToggleSwitchOrbel : public UIButton {
public:
    const std::shared_ptr<InstrumentParameter>& parameter() const noexcept { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) { parameter_ = std::move(parameter); }
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    const std::function<void(bool)>& secondaryCallback() const noexcept { return secondaryCallback_; }
    void setSecondaryCallback(std::function<void(bool)> callback) { secondaryCallback_ = std::move(callback); }
    // 1 is on, 0 off.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Does not redraw by itself.
    void setValue(double value);

    // Per touch, in the set's order: the value flips, the selected state follows, the
    // button redraws, `callback` hears the value and `secondaryCallback` whether it is 1.
    // The platform's own handling (highlighting, actions) is not called.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    controlvalue::Callback callback_ = controlvalue::none();
    std::function<void(bool)> secondaryCallback_ = [](bool) {};
    double value_ = 0;
};
