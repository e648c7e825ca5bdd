#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The shared checks every kernel's test runs, so each kernel is held to the same
// bar: silence, finite output for ±1 and large inputs, no NaN, infinity or
// denormal stall, 0, 1 and the maximum frame count, in-place buffers, reset equal
// to a fresh kernel, one block equal to smaller blocks, parameter steps that glide,
// and no allocation on the render thread. First-generation kernels (`DSPKernel`,
// `VLDSPKernel`, `VLSoundpipeKernel`) take the same checks through
// `FirstGenerationKernel`.

namespace testkit {

// Per-channel buffers a kernel renders from and into, with the lists that point at them.
class KernelBuffers {
public:
    KernelBuffers(int channelCount, std::uint32_t frames);
    KernelBuffers(const KernelBuffers&) = delete;
    KernelBuffers& operator=(const KernelBuffers&) = delete;

    // Fills the input with a deterministic signal of peak `amplitude` (a sine plus noise).
    void fillSignal(float amplitude, std::uint32_t seed = 1);
    // Fills every input sample with `value`.
    void fillConstant(float value);
    // Fills every output sample with `value` (a sentinel for untouched output).
    void fillOutput(float value);

    AudioBufferList& input() noexcept { return inputList_; }
    AudioBufferList& output() noexcept { return outputList_; }
    // A list whose buffers are the input buffers, for in-place rendering.
    AudioBufferList& inPlace() noexcept { return inputList_; }

    std::vector<float>& inputChannel(int c) { return input_[static_cast<std::size_t>(c)]; }
    std::vector<float>& outputChannel(int c) { return output_[static_cast<std::size_t>(c)]; }
    int channelCount() const noexcept { return static_cast<int>(input_.size()); }
    std::uint32_t frames() const noexcept { return frames_; }

    // Points the lists at frame `offset` with `frames` frames each (for block-wise rendering).
    void window(std::uint32_t offset, std::uint32_t frames);

private:
    std::vector<std::vector<float>> input_;
    std::vector<std::vector<float>> output_;
    AudioBufferList inputList_;
    AudioBufferList outputList_;
    std::uint32_t frames_;
};

// Renders one cycle of `frames` frames at `sampleTime` inside a render-thread scope; a
// first-generation kernel renders through its own event loop.
void renderCycle(VLDSPBase& kernel, AudioBufferList* input, AudioBufferList& output, std::uint32_t frames,
                 std::int64_t sampleTime = 0, const AURenderEvent* events = nullptr);

// Whether a started stereo kernel claims no tail and no sound of its own, and keeps that claim:
// a cycle of zeros after a loud cycle renders as zeros (the failure is recorded).
void expectSilenceOutOfSilenceAtOnce(VLDSPBase& kernel);

// A parameter step the glide check makes: the parameter jumps to `from` (immediately),
// then is set to `to`; with a constant input of 1 the output of channel `channel`
// never moves by more than `maximumJump` between frames, moves away from where it
// started, and holds still after `glideFrames`.
struct ParameterStep {
    AUParameterAddress address = 0;
    float from = 0.0f;
    float to = 1.0f;
    std::uint32_t glideFrames = 0;
    float maximumJump = 1.0f;
    int channel = 0;
};

// What the kit needs to know of one kernel.
struct KernelKitOptions {
    std::string name;
    // Makes a new kernel and runs its `init(channelCount, sampleRate)`.
    std::function<std::unique_ptr<VLDSPBase>(int channelCount, double sampleRate)> make;
    int channelCount = 2;
    double sampleRate = 44100.0;
    std::uint32_t maximumFrames = 4096;
    bool hasInput = true;             // false for generators: the kit gives no input list
    bool silenceGivesSilence = true;  // silence in, silence out
    float largeInput = 1000.0f;       // peak of the large-input check
    float blockTolerance = 0.0f;      // one block against smaller blocks; 0 means bit for bit
    // Sets steady parameters (immediately) before rendering.
    std::function<void(VLDSPBase&)> configure;
    std::optional<ParameterStep> step;
};

// Each check, on its own; failures name the kernel and the check.
void checkSilence(const KernelKitOptions& options);
void checkFiniteForLoudInput(const KernelKitOptions& options);
void checkNoDenormalTail(const KernelKitOptions& options);
void checkFrameCounts(const KernelKitOptions& options);
void checkInPlace(const KernelKitOptions& options);
void checkResetEqualsFresh(const KernelKitOptions& options);
void checkBlockSizesAgree(const KernelKitOptions& options);
void checkParameterStepGlides(const KernelKitOptions& options);
void checkRenderIsAllocationFree(const KernelKitOptions& options);

// Every check above.
void runKernelChecks(const KernelKitOptions& options);

// The kit's view of a first-generation kernel: a second-generation kernel whose cycles the
// wrapped kernel renders with its own event loop (`DSPKernel::processWithEvents`).
class FirstGenerationAdapter : public VLDSPBase {
public:
    // One cycle through the wrapped kernel's event loop. Render thread.
    virtual void renderWrapped(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                               const AURenderEvent* events) noexcept = 0;
};

// How the adapter reaches the parts of a first-generation kernel that its bases leave to
// each kernel. Unset hooks take the kernel's own member when it has one.
template <class Kernel>
struct FirstGenerationHooks {
    // Hands the cycle's lists over; default `setBuffers(input, output)`, else `setBuffer(output)`.
    std::function<void(Kernel&, AudioBufferList* input, AudioBufferList* output)> setBuffers;
    // Clears the rendering state; default `reset()`, else `init` again with the same settings
    // (what the kernel's unit does at each allocation of render resources).
    std::function<void(Kernel&)> reset;
    // Frames of the ramp a parameter set without `immediate` glides over: the ramp the
    // kernel's unit schedules as a parameter event (its ramp duration times the sample rate).
    std::uint32_t rampFrames = 0;
};

// Wraps a first-generation kernel for the kit. Parameters go to the kernel as its unit sends
// them, through `startRamp` (immediate: a ramp of 0 frames); events of a cycle reach
// `startRamp` and `handleMIDIEvent` through the kernel's own event loop.
template <class Kernel>
class FirstGenerationKernel final : public FirstGenerationAdapter {
public:
    // Control thread.
    explicit FirstGenerationKernel(std::unique_ptr<Kernel> kernel, FirstGenerationHooks<Kernel> hooks = {})
        : kernel_(std::move(kernel)), hooks_(std::move(hooks)) {}

    // The wrapped kernel. Any thread.
    Kernel& kernel() noexcept { return *kernel_; }

    void init(int channels, double rate) noexcept override {
        VLDSPBase::init(channels, rate);
        if constexpr (requires(Kernel& k) { k.init(channels, rate); }) kernel_->init(channels, rate);
    }
    void reset() noexcept override {
        if (hooks_.reset) hooks_.reset(*kernel_);
        else if constexpr (requires(Kernel& k) { k.reset(); }) kernel_->reset();
        else init(channelCount, sampleRate);
    }
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        kernel_->startRamp(address, value, immediate ? 0 : hooks_.rampFrames);
    }
    float getParameter(AUParameterAddress address) noexcept override {
        if constexpr (requires(Kernel& k) { k.getParameter(address); }) return kernel_->getParameter(address);
        else return 0.0f;
    }
    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept override {
        VLDSPBase::setBuffers(in, out);
        if (hooks_.setBuffers) hooks_.setBuffers(*kernel_, in, out);
        else if constexpr (requires(Kernel& k) { k.setBuffers(in, out); }) kernel_->setBuffers(in, out);
        else if constexpr (requires(Kernel& k) { k.setBuffer(out); }) kernel_->setBuffer(out);
    }
    void start() noexcept override {
        VLDSPBase::start();
        if constexpr (requires(Kernel& k) { k.start(); }) kernel_->start();
    }
    void stop() noexcept override {
        VLDSPBase::stop();
        if constexpr (requires(Kernel& k) { k.stop(); }) kernel_->stop();
    }
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        kernel_->process(frameCount, bufferOffset);
    }
    void startRamp(AUParameterAddress address, float value, std::uint32_t duration) noexcept override {
        kernel_->startRamp(address, value, duration);
    }
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override { kernel_->handleMIDIEvent(event); }
    void renderWrapped(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                       const AURenderEvent* events) noexcept override {
        // A kernel with a cycle of its own (queued calls first) renders through it.
        if constexpr (requires(Kernel& k) { k.renderCycle(timestamp, frameCount, events); })
            kernel_->renderCycle(timestamp, frameCount, events);
        else
            kernel_->processWithEvents(timestamp, frameCount, events);
    }

private:
    std::unique_ptr<Kernel> kernel_;
    FirstGenerationHooks<Kernel> hooks_;
};

// The wrapped kernel of an adapter the kit made (for `configure`). Any thread.
template <class Kernel>
Kernel& firstGenerationKernel(VLDSPBase& adapter) {
    return static_cast<FirstGenerationKernel<Kernel>&>(adapter).kernel();
}

// Options whose `make` wraps a new `Kernel` (from `construct`, by default its plain
// constructor) and runs its `init`. The caller fills in the rest.
template <class Kernel>
KernelKitOptions firstGenerationOptions(std::string name, FirstGenerationHooks<Kernel> hooks = {},
                                        std::function<std::unique_ptr<Kernel>()> construct = {}) {
    KernelKitOptions options;
    options.name = std::move(name);
    options.make = [hooks = std::move(hooks), construct = std::move(construct)](
                       int channelCount, double sampleRate) -> std::unique_ptr<VLDSPBase> {
        auto adapter = std::make_unique<FirstGenerationKernel<Kernel>>(
            construct ? construct() : std::make_unique<Kernel>(), hooks);
        adapter->init(channelCount, sampleRate);
        return adapter;
    };
    return options;
}

} // namespace testkit
