#pragma once

#include "app/controls/ParameterController.hpp"
#include "app/controls/ValueToggleButton.hpp"

#include <memory>

class InstrumentParameter;

// A push button that marks one step of the step sequencer on or off by its background
// colour, which follows `value` whenever the selected state is set. Starts on. Made from
// an interface file. Main thread.
class SeqToggleSwitch : public ValueToggleButton, public ParameterController {
public:
    SeqToggleSwitch()
        : ValueToggleButton("SeqToggleSwitch",
                            Colors{UIColor(0.537255, 0.572549, 0.607843, 1), UIColor(0.133333, 0.133333, 0.133333, 1)},
                            1) {}

    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    const Callback& callback() const override { return ValueToggleButton::callback(); }
    void setCallback(Callback callback) override { ValueToggleButton::setCallback(std::move(callback)); }

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
};
