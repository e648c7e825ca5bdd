/*
 * Plays four STK mandolin courses from two kinds of input. Plucks, frets and direct settings
 * become commands, which `submit` either applies at once or queues for the next `renderCycle`;
 * tree values and scheduled ramps go to the rampers instead. Both meet in `process`, which steps
 * the rampers for each frame, passes changed sizes to the courses and adds up their output. `init`
 * must have built the instruments before anything can sound, and `setLive` decides which thread
 * touches them.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolinDSPKernel.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include <algorithm>
#include <cmath>

namespace {

using Type = VeloraCore::SamplerCommand::Type;

// `value` within [0, upper], or none when it is not finite.
bool limit(float& value, float upper) noexcept {
    // NaN would pass through `std::clamp` unchanged, so it is refused first; infinities are
    // refused too rather than clamped.
    if (!std::isfinite(value)) return false;
    value = std::clamp(value, 0.0f, upper);
    return true;
}

bool isCourse(int course) noexcept { return course >= 0 && course < VLMandolinDSPKernel::kCourseCount; }

} // namespace

VLMandolinDSPKernel::VLMandolinDSPKernel() = default;
VLMandolinDSPKernel::~VLMandolinDSPKernel() = default;

void VLMandolinDSPKernel::init(int channelCount, double rate) noexcept {
    channels = channelCount;
    sampleRate = static_cast<float>(rate);
    // The old instruments go before the rate changes, so none outlives the rate it was built for.
    for (auto& course : courses_) course.reset();
    try {
        VLRawWaves::prepare(VLRawWaves::Set::mandolin, rate);
        for (int c = 0; c < kCourseCount; ++c) {
            courses_[c] = std::make_unique<VLMandolinCourse>(kLowestFrequency);
            // The stored frequencies outlive the instruments, so a fret made before this call or
            // before an earlier `init` still holds.
            courses_[c]->setFrequency(frequencies_[c].load(std::memory_order_relaxed));
        }
    } catch (...) {
        // The function is `noexcept`, so a failure ends here. All four courses are dropped, and
        // `process` then writes silence instead of playing a partial set.
        for (auto& course : courses_) course.reset();
    }
    detuneRamper.init();
    bodySizeRamper.init();
    // -1 lies outside both ranges, so the first `applySizes` is sure to reach the new instruments,
    // even when the values have not changed.
    appliedDetune_ = appliedBodySize_ = -1.0f;
}

void VLMandolinDSPKernel::setDetune(float value) noexcept {
    // The parameter address travels in the command's note field, where `apply` reads it back.
    if (limit(value, 10.0f)) submit({Type::setSetting, detuneAddress, 0, value});
}

void VLMandolinDSPKernel::setBodySize(float value) noexcept {
    if (limit(value, 3.0f)) submit({Type::setSetting, bodySizeAddress, 0, value});
}

void VLMandolinDSPKernel::setFrequency(float frequency, int course) noexcept {
    // Zero is refused because `loopFrequency` divides the sample rate by this value.
    if (isCourse(course) && std::isfinite(frequency) && frequency > 0.0f)
        submit({Type::setNoteFrequency, static_cast<std::uint8_t>(course), 0, frequency});
}

void VLMandolinDSPKernel::pluck(int course, float position, int velocity) noexcept {
    if (!isCourse(course) || !std::isfinite(position)) return;
    // The position travels as the command's value. Velocity is clamped before it is narrowed to a
    // byte; otherwise 256 would wrap to 0 and 200 would pluck at more than full strength.
    submit({Type::playNote, static_cast<std::uint8_t>(course), static_cast<std::uint8_t>(std::clamp(velocity, 0, 127)),
            std::clamp(position, 0.0f, 1.0f)});
}

void VLMandolinDSPKernel::setParameter(AUParameterAddress address, float value) noexcept {
    // Only the ramper is told, so the courses hear the change when `process` steps it.
    if (address == detuneAddress && limit(value, 10.0f)) detuneRamper.setUIValue(value);
    else if (address == bodySizeAddress && limit(value, 3.0f)) bodySizeRamper.setUIValue(value);
}

float VLMandolinDSPKernel::getParameter(AUParameterAddress address) const noexcept {
    if (address == detuneAddress) return detuneRamper.getUIValue();
    if (address == bodySizeAddress) return bodySizeRamper.getUIValue();
    return 0.0f;
}

void VLMandolinDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    if (address == detuneAddress && limit(value, 10.0f)) detuneRamper.startRamp(value, duration);
    else if (address == bodySizeAddress && limit(value, 3.0f)) bodySizeRamper.startRamp(value, duration);
}

void VLMandolinDSPKernel::submit(const Command& command) noexcept {
    // When not live, no cycle would drain the queue, so the command runs on the caller's thread.
    if (!live_.load(std::memory_order_acquire)) return apply(command);
    (void)queue_.push(command); // a full queue drops the call
}

void VLMandolinDSPKernel::apply(const Command& command) noexcept {
    const auto value = static_cast<float>(command.value);
    switch (command.type) {
    case Type::setNoteFrequency:
        // Stored even without an instrument, so that the next `init` can tune the course to it.
        frequencies_[command.note].store(value, std::memory_order_relaxed);
        if (courses_[command.note]) courses_[command.note]->setFrequency(value);
        break;
    case Type::playNote:
        started_.store(true, std::memory_order_release);
        // Velocity 127 gives strength 1 and 64 gives about 0.504.
        if (courses_[command.note]) courses_[command.note]->pluck(command.velocity / 127.0, value);
        break;
    case Type::setSetting:
        if (command.note == detuneAddress) {
            detune_.store(value, std::memory_order_relaxed);
            // The ramper has to jump as well, because `process` copies its value over `detune_` at
            // every frame and would otherwise bring the old one back.
            detuneRamper.setImmediate(value);
        } else {
            bodySize_.store(value, std::memory_order_relaxed);
            bodySizeRamper.setImmediate(value);
        }
        break;
    default:
        break;
    }
}

void VLMandolinDSPKernel::setLive(bool live) noexcept {
    // The flag changes before the drain; in the opposite order, a call arriving between the two
    // steps would be queued and left waiting.
    live_.store(live, std::memory_order_release);
    // Calls queued while the last cycles ran act now.
    if (!live) {
        Command command;
        while (queue_.pop(command)) apply(command);
    }
}

void VLMandolinDSPKernel::renderCycle(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                                      const AURenderEvent* events) noexcept {
    // Draining first lets a pluck sound from the first frame of this cycle.
    Command command;
    while (queue_.pop(command)) apply(command);
    processWithEvents(timestamp, frameCount, events);
}

// Runs for every frame, so each value is compared with the last one sent and the courses are
// touched only on a change.
void VLMandolinDSPKernel::applySizes(float detune, float bodySize) noexcept {
    if (detune != appliedDetune_) {
        for (auto& course : courses_)
            if (course) course->setDetune(detune);
        appliedDetune_ = detune;
    }
    if (bodySize != appliedBodySize_) {
        // Larger bodies get a smaller rate: size 2 gives 0.5, while size 0 is raised to 1/64 and
        // gives 64 instead of a division by zero.
        const double size = 1.0 / std::max(bodySize, kMinimumBodySize);
        for (auto& course : courses_)
            if (course) course->setBodySize(size);
        appliedBodySize_ = bodySize;
    }
}

void VLMandolinDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    if (out == nullptr || frameCount == 0) return;
    const std::uint32_t buffers = out->mNumberBuffers;
    // Evaluated once per call, as queued commands are applied before `process` runs. A single
    // missing course silences all four.
    const bool sounding = started() && courses_[0] && courses_[1] && courses_[2] && courses_[3];
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        // The rampers advance even in silence, so a glide begun before the first pluck still ends
        // on time.
        const float detune = detuneRamper.getAndStep();
        const float bodySize = bodySizeRamper.getAndStep();
        detune_.store(detune, std::memory_order_relaxed);
        bodySize_.store(bodySize, std::memory_order_relaxed);
        float sum = 0.0f;
        if (sounding) {
            applySizes(detune, bodySize);
            double total = 0.0;
            // The courses are added at full level, with no scaling by their number.
            for (auto& course : courses_) total += course->tick();
            sum = static_cast<float>(total);
        }
        const std::uint32_t f = bufferOffset + i;
        // Silence is written out as zeros too, so no stale samples stay in the buffers.
        for (std::uint32_t b = 0; b < buffers; ++b)
            if (out->mBuffers[b].mData != nullptr) out->channel(b)[f] = sum;
    }
}
