/*
 * Runs the shared kernel checks against kernels built with a known fault and demands that the
 * matching check reports it. Two templated kernels carry the faults, one for each kernel
 * interface, and the template argument picks the broken rule while the rest of the code stays the
 * same. Options objects hand the kernels to the kit, and a fake reporter collects the resulting
 * failures as texts instead of failing the running test. A first-generation kernel without a fault
 * must pass all the checks, so a check that fails for everything would be noticed too.
 */
#include "support/KernelTestKit.hpp"

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPKernel.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The shared kit must catch the faults it names; each faulty kernel below breaks one rule.

namespace {

enum class Fault { jumps, allocates, writesPastCount, keepsState, denormalTail };

template <Fault kFault>
class FaultyKernel final : public VLDSPBase {
public:
    // The gain is taken over at once whatever the fault is, so `jumps` needs no branch of its own:
    // a new value applies in full from the next processed frame.
    void setParameter(AUParameterAddress, float value, bool) noexcept override { gain_ = value; }
    void reset() noexcept override {
        // With `keepsState` the sum gathered so far survives, so the next output differs from that
        // of a new kernel.
        if (kFault != Fault::keepsState) state_ = 0.0f;
    }
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        // This makes one heap allocation in each call, and from the second call on it also frees
        // the block before.
        if (kFault == Fault::allocates) scratch_ = std::make_unique<float[]>(frames);
        const std::uint32_t end = offset + frames + (kFault == Fault::writesPastCount ? 1 : 0);
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            for (std::uint32_t f = offset; f < end; ++f) {
                // The extra frame gets x = 0 instead of reading input beyond the count, so only
                // the write breaks a rule. With offset 0 and 64 frames, end is 65 and frame 64 is
                // the one written too many.
                const float x = f < offset + frames ? inBufferListPtr->channel(c)[f] : 0.0f;
                // A kept state, or a denormal floor that silence never clears.
                state_ = kFault == Fault::keepsState ? state_ + x * 1e-3f : 0.0f;
                // 1e-40 lies below the smallest normal float, about 1.18e-38, and is added even
                // when x is 0. For the other faults the added state is 0, except for `keepsState`.
                outBufferListPtr->channel(c)[f] = x * gain_ + (kFault == Fault::denormalTail ? 1e-40f : state_);
            }
    }

private:
    float gain_ = 1.0f;
    float state_ = 0.0f;
    std::unique_ptr<float[]> scratch_;
};

template <Fault kFault>
testkit::KernelKitOptions options() {
    testkit::KernelKitOptions o;
    o.name = "faulty";
    o.make = [](int channels, double rate) -> std::unique_ptr<VLDSPBase> {
        auto k = std::make_unique<FaultyKernel<kFault>>();
        // The factory initialises the kernel before handing it over, with the channel count and
        // rate that its caller asks for.
        k->init(channels, rate);
        return k;
    };
    o.channelCount = 1;
    o.step = testkit::ParameterStep{0, 0.5f, 1.5f, 64, 0.05f, 0};
    return o;
}

// Each wrapper ties one fault to the check that should report it and takes no arguments, so that
// it fits the plain function pointer in the case table.
void jumpyGlide() { testkit::checkParameterStepGlides(options<Fault::jumps>()); }
void allocatingRender() { testkit::checkRenderIsAllocationFree(options<Fault::allocates>()); }
void writingPastTheCount() { testkit::checkFrameCounts(options<Fault::writesPastCount>()); }
void keepingStateOverReset() { testkit::checkResetEqualsFresh(options<Fault::keepsState>()); }
void leavingADenormalTail() { testkit::checkNoDenormalTail(options<Fault::denormalTail>()); }

// The failure messages a check reports, without failing this test.
std::vector<std::string> failuresOf(const std::function<void()>& check) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Only failures raised on this thread are collected; one from another thread would count
        // against the real test. The inner block ends the interception before the results are
        // read.
        check();
    }
    std::vector<std::string> messages;
    // The texts are copied into strings because the result array is gone once the function
    // returns.
    for (int i = 0; i < results.size(); ++i) messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

// First-generation kernels: a gain with the older per-frame smoother, its buffers handed over
// by the kernel's own setter. `none` is sound; each other fault breaks the rule of one check.
enum class FirstFault {
    none, soundFromSilence, infiniteForUnitInput, denormalTail, writesPastCount, readsOverwrittenInput,
    keepsState, fadesInEachBlock, jumps, allocates
};

template <FirstFault kFault>
class FirstGenerationGain final : public VLDSPKernel {
public:
    void init(int channelCount, double rate) noexcept override {
        VLDSPKernel::init(channelCount, rate);
        gain_.init();
    }
    // This and setBuffers are not marked as overrides; the adapter is instantiated with this
    // concrete class and can therefore call them by name.
    void reset() noexcept {
        if (kFault != FirstFault::keepsState) state_ = 0.0f;
    }
    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        in_ = in;
        out_ = out;
    }
    void startRamp(AUParameterAddress, AUValue value, std::uint32_t duration) noexcept override {
        // A duration of 0 takes the glide away, so the gain moves to its target in one step, while
        // the other variants pass the requested length on.
        gain_.startRamp(value, kFault == FirstFault::jumps ? 0 : duration);
    }
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        if (kFault == FirstFault::allocates) scratch_ = std::make_unique<float[]>(frames);
        const std::uint32_t end = offset + frames + (kFault == FirstFault::writesPastCount ? 1 : 0);
        for (std::uint32_t f = offset; f < end; ++f) {
            // The ramper steps once per frame, outside the channel loop, so the channels share one
            // gain. Stepping inside the loop would run a stereo ramp twice as fast.
            const float gain = gain_.getAndStep();
            for (std::uint32_t c = 0; c < out_->mNumberBuffers; ++c) {
                const float* in = in_->channel(c);
                const float x = f < offset + frames ? in[f] : 0.0f;
                float y = x * gain;
                switch (kFault) {
                case FirstFault::soundFromSilence: y += 1e-3f; break;
                // An input of 0.5 gives 0.5 / 0.5 = 1, but an input of exactly 1 divides by zero
                // and gives infinity.
                case FirstFault::infiniteForUnitInput: y = x / (1.0f - std::fabs(x)); break;
                case FirstFault::denormalTail: y += 1e-40f; break;
                // With in-place buffers in[f - 1] already holds the previous output. For a steady
                // input of 1 and a gain of 1, frame 2 gives 1.5 from separate buffers but 1 + 0.5
                // * 1.5 = 1.75 in place. The test on offset keeps the first frame from looking
                // back before the block.
                case FirstFault::readsOverwrittenInput: y += f > offset ? 0.5f * in[f - 1] : 0.0f; break;
                case FirstFault::keepsState: state_ += x * 1e-3f; y += state_; break;
                // The fade counts from the block's own offset, so it starts again with each
                // process call: 0 at the first frame, half at frame 32 and full from frame 64. One
                // block of 128 frames fades once, two of 64 fade twice.
                case FirstFault::fadesInEachBlock: y *= std::min(1.0f, static_cast<float>(f - offset) / 64.0f); break;
                default: break;
                }
                out_->channel(c)[f] = y;
            }
        }
    }

private:
    // The gain starts at 1, so the input passes unchanged until a first ramp arrives.
    ParameterRamper gain_{1.0f};
    float state_ = 0.0f;
    // Both lists are borrowed and stay null until setBuffers; process reads them directly, so the
    // buffers have to be handed over first.
    AudioBufferList* in_ = nullptr;
    AudioBufferList* out_ = nullptr;
    std::unique_ptr<float[]> scratch_;
};

template <FirstFault kFault>
testkit::KernelKitOptions firstGeneration() {
    testkit::FirstGenerationHooks<FirstGenerationGain<kFault>> hooks;
    hooks.rampFrames = 64;
    auto o = testkit::firstGenerationOptions<FirstGenerationGain<kFault>>("first-generation", hooks);
    o.channelCount = 2;
    o.step = testkit::ParameterStep{0, 0.5f, 1.5f, 64, 0.05f, 1};
    return o;
}

// Taking the check as a template argument yields a separate function without parameters for each
// pair of fault and check, as the case table needs.
template <FirstFault kFault, void (*kCheck)(const testkit::KernelKitOptions&)>
void firstGenerationCheck() { kCheck(firstGeneration<kFault>()); }

// This is the counterpart of the fault cases: their catches mean something only if the same code
// without a fault raises no failure.
TEST(KernelTestKit, ASoundFirstGenerationKernelPassesEveryCheckThroughTheAdapter) {
    const auto messages = failuresOf([] { testkit::runKernelChecks(firstGeneration<FirstFault::none>()); });
    EXPECT_TRUE(messages.empty()) << messages.size() << " failures, the first: " << (messages.empty() ? "" : messages[0]);
}

TEST(KernelTestKit, AFirstGenerationKernelTakesACyclesEventsAtTheirFramesThroughItsOwnLoop) {
    auto kernel = firstGeneration<FirstFault::none>().make(1, 44100.0);
    testkit::KernelBuffers buffers(1, 256);
    buffers.fillConstant(1.0f);
    AURenderEvent events[2];
    for (AURenderEvent& e : events) e.parameter = AUParameterEvent{};
    // The cycle starts at sample 1000 and has 256 frames, so time 1100 falls on frame 100, while
    // 1300 would be frame 300.
    events[0].parameter.eventSampleTime = 1000 + 100;
    events[0].parameter.value = 0.25f;
    events[0].head.next = &events[1];
    events[1].parameter.eventSampleTime = 1000 + 300; // past the cycle: not handled in it
    events[1].parameter.value = 4.0f;
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 256, 1000, events);
    const auto& out = buffers.outputChannel(0);
    EXPECT_EQ(out[99], 1.0f);
    // The cleared event has a ramp duration of 0, so the new gain holds in full at its own frame
    // instead of gliding in. Frame 99 just before it still has the starting gain of 1.
    EXPECT_EQ(out[100], 0.25f);
    EXPECT_EQ(out[255], 0.25f);
}

TEST(KernelTestKit, EachCheckCatchesTheFaultItNames) {
    struct Case { const char* name; void (*check)(); const char* text; };
    const Case cases[] = {
        {"a jump larger than the ramp allows", jumpyGlide, "jump at frame"},
        {"allocation while rendering", allocatingRender, "rendering allocates nothing"},
        {"a frame written past the count", writingPastTheCount, "frame past the count was written"},
        {"state kept over reset", keepingStateOverReset, "reset then process equals a fresh kernel"},
        {"a denormal that silence never clears", leavingADenormalTail, "holds"},
        {"first generation: sound from silence", firstGenerationCheck<FirstFault::soundFromSilence, testkit::checkSilence>,
         "silence in, silence out"},
        {"first generation: infinity for a unit input",
         firstGenerationCheck<FirstFault::infiniteForUnitInput, testkit::checkFiniteForLoudInput>, "finite output for"},
        {"first generation: a denormal tail", firstGenerationCheck<FirstFault::denormalTail, testkit::checkNoDenormalTail>,
         "holds"},
        {"first generation: a frame past the count",
         firstGenerationCheck<FirstFault::writesPastCount, testkit::checkFrameCounts>, "frame past the count was written"},
        {"first generation: input read after it was overwritten",
         firstGenerationCheck<FirstFault::readsOverwrittenInput, testkit::checkInPlace>,
         "in-place buffers give the same output"},
        {"first generation: state kept over reset",
         firstGenerationCheck<FirstFault::keepsState, testkit::checkResetEqualsFresh>,
         "reset then process equals a fresh kernel"},
        {"first generation: a fade in every block",
         firstGenerationCheck<FirstFault::fadesInEachBlock, testkit::checkBlockSizesAgree>,
         "one block equals smaller blocks"},
        {"first generation: a jump instead of a ramp",
         firstGenerationCheck<FirstFault::jumps, testkit::checkParameterStepGlides>, "jump at frame"},
        {"first generation: allocation while rendering",
         firstGenerationCheck<FirstFault::allocates, testkit::checkRenderIsAllocationFree>, "rendering allocates nothing"},
    };
    for (const Case& c : cases) {
        const auto messages = failuresOf(c.check);
        bool named = false;
        // One message with the expected text is enough, since a fault may trip other assertions as
        // well. A check that fails only for another reason, or not at all, does not count as a
        // catch.
        for (const auto& m : messages) named = named || m.find(c.text) != std::string::npos;
        EXPECT_TRUE(named) << c.name << ": " << messages.size() << " failures, none naming \"" << c.text << "\"";
    }
}

} // namespace
