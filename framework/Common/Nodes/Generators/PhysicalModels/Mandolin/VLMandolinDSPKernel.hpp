#pragma once

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/Sampler/SamplerCommandQueue.hpp"
#include "framework/core/VLDSPKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <stk/Mandolin.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// A course of STK's mandolin that is silent until plucked (a new `stk::Mandolin` sounds its body
// response once at its first ticks, unplucked), and in tune.
//
// Each string's loop runs through its delay line and feeds the line's output of the sample
// before back into it: one sample more than the length the string sets for its frequency,
// so a note sounded a sample's period flat (10 cents at 262 Hz, 34 at 880 Hz). The course
// gives each string the frequency whose period is one sample shorter than the note's.
// Control thread.
class VLMandolinCourse final : public stk::Mandolin {
public:
    explicit VLMandolinCourse(double lowestFrequency) : stk::Mandolin(lowestFrequency) { pluckAmplitude_ = 0.0; }

    void setFrequency(stk::StkFloat frequency) override {
        stk::Mandolin::setFrequency(frequency);
        tune();
    }
    void setDetune(stk::StkFloat detune) {
        stk::Mandolin::setDetune(detune);
        tune();
    }

private:
    void tune() {
        strings_[0].setFrequency(loopFrequency(frequency_));
        strings_[1].setFrequency(loopFrequency(frequency_ * detuning_));
    }
    // The frequency whose period is one sample shorter than that of `frequency` (unchanged when
    // the period is too short to lose a sample).
    static stk::StkFloat loopFrequency(stk::StkFloat frequency) {
        const stk::StkFloat period = stk::Stk::sampleRate() / frequency;
        return period > 3.0 ? stk::Stk::sampleRate() / (period - 1.0) : frequency;
    }
};

// The mandolin kernel: four courses of STK's `Mandolin` (string pairs), each tuned and plucked
// on its own, summed into every output channel. Silent until the first pluck; no stop.
//
// Parameters: 0 detune (0 to 10, the pair's detuning, one value for all courses), 1 body size
// (0 to 3; the courses read their body response at 1 / size, with sizes below 1/64 read as 1/64
// so that no course is given a non-finite rate). Values out of range are clamped; values that
// are not finite are ignored. Both glide through their rampers, one step per frame.
//
// Plucks, frets and direct settings reach the instruments through a queue drained at the start
// of each render cycle while the kernel is live (its unit's render resources exist), and at once
// otherwise. Courses outside 0 to 3 are ignored. Each `init` makes four new instruments, tuned to
// the frequencies last given to each course.
class VLMandolinDSPKernel : public VLDSPKernel {
public:
    static constexpr int kCourseCount = 4;
    static constexpr float kMinimumBodySize = 1.0f / 64.0f;
    // The lowest frequency each course is made for; its strings still sound the notes below it
    // in tune (from note 40, 82.4 Hz, up).
    static constexpr double kLowestFrequency = 100.0;
    enum Address : AUParameterAddress { detuneAddress = 0, bodySizeAddress = 1 };

    // Control thread.
    VLMandolinDSPKernel();
    ~VLMandolinDSPKernel() override;

    // New instruments at `sampleRate` (STK's process-wide rate and raw waves prepared first);
    // the rampers rest at their requested values. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Marks the kernel set up. Control thread, not rendering.
    void reset() noexcept { resetted.store(true); }

    // Direct settings, clamped, taken without a glide. Any thread.
    void setDetune(float value) noexcept;
    void setBodySize(float value) noexcept;
    // Course operations; a course outside 0 to 3 is ignored. Any thread.
    void setFrequency(float frequency, int course) noexcept;
    void pluck(int course, float position, int velocity) noexcept;
    void mute(int) noexcept {}

    // Tree values: the ramper's requested value, clamped. Any thread.
    void setParameter(AUParameterAddress address, float value) noexcept;
    float getParameter(AUParameterAddress address) const noexcept;
    // A glide of `duration` frames (0: at once) to `value`, clamped. Render thread.
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;

    // Whether cycles run: while live, calls are queued. Control thread.
    void setLive(bool live) noexcept;

    // The output list of the next cycle. Render thread.
    void setBuffer(AudioBufferList* out) noexcept { outBufferListPtr = out; }
    // One cycle: the queued calls, then the events and frames. Render thread.
    void renderCycle(const AudioTimeStamp* timestamp, std::uint32_t frameCount, const AURenderEvent* events) noexcept;
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // State for callers and tests. Any thread.
    bool started() const noexcept { return started_.load(std::memory_order_acquire); }
    float detune() const noexcept { return detune_.load(std::memory_order_relaxed); }
    float bodySize() const noexcept { return bodySize_.load(std::memory_order_relaxed); }
    float frequency(int course) const noexcept { return frequencies_[course].load(std::memory_order_relaxed); }

    AudioBufferList* outBufferListPtr = nullptr;
    std::atomic<bool> resetted{false};
    ParameterRamper detuneRamper{1.0f};
    ParameterRamper bodySizeRamper{1.0f};

private:
    using Command = VeloraCore::SamplerCommand;
    void submit(const Command& command) noexcept;
    void apply(const Command& command) noexcept;
    void applySizes(float detune, float bodySize) noexcept;

    std::array<std::unique_ptr<VLMandolinCourse>, kCourseCount> courses_;
    std::array<std::atomic<float>, kCourseCount> frequencies_{220.0f, 220.0f, 220.0f, 220.0f};
    VeloraCore::SamplerCommandQueue queue_;
    std::atomic<bool> live_{false};
    std::atomic<bool> started_{false};
    std::atomic<float> detune_{1.0f};
    std::atomic<float> bodySize_{1.0f};
    float appliedDetune_ = -1.0f;
    float appliedBodySize_ = -1.0f;
};
