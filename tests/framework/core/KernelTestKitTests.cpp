#include "support/KernelTestKit.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The shared kit must catch the faults it names; each faulty kernel below breaks one rule.

namespace {

enum class Fault { jumps, allocates, writesPastCount, keepsState, denormalTail };

template <Fault kFault>
class FaultyKernel final : public VLDSPBase {
public:
    void setParameter(AUParameterAddress, float value, bool) noexcept override { gain_ = value; }
    void reset() noexcept override {
        if (kFault != Fault::keepsState) state_ = 0.0f;
    }
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        if (kFault == Fault::allocates) scratch_ = std::make_unique<float[]>(frames);
        const std::uint32_t end = offset + frames + (kFault == Fault::writesPastCount ? 1 : 0);
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            for (std::uint32_t f = offset; f < end; ++f) {
                const float x = f < offset + frames ? inBufferListPtr->channel(c)[f] : 0.0f;
                // A kept state, or a denormal floor that silence never clears.
                state_ = kFault == Fault::keepsState ? state_ + x * 1e-3f : 0.0f;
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
        k->init(channels, rate);
        return k;
    };
    o.channelCount = 1;
    o.step = testkit::ParameterStep{0, 0.5f, 1.5f, 64, 0.05f, 0};
    return o;
}

void jumpyGlide() { testkit::checkParameterStepGlides(options<Fault::jumps>()); }
void allocatingRender() { testkit::checkRenderIsAllocationFree(options<Fault::allocates>()); }
void writingPastTheCount() { testkit::checkFrameCounts(options<Fault::writesPastCount>()); }
void keepingStateOverReset() { testkit::checkResetEqualsFresh(options<Fault::keepsState>()); }
void leavingADenormalTail() { testkit::checkNoDenormalTail(options<Fault::denormalTail>()); }

// The failure messages a check reports, without failing this test.
std::vector<std::string> failuresOf(void (*check)()) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(KernelTestKit, EachCheckCatchesTheFaultItNames) {
    struct Case { const char* name; void (*check)(); const char* text; };
    const Case cases[] = {
        {"a jump larger than the ramp allows", jumpyGlide, "jump at frame"},
        {"allocation while rendering", allocatingRender, "rendering allocates nothing"},
        {"a frame written past the count", writingPastTheCount, "frame past the count was written"},
        {"state kept over reset", keepingStateOverReset, "reset then process equals a fresh kernel"},
        {"a denormal that silence never clears", leavingADenormalTail, "holds"},
    };
    for (const Case& c : cases) {
        const auto messages = failuresOf(c.check);
        bool named = false;
        for (const auto& m : messages) named = named || m.find(c.text) != std::string::npos;
        EXPECT_TRUE(named) << c.name << ": " << messages.size() << " failures, none naming \"" << c.text << "\"";
    }
}

} // namespace
