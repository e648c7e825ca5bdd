#pragma once

#include <functional>
#include <memory>

class InstrumentParameter;

// The protocol of every control a panel binds to one instrument parameter: the bound
// parameter (or none) and the callback through which the control reports the player's
// changes on the parameter's own scale (0 to 1 for knobs and pickers). Main thread.
class ParameterController {
public:
    using Callback = std::function<void(double)>;

    virtual ~ParameterController() = default;

    virtual std::shared_ptr<InstrumentParameter> parameter() const = 0;
    virtual void setParameter(std::shared_ptr<InstrumentParameter> parameter) = 0;
    virtual const Callback& callback() const = 0;
    virtual void setCallback(Callback callback) = 0;
};
