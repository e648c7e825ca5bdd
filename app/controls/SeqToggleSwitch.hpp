#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

#include <memory>

class InstrumentParameter;

// A push button that marks one step of the step sequencer on or off by its background
// colour, which follows `value` whenever the selected state is set. Starts on. Made from
// an interface file. Main thread.
class SeqToggleSwitch : public UIButton {
public:
    const std::shared_ptr<InstrumentParameter>& parameter() const noexcept { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) { parameter_ = std::move(parameter); }
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // 1 is on, 0 off.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Does not recolour or redraw by itself.
    void setValue(double value);

    // Sets the platform state, then the background from `value` (not from the new
    // state), then redraws; on every assignment.
    void setSelected(bool selected) override;
    // Per touch, in the set's order: the value flips, the selected state follows (and
    // recolours), the button redraws, the callback hears the value.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 1;
};
