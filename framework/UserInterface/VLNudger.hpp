#pragma once

#include "framework/UserInterface/VLStepper.hpp"

#include <memory>

class Timer;

// A stepper whose buttons do not step: while a button is held the value glides away
// from a stable value towards the limit, one tick of the glide timer after another,
// and on release it glides back. Main thread; the timer fires on the main run loop.
class VLNudger : public VLStepper {
public:
    // `init(text:value:minimum:maximum:increment:frame:showsValue:callback:)`; the glide
    // timer starts on the main queue's next turn.
    static std::shared_ptr<VLNudger> create(const std::string& text, double value, double minimum, double maximum,
                                            double increment, const CGRect& frame, bool showsValue,
                                            Callback callback);
    ~VLNudger() override;

    // A straight glide (true) or one that starts slowly and speeds up (false).
    bool linear() const noexcept { return linear_; }
    void setLinear(bool linear) noexcept { linear_ = linear; }
    double frameRate() const noexcept { return frameRate_; }

    // Moves the stable value and both limits by the same amount; the next tick moves
    // `currentValue` from the new stable value.
    void setStable(double value);

    void captureOriginalValue() override;
    // Both buttons take the whole frame.
    void makeButtons(const CGRect& frame) override;
    // Queues the start of the glide timer unless one runs. The timer holds the nudger
    // weakly and ends with it.
    void startAnimationTimer();
    // One tick: counts held ticks up or down within the limits, sets `currentValue` from
    // the stable value and reports it when it changed. With an increment of 0 the tick
    // glides nothing: the presses' jumps to the limits and back stand.
    void updateNudge();

    // A press with an increment of 0 jumps to the limit, a release back to the stable
    // value; each reports its touch twice and leaves the value's report to the tick.
    void plusPressed() override;
    void minusPressed() override;
    void released() override;

private:
    // Whole increments from the stable value to `limit`; 0 when not finite.
    double stepsTo(double limit) const noexcept;

    bool linear_ = true;
    double frameRate_ = 0.02;
    std::shared_ptr<Timer> animationTimer_;
    double lastValue_ = 0;
    int plusHeldCounter_ = 0;
    int minusHeldCounter_ = 0;
};
