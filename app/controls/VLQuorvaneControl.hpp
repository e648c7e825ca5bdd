#pragma once

#include <functional>

// The protocol of the application's value controls: a value and the callback that
// reports the player's changes of it. Main thread.
class VLQuorvaneControl {
public:
    using Callback = std::function<void(double)>;

    virtual ~VLQuorvaneControl() = default;

    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
    virtual const Callback& callback() const = 0;
    virtual void setCallback(Callback callback) = 0;
};
