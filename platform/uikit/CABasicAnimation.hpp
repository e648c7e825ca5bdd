#pragma once

#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/CGGeometry.hpp"

#include "platform/foundation/LoopClock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class CALayer;

// A value an animation moves between: a number ("opacity"), a point ("position") or an
// affine transform ("transform").
using CAAnimationValue = std::variant<double, CGPoint, CGAffineTransform>;

// The pace of an animation through its duration.
enum class CAMediaTimingFunctionName { linear, easeIn, easeOut, easeInEaseOut };

// An animation of one layer property from one value to another over a duration, paced
// by a timing curve or by a damped spring, optionally reversing and repeating. Added to
// a layer, a copy of it runs on the one clock (`LoopClock`) from the moment it was added
// plus its delay; the layer shows the animated value while the model keeps the value
// set, and the animation is removed when it ends. Its completion runs exactly once: with
// true when it ran to its end, with false when it was removed first or its layer went
// away. Main thread.
class CABasicAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    // `CABasicAnimation(keyPath:)`: "opacity", "position" or "transform".
    static std::shared_ptr<CABasicAnimation> animation(std::string keyPath);

    explicit CABasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}

    const std::string& keyPath() const noexcept { return keyPath_; }
    // The ends; an end left unset is the layer's model value when the animation is added.
    const std::optional<CAAnimationValue>& fromValue() const noexcept { return from_; }
    void setFromValue(std::optional<CAAnimationValue> value) { from_ = std::move(value); }
    const std::optional<CAAnimationValue>& toValue() const noexcept { return to_; }
    void setToValue(std::optional<CAAnimationValue> value) { to_ = std::move(value); }
    // Seconds of one pass (0.25 by default; negative or non-finite values are taken as 0).
    double duration() const noexcept { return duration_; }
    void setDuration(double seconds);
    // Seconds between being added and starting.
    double delay() const noexcept { return delay_; }
    void setDelay(double seconds);
    // Passes to run (the largest finite float runs for ever); 0 means one.
    float repeatCount() const noexcept { return repeatCount_; }
    void setRepeatCount(float count);
    bool autoreverses() const noexcept { return autoreverses_; }
    void setAutoreverses(bool value) { autoreverses_ = value; }
    CAMediaTimingFunctionName timingFunction() const noexcept { return timing_; }
    void setTimingFunction(CAMediaTimingFunctionName name) { timing_ = name; }
    // Paces the animation by a spring of this damping ratio (0 to 1 and above) and initial
    // velocity (in whole distances per second) that settles within the duration.
    void setSpring(double damping, double initialVelocity);
    bool isSpring() const noexcept { return spring_; }
    const Completion& completion() const noexcept { return completion_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // How far along the values the animation is at `elapsed` seconds after its start:
    // 0 at the start, 1 at the end of a pass (a spring may overshoot).
    double fraction(double elapsed) const;
    // Seconds from being added to its end (infinite for ever-repeating ones).
    double totalSeconds() const noexcept;
    // The value shown at `now`; none before the start.
    std::optional<CAAnimationValue> valueAt(LoopClock::time_point now) const;

    // Set by the layer the copy is added to.
    void start(LoopClock::time_point addedAt, CAAnimationValue from, CAAnimationValue to);
    LoopClock::time_point addedAt() const noexcept { return addedAt_; }
    bool hasEnded(LoopClock::time_point now) const;
    // Runs the completion once (later calls do nothing).
    void complete(bool finished);

private:
    double springFraction(double t) const;

    std::string keyPath_;
    std::optional<CAAnimationValue> from_;
    std::optional<CAAnimationValue> to_;
    double duration_ = 0.25;
    double delay_ = 0;
    float repeatCount_ = 0;
    bool autoreverses_ = false;
    CAMediaTimingFunctionName timing_ = CAMediaTimingFunctionName::linear;
    bool spring_ = false;
    double damping_ = 1;
    double velocity_ = 0;
    Completion completion_;
    bool completed_ = false;
    LoopClock::time_point addedAt_{};
};

// Interpolates two values of one kind (`to` when the kinds differ).
CAAnimationValue interpolate(const CAAnimationValue& from, const CAAnimationValue& to, double fraction);

namespace platform {

// Keeps `layer`'s running animations moving: redraws it on every frame (60 a second on
// the main run loop, by the one clock) and removes and completes the animations that
// end. Holds the layer weakly. Main thread.
void trackLayerAnimations(const std::shared_ptr<CALayer>& layer);

} // namespace platform
