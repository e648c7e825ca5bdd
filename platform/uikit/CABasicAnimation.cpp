/*
 * Turns elapsed time into an animated value: time since the start, less the delay, becomes a
 * fraction of the way from one value to the other, shaped by an easing curve or a spring, and that
 * fraction blends the two values. An animation gives no value until start() has supplied its start
 * time and end points. A shared driver on the main run loop ticks the layers that have animations
 * and drops each one once it reports nothing left to advance.
 */
#include "platform/uikit/CABasicAnimation.hpp"

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include "platform/foundation/Timer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Beyond this many seconds an animation counts as one that never ends.
constexpr double kForever = 1e12;

// NaN, infinity and negative input all become 0, so the time arithmetic below works on finite,
// non-negative numbers.
double finiteNonNegative(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// The y of a cubic Bézier easing curve (0,0), (x1,y1), (x2,y2), (1,1) at x.
double bezierEase(double x, double x1, double y1, double x2, double y2) {
    auto coordinate = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Bisects for the curve parameter t whose x matches, then evaluates y there. This relies on x
    // rising with t, which holds while x1 and x2 lie in 0..1. For easeIn, t = 0.5 gives x = 0.6575
    // and y = 0.5, so an input of 0.6575 eases to about 0.5.
    double low = 0, high = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        const double at = coordinate(t, x1, x2);
        if (std::fabs(at - x) < 1e-7) break;
        if (at < x) low = t;
        else high = t;
        t = (low + high) / 2;
    }
    return coordinate(t, y1, y2);
}

double eased(CAMediaTimingFunctionName name, double t) {
    switch (name) {
    case CAMediaTimingFunctionName::linear: return t;
    case CAMediaTimingFunctionName::easeIn: return bezierEase(t, 0.42, 0, 1, 1);
    case CAMediaTimingFunctionName::easeOut: return bezierEase(t, 0, 0, 0.58, 1);
    case CAMediaTimingFunctionName::easeInEaseOut: return bezierEase(t, 0.42, 0, 0.58, 1);
    }
    return t;
}

double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

} // namespace

std::shared_ptr<CABasicAnimation> CABasicAnimation::animation(std::string keyPath) {
    return std::make_shared<CABasicAnimation>(std::move(keyPath));
}

void CABasicAnimation::setDuration(double seconds) {
    duration_ = finiteNonNegative(seconds);
}

void CABasicAnimation::setDelay(double seconds) {
    delay_ = finiteNonNegative(seconds);
}

void CABasicAnimation::setRepeatCount(float count) {
    repeatCount_ = std::isfinite(count) && count > 0 ? count : 0;
}

void CABasicAnimation::setSpring(double damping, double initialVelocity) {
    spring_ = true;
    // The lower bound keeps the division by damping in springFraction finite.
    damping_ = std::isfinite(damping) ? std::clamp(damping, 0.01, 10.0) : 1.0;
    velocity_ = std::isfinite(initialVelocity) ? initialVelocity : 0.0;
}

double CABasicAnimation::springFraction(double t) const {
    // A unit step response of a damped spring whose envelope falls to a thousandth by
    // the end of the duration; the last instant lands exactly on the target.
    if (t >= 1) return 1;
    const double seconds = t * duration_;
    // Dividing by the damping makes the decay rate independent of it: with damping 0.5 and
    // duration 1, omega is about 13.8 and the envelope ends at exp(-6.9), about 0.001. The
    // duration must be above zero here, which fraction() ensures by returning early.
    const double omega = std::log(1000.0) / (std::min(damping_, 1.0) * duration_);
    const double decay = std::exp(-damping_ * omega * seconds);
    if (damping_ < 1) {
        const double omegaD = omega * std::sqrt(1 - damping_ * damping_);
        // Chosen so that the slope at time 0 equals velocity_, in fractions of the distance per
        // second.
        const double b = (velocity_ - damping_ * omega) / omegaD;
        return 1 + decay * (-std::cos(omegaD * seconds) + b * std::sin(omegaD * seconds));
    }
    // Critically damped form, used for any damping of 1 or more, so values above 1 all move alike.
    return 1 + (-1 + (velocity_ - omega) * seconds) * std::exp(-omega * seconds);
}

// Delay plus all passes: delay 0.5, duration 0.3, autoreversing, count 2 gives 0.5 + 0.6 * 2 =
// 1.7. A count of 0 means one pass. An infinite result keeps hasEnded() false.
double CABasicAnimation::totalSeconds() const noexcept {
    const double cycle = autoreverses_ ? 2 * duration_ : duration_;
    const double passes = repeatCount_ > 0 ? repeatCount_ : 1;
    const double total = delay_ + cycle * passes;
    return total > kForever ? std::numeric_limits<double>::infinity() : total;
}

double CABasicAnimation::fraction(double elapsed) const {
    if (duration_ <= 0) return autoreverses_ ? 0 : 1;
    const double cycle = autoreverses_ ? 2 * duration_ : duration_;
    const double passes = repeatCount_ > 0 ? repeatCount_ : 1;
    const double total = cycle * passes;
    if (!(elapsed > 0)) elapsed = 0;
    // Tested before the fmod, which would wrap the final instant back to the start of a cycle.
    if (elapsed >= total) return autoreverses_ ? 0 : 1;
    const double inCycle = std::fmod(elapsed, cycle);
    // Folds the way back onto the way out: duration 2, autoreversing, elapsed 3 gives local 1 and
    // t 0.5.
    const double local = inCycle <= duration_ ? inCycle : cycle - inCycle;
    const double t = local / duration_;
    return spring_ ? springFraction(t) : eased(timing_, t);
}

void CABasicAnimation::start(LoopClock::time_point addedAt, CAAnimationValue from, CAAnimationValue to) {
    addedAt_ = addedAt;
    from_ = std::move(from);
    to_ = std::move(to);
}

bool CABasicAnimation::hasEnded(LoopClock::time_point now) const {
    const double since = std::chrono::duration<double>(now - addedAt_).count();
    return since >= totalSeconds();
}

// Empty before start(), during the delay and from the end onward, so the caller must supply the
// value to show at those times.
std::optional<CAAnimationValue> CABasicAnimation::valueAt(LoopClock::time_point now) const {
    if (!from_ || !to_) return std::nullopt;
    const double elapsed = std::chrono::duration<double>(now - addedAt_).count() - delay_;
    if (elapsed < 0 || hasEnded(now)) return std::nullopt;
    return interpolate(*from_, *to_, fraction(elapsed));
}

void CABasicAnimation::complete(bool finished) {
    if (completed_) return;
    // Set before the callback runs, so a nested call from inside it returns at once and the
    // callback runs at most once.
    completed_ = true;
    if (auto done = std::move(completion_)) done(finished);
}

CAAnimationValue interpolate(const CAAnimationValue& from, const CAAnimationValue& to, double f) {
    if (from.index() != to.index()) return to;
    if (const auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), f);
    if (const auto* p = std::get_if<CGPoint>(&from)) {
        const auto& q = std::get<CGPoint>(to);
        return CGPoint{lerp(p->x, q.x, f), lerp(p->y, q.y, f)};
    }
    const auto& s = std::get<CGAffineTransform>(from);
    const auto& e = std::get<CGAffineTransform>(to);
    return CGAffineTransform{lerp(s.a, e.a, f), lerp(s.b, e.b, f), lerp(s.c, e.c, f),
                             lerp(s.d, e.d, f), lerp(s.tx, e.tx, f), lerp(s.ty, e.ty, f)};
}

namespace {

// The frame clock of the running animations: one repeating timer on the main run loop
// while any layer animates.
class AnimationDriver {
public:
    static AnimationDriver& shared() {
        static AnimationDriver driver;
        return driver;
    }

    // Holds layers weakly, so tracking does not keep one alive, and lists a layer only once. The
    // timer is started on demand.
    void track(const std::shared_ptr<CALayer>& layer) {
        for (const auto& weak : layers_)
            if (weak.lock() == layer) return;
        layers_.push_back(layer);
        if (!timer_ || !timer_->isValid())
            timer_ = Timer::scheduledTimer(kFrameSeconds, true, [this](Timer&) { tick(); });
    }

private:
    static constexpr double kFrameSeconds = 1.0 / 60;

    void tick() {
        const auto now = LoopClock::now();
        // Iterates over a copy because advancing a layer may call track(), whose push_back could
        // invalidate iterators into layers_.
        auto layers = layers_;
        std::vector<std::weak_ptr<CALayer>> still;
        for (const auto& weak : layers) {
            auto layer = weak.lock();
            if (layer && layer->advanceAnimations(now)) still.push_back(layer);
        }
        // Layers tracked while the tick ran stay tracked.
        for (const auto& weak : layers_)
            if (auto l = weak.lock(); l && std::none_of(layers.begin(), layers.end(), [&](const auto& w) { return w.lock() == l; }))
                still.push_back(l);
        layers_ = std::move(still);
        // With nothing left to animate the timer stops; the next track() creates a new one.
        if (layers_.empty() && timer_) {
            timer_->invalidate();
            timer_.reset();
        }
    }

    std::vector<std::weak_ptr<CALayer>> layers_;
    std::shared_ptr<Timer> timer_;
};

} // namespace

void platform::trackLayerAnimations(const std::shared_ptr<CALayer>& layer) {
    // The driver's list and timer have no lock, so they must be touched from the main thread only.
    platform::uikitRequireMainThread("CALayer::addAnimation");
    AnimationDriver::shared().track(layer);
}
