#pragma once

#include "framework/core/VLDSPBase.hpp"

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
// and no allocation on the render thread.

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

// Renders one cycle of `frames` frames at `sampleTime` inside a render-thread scope.
void renderCycle(VLDSPBase& kernel, AudioBufferList* input, AudioBufferList& output, std::uint32_t frames,
                 std::int64_t sampleTime = 0, const AURenderEvent* events = nullptr);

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

} // namespace testkit
