/*
 * Smooths a parameter with a countdown: samplesRemaining falls from the ramp length to 0, and get
 * turns the position into a value between rampStart and goal. Outside setters store their value
 * and then raise changeCounter, which dezipperCheck compares with its own updateCounter to notice
 * changes. startRamp sets the goal directly from the render thread and leaves the counter alone,
 * so its ramp is not mistaken for an outside change.
 */
#include "framework/core/ParameterRamper.hpp"

#include <cmath>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

ParameterRamper::ParameterRamper(float value) : data(std::make_unique<Data>(value)) {}
ParameterRamper::~ParameterRamper() = default;

void ParameterRamper::setImmediate(float value) noexcept {
    data->uiValue.store(value, relaxed);
    data->rampStart = value;
    data->goal = value;
    data->samplesRemaining = 0;
}

void ParameterRamper::init() noexcept {
    data->rampStart = data->goal = data->uiValue.load(relaxed);
    data->samplesRemaining = 0;
}

// Equal counters mean nothing is pending, so changes made before this call are not acted on by the
// next check.
void ParameterRamper::reset() noexcept {
    data->updateCounter = 0;
    data->changeCounter.store(0, std::memory_order_release);
}

void ParameterRamper::setTaper(float taper) noexcept {
    data->taper.store(taper, relaxed);
    // The release increment follows the store, so a check that sees the new count with its acquire
    // load also sees the new value. The other outside setters rely on the same order.
    data->changeCounter.fetch_add(1, std::memory_order_release);
}

void ParameterRamper::setSkew(float skew) noexcept {
    data->skew.store(skew > 1.0f ? 1.0f : (skew < 0.0f ? 0.0f : skew), relaxed);
    data->changeCounter.fetch_add(1, std::memory_order_release);
}

void ParameterRamper::setOffset(std::uint32_t offset) noexcept {
    data->offset.store(offset, relaxed);
    data->changeCounter.fetch_add(1, std::memory_order_release);
}

void ParameterRamper::setUIValue(float value) noexcept {
    data->uiValue.store(value, relaxed);
    data->changeCounter.fetch_add(1, std::memory_order_release);
}

float ParameterRamper::getTaper() const noexcept { return data->taper.load(relaxed); }
float ParameterRamper::getSkew() const noexcept { return data->skew.load(relaxed); }
std::uint32_t ParameterRamper::getOffset() const noexcept { return data->offset.load(relaxed); }
float ParameterRamper::getUIValue() const noexcept { return data->uiValue.load(relaxed); }

void ParameterRamper::dezipperCheck(std::uint32_t rampDuration) noexcept {
    const std::int32_t changes = data->changeCounter.load(std::memory_order_acquire);
    if (changes == data->updateCounter) return;
    // Several writes since the last check count as one change, and the latest value read is used.
    data->updateCounter = changes;
    const float value = data->uiValue.load(relaxed);
    // Start and goal are equal, so get returns this value during the whole countdown.
    data->rampStart = value;
    data->goal = value;
    if (rampDuration != 0) {
        data->duration = rampDuration;
        const std::uint32_t offset = data->offset.load(relaxed);
        // A duration of 1024 with an offset of 100 leaves 924 frames; an offset of 1024 or more
        // leaves 0.
        data->samplesRemaining = rampDuration > offset ? rampDuration - offset : 0;
    } else {
        data->samplesRemaining = 0;
    }
}

void ParameterRamper::startRamp(float newGoal, std::uint32_t duration) noexcept {
    if (duration == 0) {
        data->uiValue.store(newGoal, relaxed);
        data->rampStart = newGoal;
        data->goal = newGoal;
        data->samplesRemaining = 0;
        return;
    }
    // Must be read before uiValue takes the new goal below, or the ramp would start at its own
    // end.
    data->rampStart = data->uiValue.load(relaxed);
    data->duration = duration;
    const std::uint32_t offset = data->offset.load(relaxed);
    // An offset as long as the ramp leaves nothing to count down (never a wrapped count).
    data->samplesRemaining = duration > offset ? duration - offset : 0;
    data->uiValue.store(newGoal, relaxed);
    data->goal = newGoal;
}

float ParameterRamper::get() const noexcept {
    const float x = static_cast<float>(data->duration - data->samplesRemaining) / static_cast<float>(data->duration);
    const float range = data->goal - data->rampStart;
    const float p = std::fabs(data->taper.load(relaxed));
    const float skew = data->skew.load(relaxed);
    const float a = data->rampStart + range * std::pow(x, p);
    const double b = static_cast<double>(data->rampStart) +
                     static_cast<double>(range) * (1.0 - std::pow(std::fabs(static_cast<double>(x) - 1.0), 1.0 / p));
    const float bf = static_cast<float>(b);
    return static_cast<float>(static_cast<double>(a) * (1.0 - static_cast<double>(skew)) +
                              static_cast<double>(skew * bf));
}

float ParameterRamper::getAndStep() noexcept {
    // Also keeps get from dividing by a duration of 0, since the count is above 0 only once a ramp
    // has set a duration.
    if (data->samplesRemaining == 0) return data->goal;
    const float value = get();
    --data->samplesRemaining;
    return value;
}

float ParameterRamper::getAndStep(std::uint32_t frames) noexcept {
    if (data->samplesRemaining == 0) return data->goal;
    const float value = get();
    // Limited to what is left, so 64 frames with 10 remaining end at 0 instead of wrapping the
    // unsigned count.
    data->samplesRemaining -= frames < data->samplesRemaining ? frames : data->samplesRemaining;
    return value;
}

std::uint32_t ParameterRamper::framesRemaining() const noexcept { return data->samplesRemaining; }
