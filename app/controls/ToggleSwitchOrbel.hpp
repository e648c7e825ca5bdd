#pragma once

#include "app/controls/ParameterController.hpp"
#include "app/controls/ValueToggleButton.hpp"

#include <functional>
#include <memory>

class InstrumentParameter;

// A push button bound to an on/off instrument parameter: its on state is its selected
// state, whose look the interface file sets. Each touch flips `value` between 0 and 1,
// selects the button when it is 1, and reports twice: the number to `callback`, then
// whether it is 1 to `secondaryCallback`. Made from an interface file. Main thread.
class ToggleSwitchOrbel : public ValueToggleButton, public ParameterController {
public:
    ToggleSwitchOrbel() : ValueToggleButton("ToggleSwitchOrbel", std::nullopt) {}

    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    const Callback& callback() const override { return ValueToggleButton::callback(); }
    void setCallback(Callback callback) override { ValueToggleButton::setCallback(std::move(callback)); }
    const std::function<void(bool)>& secondaryCallback() const noexcept { return secondaryCallback_; }
    void setSecondaryCallback(std::function<void(bool)> callback) { secondaryCallback_ = std::move(callback); }

protected:
    bool initWithCoder(const NSCoder& coder) override;
    void didReport() override { secondaryCallback_(value() == 1); }

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    std::function<void(bool)> secondaryCallback_ = [](bool) {};
};
